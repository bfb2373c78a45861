/*
 * Owns the workbook a reader fills. It starts its code page from the reader-wide setting, and both
 * setters write the reader-wide setting too, so the object and the reader agree.
 */
#include "workbook/model/XLSFile.h"

#include "workbook/model/ReaderSettings.h"

namespace velmora::xls {

TXLSFile::TXLSFile() : FWorkbook(std::make_unique<TWorkbook>(1)), FCodePage(ReaderCodePage()) {}

void TXLSFile::Clear() {
  FWorkbook->Clear();
  FDataFromFile = false;
}

void TXLSFile::SetCodePage(int codePage) {
  FCodePage = codePage;
  SetReaderCodePage(codePage);
}

void TXLSFile::SetListSeparator(char separator) {
  FListSeparator = separator;
  SetReaderListSeparator(separator);
}

}  // namespace velmora::xls
