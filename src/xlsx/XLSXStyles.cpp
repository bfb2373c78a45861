/*
 * Reads the styles part into the workbook's format and XF tables. StylesHandler collects custom
 * number formats straight into the workbook, and gathers fills, borders and cellXfs entries in its
 * public vectors while the part is parsed. ReadStyles then resolves each cellXfs entry's fill and
 * border ids against those vectors, adds one XF per entry after a default XF 0, and records
 * whether each XF is plain. ClassifyXF and ApplyXF run afterwards, during sheet reading, and rely
 * on the XF table that ReadStyles built.
 */
#include <algorithm>
#include <array>
#include <cstring>

#include "xlsx/XLSXNumbers.h"
#include "xlsx/XLSXReading.h"

namespace velmora::xlsx::detail {

using namespace velmora::xls;

namespace {

// The styles part: custom number formats into the model's format table, and the cellXfs entries
// with what decides whether a blank cell is plain. Sections are the children of the root only:
// a differential format (dxf, for conditional formats and tables) holds a numFmt, a fill and a
// border of its own, which change no cell format.
class StylesHandler : public XmlPartHandler {
 public:
  explicit StylesHandler(TWorkbook& wb) : workbook_(wb) {}
  void Start(std::string_view name, const XmlAttributes& a) override {
    ++depth_;
    // Start counts depth before testing it, so the root's children are at depth 2; their name
    // becomes the section that decides what the deeper elements mean.
    if (depth_ == 2) {
      section_ = std::string(name);
    } else if (name == "numFmt" && section_ == "numFmts" && depth_ == 3) {
      uint64_t id;
      const char* code = a.Get("formatCode");
      // A format with no code or no id, or an id above 0xFFFF, is dropped, and cells that name it
      // fall back to format position 0 in ReadStyles.
      if (code && a.Get("numFmtId") && ParseUnsigned(a.Get("numFmtId"), id) && id <= 0xFFFF)
        workbook_.FormatStrings().AddFormatAndIfmt(code, static_cast<uint16_t>(id));
    } else if (name == "fill" && section_ == "fills" && depth_ == 3) {
      // Each fill starts as no pattern, so a fill element with no patternFill or gradientFill
      // child stays empty.
      Fills.push_back(kPatternNone);
    } else if (name == "patternFill" && section_ == "fills" && !Fills.empty()) {
      const char* t = a.Get("patternType");
      // A missing patternType or "none" gives no pattern, "solid" gives solid, and any other
      // pattern type is stored as pattern value 2.
      Fills.back() = !t || std::strcmp(t, "none") == 0 ? kPatternNone
                     : std::strcmp(t, "solid") == 0    ? kPatternSolid
                                                       : TXLPattern{2};
    } else if (name == "gradientFill" && section_ == "fills" && !Fills.empty()) {
      Fills.back() = TXLPattern{2};
    } else if (name == "border" && section_ == "borders" && depth_ == 3) {
      // A new border starts with every side at style 0.
      Borders.push_back({});
    } else if (section_ == "borders" && !Borders.empty() &&
               (name == "left" || name == "right" || name == "top" || name == "bottom" ||
                name == "start" || name == "end")) {
      const char* style = a.Get("style");
      const TXLBorderStyle v = style && std::strcmp(style, "none") != 0 ? 1 : 0;
      // Sides are indexed left 0, right 1, top 2, bottom 3; "start" and "end" fold into left and
      // right.
      const int side = name == "left" || name == "start"  ? 0
                       : name == "right" || name == "end" ? 1
                       : name == "top"                    ? 2
                                                          : 3;
      Borders.back()[side] = v;
    } else if (name == "xf" && section_ == "cellXfs" && depth_ == 3) {
      // Ids that are absent, fail to parse or exceed their limit keep 0, so such an entry uses
      // fill 0 and border 0.
      XfSpec x;
      uint64_t v;
      if (a.Get("numFmtId") && ParseUnsigned(a.Get("numFmtId"), v) && v <= 0xFFFF)
        x.NumFmt = static_cast<int>(v);
      if (a.Get("fillId") && ParseUnsigned(a.Get("fillId"), v) && v < 1u << 20)
        x.Fill = static_cast<int>(v);
      if (a.Get("borderId") && ParseUnsigned(a.Get("borderId"), v) && v < 1u << 20)
        x.Border = static_cast<int>(v);
      Xfs.push_back(x);
      // Marks that alignment and protection children belong to the last entry in Xfs.
      inCellXf_ = true;
    } else if (inCellXf_ && name == "alignment") {
      uint64_t v;
      Xfs.back().Wrap = IsTrue(a.Get("wrapText"));
      if (a.Get("indent") && ParseUnsigned(a.Get("indent"), v))
        Xfs.back().Indent = static_cast<uint8_t>(std::min<uint64_t>(v, 15));
    } else if (inCellXf_ && name == "protection") {
      const char* locked = a.Get("locked");
      // Locked stays true unless the attribute is present.
      if (locked) Xfs.back().Locked = IsTrue(locked);
    }
  }
  void End(std::string_view name, std::string&) override {
    if (name == "xf") inCellXf_ = false;
    // End runs before the decrement, so depth_ is still 2 when a section element closes, and the
    // section is cleared then.
    if (depth_ == 2) section_.clear();
    --depth_;
  }

