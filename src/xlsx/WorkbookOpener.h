// The one place where a workbook file is opened for the import and the commands: the format is
// chosen by content, not by name. A ZIP container is read as .xlsx (Office Open XML); anything
// else takes the .xls path with its messages unchanged, except an OLE compound file that holds
// an "EncryptedPackage" stream, which is an .xlsx saved with a password and says so.
#pragma once

#include <string>

#include "xls/XLSReader.h"

namespace velmora::xlsx {

enum class TWorkbookFormat { Xls, Xlsx };

// Xlsx when the file starts with a ZIP signature; Xls otherwise (also when it can't be read, so
// that the .xls path reports that).
TWorkbookFormat DetectWorkbookFormat(const std::string& fileName);
// The same over the first bytes of a file.
TWorkbookFormat DetectWorkbookFormat(const void* data, size_t size);

// Opens fileName into file by its content. Failures: the .xls reader's, EXLSXError.
void OpenWorkbook(xls::TXLSFile& file, const std::string& fileName);

}  // namespace velmora::xlsx
