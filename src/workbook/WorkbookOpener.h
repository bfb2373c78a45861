// The one place where a workbook is opened for the import and the commands, above both readers:
// the format is chosen by content, not by name. A ZIP container is read as .xlsx (Office Open
// XML); anything else takes the .xls path with its messages unchanged, except an OLE compound file
// that holds an "EncryptedPackage" stream, which is an .xlsx saved with a password and says so.
//
// A workbook opens from a path or from its bytes already read; both give the same workbook and
// the same messages (the readers' messages never name the file).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "workbook/model/XLSFile.h"

namespace velmora::workbook {

enum class WorkbookFormat { Xls, Xlsx };

// Xlsx when the data starts with a ZIP signature; Xls otherwise.
WorkbookFormat DetectWorkbookFormat(const void* data, size_t size);
// The same over the first bytes of a file; Xls also when it can't be read, so that the .xls path
// reports that.
WorkbookFormat DetectWorkbookFormat(const std::string& fileName);

// Opens fileName into file by its content. Failures: the .xls reader's, EXLSXError.
void OpenWorkbook(xls::TXLSFile& file, const std::string& fileName);
// The same over a workbook's bytes; they are read, not kept, and may go once this returns.
void OpenWorkbookBytes(xls::TXLSFile& file, std::string_view bytes);

}  // namespace velmora::workbook