  struct XfSpec {
    int NumFmt = 0, Fill = 0, Border = 0;
    bool Wrap = false, Locked = true;
    uint8_t Indent = 0;
  };
  std::vector<TXLPattern> Fills;
  std::vector<std::array<TXLBorderStyle, 4>> Borders;
  std::vector<XfSpec> Xfs;

 private:
  TWorkbook& workbook_;
  std::string section_;  // the root's child the handler is in
  int depth_ = 0;
  bool inCellXf_ = false;
};

}  // namespace

void XlsxReader::ReadStyles(const std::string& part) {
  StylesHandler styles(workbook_);
  // Styles named but not in the package are the default styles, as Excel takes them.
  if (!part.empty() && package_.Has(part)) package_.Parse(part, styles);
  // A workbook without styles (or without cellXfs) formats every cell with the default.
  if (styles.Xfs.empty()) styles.Xfs.push_back({});
  TVirtualXFTable& table = workbook_.XFTable();
  table.ClearAll();
  // XF 0 is the default, so cellXfs entry i becomes XF i + 1.
  table.Add(TXFData{});  // XF 0: the default, which no cellXfs entry displaces
  // plainXF_ is indexed by XF number, and the default XF 0 counts as plain.
  plainXF_.assign(1, true);
  for (const StylesHandler::XfSpec& x : styles.Xfs) {
    TXFData xf;
    const int position = workbook_.FormatStrings().GetIndexByIfmt(static_cast<uint16_t>(x.NumFmt));
    // A number format id that is not in the format table uses position 0.
    xf.FormatIndex = static_cast<uint16_t>(position < 0 ? 0 : position);
    // A fill or border id past the collected entries leaves the XF's default pattern or border
    // styles.
    if (x.Fill >= 0 && static_cast<size_t>(x.Fill) < styles.Fills.size())
      xf.FillPattern = styles.Fills[static_cast<size_t>(x.Fill)];
    if (x.Border >= 0 && static_cast<size_t>(x.Border) < styles.Borders.size()) {
      const auto& b = styles.Borders[static_cast<size_t>(x.Border)];
      xf.LeftBorderStyle = b[0];
      xf.RightBorderStyle = b[1];
      xf.TopBorderStyle = b[2];
      xf.BottomBorderStyle = b[3];
    }
    xf.Wrap = x.Wrap;
    xf.Indent = x.Indent;
    xf.Locked = x.Locked;
    table.Add(xf);
    plainXF_.push_back(xf.IsPlain());
  }
  // xfCount_ is one more than the number of cellXfs entries; for example, 3 entries give a count
  // of 4.
  xfCount_ = table.Count();
}

// Caches one answer per XF: -1 means not yet classified, 0 means not a date, 1 means a date. The
// cache grows on demand to cover the asked index.
bool XlsxReader::ClassifyXF(int xf) {
  const size_t i = static_cast<size_t>(xf);
  if (i >= xfIsDate_.size()) xfIsDate_.resize(i + 1, -1);
  if (xfIsDate_[i] < 0)
    xfIsDate_[i] = workbook_.FormatStrings().ClassifyFormat(
                       workbook_.XFTable().GetXF(xf).FormatIndex) == TFormatValueKind::fvkDate;
  return xfIsDate_[i] > 0;
}

void XlsxReader::ApplyXF(TCell* cell, int xf) {
  // An XF outside the table leaves the cell's XF and value untouched.
  if (xf < 0 || xf >= workbook_.XFTable().Count()) return;
  cell->SetXFTableIndex(xf);
  const TCellValue& v = cell->Value();
  // Only a numeric value that is not already a date is converted, so applying the same date XF
  // twice does not convert the value twice.
  if (!IsDateXF(xf) || !v.IsNumeric() || v.Kind() == TVarType::varDate) return;
  cell->SetValue(TCellValue::FromDate(DaysOfSerial(v.AsDouble())));
}

}  // namespace velmora::xlsx::detail
