// What the files of the .xlsx reader share (private to src/xlsx): the reader of one workbook and
// the handler of one worksheet part. Each part's reading lives in a file of its own: the package's
// parts and relationships (XLSXReader.cpp), the workbook part (XLSXWorkbookPart.cpp), styles
// (XLSXStyles.cpp), shared strings (XLSXSharedStrings.cpp), a sheet the general way (XLSXSheet.cpp)
// and in one step (XLSXSheetShortcuts.cpp), numbers and references (XLSXNumbers.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "workbook/model/XLSFile.h"
#include "workbook/model/XLSWorkbook.h"
#include "xlsx/XLSXPackage.h"
#include "xlsx/XLSXSharedStrings.h"

namespace velmora::xlsx::detail {

using namespace velmora::xls;

constexpr int kMaxRows = 65536;
constexpr int kMaxCols = 256;
// Days from 1899-12-30 to 1904-01-01: a 1904 serial plus this is the model's day count.
constexpr double k1904Offset = 1462;

inline bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

inline bool IsTrue(const char* v) {
  return v && (std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0);
}

struct Relationship {
  std::string Type, Target;
  bool External = false;
};
using Relationships = std::unordered_map<std::string, Relationship>;

struct PendingLink {
  std::string Ref, RelId, Location;
};

class XlsxReader;

// One worksheet part: the cells of sheetData, merged ranges and hyperlinks.
class SheetHandler : public XmlPartHandler {
 public:
  SheetHandler(XlsxReader& reader, TSheet& sheet) : reader_(reader), sheet_(sheet) {}
  void Start(std::string_view name, const XmlAttributes& a) override;
  void End(std::string_view name, std::string& text) override;
  size_t Shortcut(const char* p, const char* end, uint64_t& events) override;
  std::vector<PendingLink> Links;

 private:
  enum class CellType : uint8_t { Number, Shared, Str, Inline, Bool, Error, Date };
  // The attributes of a cell; an absent one is a view without data. Row and Col, when not
  // negative, are the reference already read.
  struct CellStart {
    std::string_view Ref, Style, Type;
    int Row = -1, Col = -1, StyleIndex = -1;
  };
  size_t TakeCell(const char* p, const char* end, uint64_t& events);
  size_t RowShortcut(const char* p, const char* end, uint64_t& events);
  size_t SpannedRow(const char* p, const char* end);
  const char* TakePlainCells(const char* q, const char* end, uint64_t& taken);
  void BeginCell(const CellStart& start);
  void FinishCell(std::string_view value);
  void StoreCell(TCellValue value);
  std::string CellRef() const;

  XlsxReader& reader_;
  TSheet& sheet_;
  int row_ = -1;     // current row
  int nextCol_ = 0;  // column of a cell without a reference
  bool inCell_ = false;
  int cellRow_ = 0, cellCol_ = 0, cellXF_ = -1;
  CellType type_ = CellType::Number;
  bool hasValue_ = false, hasFormula_ = false, inInline_ = false;
  int phonetic_ = 0;
  std::string value_, inline_;
  // The value of a cell read in one step, when it is up to 15 digits with or without a point and
  // decimals: its digits as an integer and how many of them are decimals.
  bool quick_ = false;
  uint64_t quickDigits_ = 0;
  int quickDecimals_ = 0;
  // The row digits of the last reference read, with its closing quote, as the first bytes of a
  // word; the cells of a row repeat them.
  uint64_t rowKey_ = 0, rowKeyMask_ = 0;
  int rowKeyRow_ = 0, rowKeyLength_ = 0;
  // Whether the open row was opened here, in one step: then its end may be taken in one step too,
  // as it closes no namespace scope.
  bool rowOpenedHere_ = false;
};

class XlsxReader {
 public:
  XlsxReader(TXLSFile& file, XlsxPackage& package, const XlsxLimits& limits)
      : file_(file),
        workbook_(file.Workbook()),
        package_(package),
        limits_(limits),
        strings_(limits.MaxSharedStrings) {}

  void Read();

 private:
  friend class SheetHandler;
  std::string FindOfficeDocument();
  Relationships ReadRelationships(const std::string& part);
  void ReadStyles(const std::string& part);
  void ReadSharedStrings(const std::string& part);
  void ReadSheet(const std::string& part, TSheet& sheet);
  void ApplyXF(TCell* cell, int xf);
  // Whether the number format of XF xf shows dates; asked once per XF.
  bool IsDateXF(int xf) {
    const size_t i = static_cast<size_t>(xf);
    if (i < xfIsDate_.size() && xfIsDate_[i] >= 0) return xfIsDate_[i] > 0;
    return ClassifyXF(xf);
  }
  bool ClassifyXF(int xf);
  // The model's day count of a serial of the workbook's date system.
  double DaysOfSerial(double serial) const;
  void Progress(size_t bytes);

  TXLSFile& file_;
  TWorkbook& workbook_;
  XlsxPackage& package_;
  XlsxLimits limits_;
  bool date1904_ = false;
  SharedStringTable strings_;
  std::vector<bool> plainXF_;     // by model XF index
  std::vector<int8_t> xfIsDate_;  // by model XF index: 1 or 0, -1 until asked
  int xfCount_ = 0;               // XFs in the model's table, which reading cells does not change
  int64_t hyperlinkCells_ = 0;
  uint64_t progressTotal_ = 1, progressDone_ = 0;
};

// Inline: a date cell read in one step asks it.
inline double XlsxReader::DaysOfSerial(double d) const {
  if (date1904_) {
    d += k1904Offset;
  } else {
    // Serial 1 is 1900-01-01 (day 2 here); the stored numbering has a 29 February 1900, so
    // serials above 60 are one day ahead of a real calendar and keep their number (as for .xls).
    d = d + 2 - 1;
    if (d > 61) d -= 1;
  }
  return d;
}

}  // namespace velmora::xlsx::detail
