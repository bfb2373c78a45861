// The opener picks a workbook's format by content, whatever its name: a ZIP container is read as
// .xlsx, anything else as .xls with the .xls messages as they were; an OLE compound file holding
// "EncryptedPackage" (an .xlsx saved with a password) says so in Spanish.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/XlsTestWriter.h"
#include "XlsxTestWriter.h"
#include "xlsx/WorkbookOpener.h"

namespace velmora::xlsx {
namespace {

std::string XlsFixture(const char* name) { return std::string(VELMORA_FIXTURES) + "/xls/" + name; }
std::string XlsxFixture(const char* name) {
  return std::string(VELMORA_FIXTURES) + "/xlsx/" + name;
}

std::string OpenError(const std::string& path) {
  xls::TXLSFile file;
  try {
    OpenWorkbook(file, path);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(opened)";
}

TEST(WorkbookOpener, DetectsByTheFirstBytes) {
  struct Case {
    std::string head;
    TWorkbookFormat format;
  } cases[] = {
      {std::string("PK\x03\x04", 4), TWorkbookFormat::Xlsx},
      {std::string("PK\x05\x06", 4), TWorkbookFormat::Xlsx},  // an empty archive
      {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), TWorkbookFormat::Xls},
      {"PK", TWorkbookFormat::Xls},
      {"", TWorkbookFormat::Xls},
      {"<?xml", TWorkbookFormat::Xls},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DetectWorkbookFormat(c.head.data(), c.head.size()), c.format) << c.head;
  EXPECT_EQ(DetectWorkbookFormat("/nonexistent/libro.xlsx"), TWorkbookFormat::Xls);
}

TEST(WorkbookOpener, ReadsByContentNotByName) {
  // An .xlsx named .xls: the .xls reader alone refuses it, the opener reads it.
  xls::TXLSFile renamed;
  OpenWorkbook(renamed, XlsFixture("xlsx-renamed.xls"));
  ASSERT_EQ(renamed.Workbook().Sheets().Count(), 1);
  EXPECT_EQ(renamed.Workbook().Sheets().GetSheet(0)->Name, "Datos");
  EXPECT_GT(renamed.Workbook().Sheets().GetSheet(0)->Cells().Count(), 100);

  // An .xls named .xlsx takes the .xls path.
  const std::string xlsBytes = [] {
    std::FILE* f = std::fopen(XlsxFixture("anexo_6-libreoffice.xls").c_str(), "rb");
    std::string b;
    for (int c; (c = std::fgetc(f)) != EOF;) b += static_cast<char>(c);
    std::fclose(f);
    return b;
  }();
  const std::string path = testing::WriteTempFile(xlsBytes, ".xlsx");
  xls::TXLSFile xlsFile;
  OpenWorkbook(xlsFile, path);
  std::remove(path.c_str());
  EXPECT_TRUE(xlsFile.DataFromFile());  // only the .xls reader sets it
  EXPECT_GT(xlsFile.Workbook().Sheets().GetSheet(0)->Cells().Count(), 10);
}

TEST(WorkbookOpener, EachFailureIsOneLine) {
  // An encrypted .xlsx: a compound file with the encryption info and the encrypted package.
  const ::velmora::testing::Bytes encrypted = ::velmora::testing::BuildCompoundFile(
      {{"EncryptionInfo", ::velmora::testing::Bytes{4, 0, 4, 0, 0x40, 0, 0, 0}},
       {"EncryptedPackage", ::velmora::testing::Bytes(64, 0x5A)}});
  const std::string encryptedPath =
      testing::WriteTempFile(std::string(encrypted.begin(), encrypted.end()), ".xlsx");
  const std::string emptyZipPath =
      testing::WriteTempFile(std::string("PK\x05\x06", 4) + std::string(18, '\0'), ".xlsx");
  const std::string truncatedPath = [] {
    const std::string whole = testing::BuildPackage(testing::OneSheetWorkbook());
    return testing::WriteTempFile(whole.substr(0, 100), ".xlsx");
  }();
  struct Case {
    std::string path;
    const char* message;
  } cases[] = {
      {encryptedPath,
       "El libro está protegido con contraseña: guárdelo sin contraseña y vuelva a elegirlo."},
      {emptyZipPath, "No se puede leer el libro .xlsx: le falta la parte xl/workbook.xml."},
      {truncatedPath,
       "No se puede leer el libro .xlsx: el archivo está dañado (no es un archivo ZIP válido)."},
      // The .xls path keeps its messages.
      {XlsFixture("excel95-gnumeric.xls"),
       "Stream not found: Workbook. File format is not Excel 97 or higher."},
      {XlsFixture("encrypted-libreoffice.xls"),
       "Error: file is protected, and password is invalid!"},
      {"/nonexistent/libro.xlsx",
       "Can not open a file (probably it is already opened or does not exist)"},
  };
  for (const Case& c : cases) EXPECT_EQ(OpenError(c.path), c.message) << c.path;
  for (const std::string& p : {encryptedPath, emptyZipPath, truncatedPath}) std::remove(p.c_str());
}

}  // namespace
}  // namespace velmora::xlsx
