// Small .xlsx packages built part by part for the reader's tests: a ZIP archive (written with
// libzip) holding whatever parts a test names, and the usual parts of a one-sheet workbook that a
// test can replace one at a time.
#pragma once

#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

namespace velmora::xlsx::testing {

using Parts = std::map<std::string, std::string>;

inline constexpr const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr const char* kRelNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* kPkgRelNs =
    "http://schemas.openxmlformats.org/package/2006/relationships";

// A worksheet part whose sheetData holds `rows` (row elements) followed by `after`.
inline std::string SheetXml(const std::string& rows, const std::string& after = "") {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"") + kMainNs +
         "\" xmlns:r=\"" + kRelNs + "\"><sheetData>" + rows + "</sheetData>" + after +
         "</worksheet>";
}

inline std::string SharedStringsXml(const std::string& items) {
  return std::string("<?xml version=\"1.0\"?><sst xmlns=\"") + kMainNs + "\">" + items + "</sst>";
}

// A styles part with the given custom number formats and cellXfs entries (xf elements).
inline std::string StylesXml(const std::string& numFmts, const std::string& cellXfs,
                             const std::string& fillsAndBorders = "") {
  return std::string("<?xml version=\"1.0\"?><styleSheet xmlns=\"") + kMainNs + "\">" +
         (numFmts.empty() ? "" : "<numFmts>" + numFmts + "</numFmts>") + fillsAndBorders +
         "<cellXfs>" + cellXfs + "</cellXfs></styleSheet>";
}

inline std::string WorkbookXml(const std::string& sheets, const std::string& pr = "") {
  return std::string("<?xml version=\"1.0\"?><workbook xmlns=\"") + kMainNs + "\" xmlns:r=\"" +
         kRelNs + "\">" + pr + "<sheets>" + sheets + "</sheets></workbook>";
}

inline std::string RelsXml(const std::string& relationships) {
  return std::string("<?xml version=\"1.0\"?><Relationships xmlns=\"") + kPkgRelNs + "\">" +
         relationships + "</Relationships>";
}

inline std::string Rel(const std::string& id, const std::string& type, const std::string& target,
                       bool external = false) {
  return "<Relationship Id=\"" + id + "\" Type=\"" + kRelNs + "/" + type + "\" Target=\"" + target +
         "\"" + (external ? " TargetMode=\"External\"" : "") + "/>";
}

// The parts of a workbook with one sheet "Hoja1" (xl/worksheets/sheet1.xml), shared strings and
// styles; the sheet, strings and styles start empty.
inline Parts OneSheetWorkbook(const std::string& sheetRows = "") {
  return {
      {"[Content_Types].xml",
       "<?xml version=\"1.0\"?><Types "
       "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
      {"_rels/.rels", RelsXml(Rel("rId1", "officeDocument", "xl/workbook.xml"))},
      {"xl/workbook.xml", WorkbookXml("<sheet name=\"Hoja1\" sheetId=\"1\" r:id=\"rId1\"/>")},
      {"xl/_rels/workbook.xml.rels", RelsXml(Rel("rId1", "worksheet", "worksheets/sheet1.xml") +
                                             Rel("rId2", "sharedStrings", "sharedStrings.xml") +
                                             Rel("rId3", "styles", "styles.xml"))},
      {"xl/worksheets/sheet1.xml", SheetXml(sheetRows)},
      {"xl/sharedStrings.xml", SharedStringsXml("")},
      {"xl/styles.xml", StylesXml("", "<xf numFmtId=\"0\"/>")},
  };
}

// The ZIP archive of the parts (deflated), as bytes.
inline std::string BuildPackage(const Parts& parts) {
  char path[] = "/tmp/velmora-xlsx-test-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("no temporary file");
  close(fd);
  int error = 0;
  zip_t* z = zip_open(path, ZIP_TRUNCATE, &error);
  if (!z) throw std::runtime_error("zip_open failed");
  for (const auto& [name, data] : parts) {
    zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
    if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE) < 0)
      throw std::runtime_error("zip_file_add failed");
  }
  if (zip_close(z) != 0) throw std::runtime_error("zip_close failed");
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path);
  return bytes;
}

// Writes bytes to a fresh temporary file with the given suffix; answers its path.
inline std::string WriteTempFile(const std::string& bytes, const std::string& suffix) {
  std::string pattern = "/tmp/velmora-xlsx-file-XXXXXX" + suffix;
  const int fd = mkstemps(pattern.data(), static_cast<int>(suffix.size()));
  if (fd < 0) throw std::runtime_error("no temporary file");
  const ssize_t n = write(fd, bytes.data(), bytes.size());
  close(fd);
  if (n != static_cast<ssize_t>(bytes.size())) throw std::runtime_error("short write");
  return pattern;
}

}  // namespace velmora::xlsx::testing
