// The workbook file object both readers fill, with the options and the progress event of a
// load. Single-threaded.
#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <string>

#include "workbook/model/XLSWorkbook.h"

namespace velmora::xls {

using TProgressEvent = std::function<void(double progressRate)>;

struct TReaderOptions {
  bool ReadEmptyCells = true;
  bool ReadRowFormats = true;
  bool ReadColumnFormats = true;
  bool ReadFormulas = true;
  bool RaiseErrorOnReadUnknownFormula = false;
  bool ReadDrawings = true;
};

// The object the worksheet import holds: it owns the workbook model, which either reader fills.
// Opening an .xls file or stream (the Open members) is the .xls reader's work and is defined
// with it (xls/XLSReader.cpp): a program calling them links velmora_xls. The .xlsx reader fills
// the same object through xlsx::ReadXLSXFile.
class TXLSFile {
 public:
  TXLSFile();

  TWorkbook& Workbook() { return *FWorkbook; }
  const TWorkbook& Workbook() const { return *FWorkbook; }

  // OpenProtectedFile(fileName, "").
  void OpenFile(const std::string& fileName);
  // Empties the workbook and loads the file; a failure leaves as an exception and the workbook
  // keeps what was read before it. The password opens an RC4-encrypted workbook.
  void OpenProtectedFile(const std::string& fileName, const std::string& password);
  // The same from a stream (read from its start); a null stream reads nothing.
  void OpenStream(std::istream* stream);
  void OpenProtectedStream(std::istream* stream, const std::string& password);
  // Empties the workbook; DataFromFile becomes false.
  void Clear();

  bool DataFromFile() const { return FDataFromFile; }
  int CodePage() const { return FCodePage; }
  // Also sets the reader-wide code page.
  void SetCodePage(int codePage);
  char ListSeparator() const { return FListSeparator; }
  void SetListSeparator(char separator);
  TReaderOptions& Options() { return FReaderOptions; }
  TProgressEvent OnProgress;

 private:
  std::unique_ptr<TWorkbook> FWorkbook;
  bool FDataFromFile = false;
  int FCodePage = 1252;
  char FListSeparator = ',';
  TReaderOptions FReaderOptions;
};

}  // namespace velmora::xls
