// The opener picks a workbook's format by content, whatever its name: a ZIP container is read as
// .xlsx, anything else as .xls with the .xls messages as they were; an OLE compound file holding
// "EncryptedPackage" (an .xlsx saved with a password) says so in Spanish. A workbook's bytes open
// to the same workbook, the same progress and the same messages as its path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "core/Platform.h"
#include "support/XlsTestWriter.h"
#include "workbook/WorkbookOpener.h"
#include "xlsx/XlsxTestWriter.h"

namespace velmora::workbook {
namespace {

namespace testing = ::velmora::xlsx::testing;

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

std::string OpenBytesError(const std::string& bytes) {
  xls::TXLSFile file;
  try {
    OpenWorkbookBytes(file, bytes);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(opened)";
}

// Everything a reader leaves that the import and the commands look at: the sheets, their
// visibility, and every stored cell with its value kind and its display text.
std::string Dump(const xls::TXLSFile& file) {
  const FormatSettings fs = FormatSettings::Invariant();
  std::string out = file.DataFromFile() ? "from-file\n" : "\n";
  const xls::TSheets& sheets = file.Workbook().Sheets();
  for (int i = 0; i < sheets.Count(); ++i) {
    const xls::TSheet* sheet = sheets.GetSheet(i);
    out += "sheet " + sheet->Name + (sheet->Visible ? " visible\n" : " hidden\n");
    for (const xls::TCell* cell : sheet->Cells().SortedByPosition())
      out += std::to_string(cell->Row()) + ',' + std::to_string(cell->Col()) + ',' +
             std::to_string(static_cast<int>(cell->Value().Kind())) + ',' +
             cell->GetValueAsString(fs) + '\n';
  }
  return out;
}

struct Opened {
  std::string dump;  // or the error's text
  std::vector<double> progress;
};

template <typename Open>
Opened OpenWith(Open&& open) {
  Opened r;
  xls::TXLSFile file;
  file.OnProgress = [&r](double rate) { r.progress.push_back(rate); };
  try {
    open(file);
    r.dump = Dump(file);
  } catch (const std::exception& e) {
    r.dump = std::string("error: ") + e.what();
  }
  return r;
}

TEST(WorkbookOpener, DetectsByTheFirstBytes) {
  struct Case {
    std::string head;
    WorkbookFormat format;
  } cases[] = {
      {std::string("PK\x03\x04", 4), WorkbookFormat::Xlsx},
      {std::string("PK\x05\x06", 4), WorkbookFormat::Xlsx},  // an empty archive
      {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), WorkbookFormat::Xls},
      {"PK", WorkbookFormat::Xls},
      {"", WorkbookFormat::Xls},
      {"<?xml", WorkbookFormat::Xls},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DetectWorkbookFormat(c.head.data(), c.head.size()), c.format) << c.head;
  EXPECT_EQ(DetectWorkbookFormat("/nonexistent/libro.xlsx"), WorkbookFormat::Xls);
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
  for (const Case& c : cases) {
    EXPECT_EQ(OpenError(c.path), c.message) << c.path;
    if (std::filesystem::exists(c.path))
      EXPECT_EQ(OpenBytesError(platform::ReadWholeFile(c.path)), c.message) << c.path;
  }
  for (const std::string& p : {encryptedPath, emptyZipPath, truncatedPath}) std::remove(p.c_str());
}

TEST(WorkbookOpener, BytesOpenToTheSameWorkbookProgressAndMessagesAsThePath) {
  std::vector<std::string> paths;
  for (const char* folder : {"/xls", "/xlsx"})
    for (const auto& e :
         std::filesystem::directory_iterator(std::string(VELMORA_FIXTURES) + folder))
      if (e.path().extension() == ".xls" || e.path().extension() == ".xlsx")
        paths.push_back(e.path().string());
  std::sort(paths.begin(), paths.end());
  ASSERT_GE(paths.size(), 30u);
  int opened = 0;
  for (const std::string& path : paths) {
    const Opened byPath = OpenWith([&](xls::TXLSFile& f) { OpenWorkbook(f, path); });
    const std::string bytes = platform::ReadWholeFile(path);
    const Opened byBytes = OpenWith([&](xls::TXLSFile& f) { OpenWorkbookBytes(f, bytes); });
    EXPECT_EQ(byBytes.dump, byPath.dump) << path;
    EXPECT_EQ(byBytes.progress, byPath.progress) << path;
    if (byPath.dump.rfind("error: ", 0) != 0) ++opened;
  }
  // Most fixtures are readable workbooks; a few stand for the reader's refusals.
  EXPECT_GE(opened, static_cast<int>(paths.size()) - 4);
}

TEST(WorkbookOpener, DamagedBytesGiveThePathsMessages) {
  const std::string xls = platform::ReadWholeFile(XlsFixture("basics-libreoffice.xls"));
  const std::string xlsx = platform::ReadWholeFile(XlsxFixture("basics-openpyxl.xlsx"));
  const std::string cases[] = {
      "",
      "texto que no es un libro",
      xls.substr(0, 512),
      xls.substr(0, xls.size() / 2),
      std::string("PK\x03\x04", 4),
      xlsx.substr(0, xlsx.size() / 2),
      xlsx.substr(0, xlsx.size() - 10),
  };
  for (const std::string& bytes : cases) {
    const std::string path = testing::WriteTempFile(bytes, ".xls");
    EXPECT_EQ(OpenBytesError(bytes), OpenError(path)) << bytes.size() << " bytes";
    std::remove(path.c_str());
  }
}

}  // namespace
}  // namespace velmora::workbook
