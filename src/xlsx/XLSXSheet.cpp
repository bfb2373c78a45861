// A worksheet part the general way: element by element as the scanner or expat tells them.
// Its commonest shapes are also read in one step (XLSXSheetShortcuts.cpp), which must agree.
#include <algorithm>
#include <cstring>

#include "workbook/model/XLSHyperlink.h"
#include "xlsx/XLSXNumbers.h"
#include "xlsx/XLSXReading.h"

namespace velmora::xlsx::detail {

using namespace velmora::xls;

void XlsxReader::ReadSheet(const std::string& part, TSheet& sheet) {
  SheetHandler handler(*this, sheet);
  package_.Parse(part, handler, [this](size_t n) { Progress(n); });
  if (handler.Links.empty()) return;
  const std::string relsPart = RelationshipsPartOf(part);
  Relationships rels;
  if (package_.Has(relsPart)) rels = ReadRelationships(relsPart);
  for (const PendingLink& link : handler.Links) {
    std::string text;
    TCellHyperlinkType kind = TCellHyperlinkType::hltURL;
    const auto rel = link.RelId.empty() ? rels.end() : rels.find(link.RelId);
    if (rel != rels.end()) {
      text = rel->second.Target;
      if (text.rfind("file:", 0) == 0) kind = TCellHyperlinkType::hltFile;
    } else {
      text = link.Location;
      kind = TCellHyperlinkType::hltCurrentWorkbook;
    }
    TRect r;
    if (text.empty() || !ParseRangeRef(link.Ref, r) || r.FirstRow >= kMaxRows ||
        r.FirstCol >= kMaxCols)
      continue;
    r.LastRow = std::min(r.LastRow, kMaxRows - 1);
    r.LastCol = std::min(r.LastCol, kMaxCols - 1);
    hyperlinkCells_ += int64_t{r.LastRow - r.FirstRow + 1} * (r.LastCol - r.FirstCol + 1);
    if (hyperlinkCells_ > kMaxHyperlinkCells)
      throw EXLSXError::TooBig(part, "enlaza demasiadas celdas");
    for (int row = r.FirstRow; row <= r.LastRow; ++row)
      for (int col = r.FirstCol; col <= r.LastCol; ++col) {
        TCell* cell = sheet.Cells().GetCell(row, col);
        cell->SetHyperlink(text);
        cell->SetHyperlinkType(kind);
      }
  }
}

std::string SheetHandler::CellRef() const {
  std::string col;
  for (int c = cellCol_ + 1; c > 0; c = (c - 1) / 26)
    col.insert(col.begin(), static_cast<char>('A' + (c - 1) % 26));
  return col + std::to_string(cellRow_ + 1);
}

void SheetHandler::BeginCell(const CellStart& start) {
  inCell_ = true;
  hasValue_ = hasFormula_ = inInline_ = false;
  phonetic_ = 0;
  value_.clear();
  inline_.clear();
  if (row_ < 0) row_ = 0;
  const std::string_view r = start.Ref, style = start.Style, type = start.Type;
  if (start.Row >= 0) {
    cellRow_ = start.Row;
    cellCol_ = start.Col;
  } else if (r.data()) {
    if (!ParseCellRef(r, cellRow_, cellCol_))
      throw EXLSXError::BadCell(sheet_.Name, std::string(r), "tiene una referencia inválida");
  } else {
    cellRow_ = row_;
    cellCol_ = nextCol_;
  }
  nextCol_ = cellCol_ + 1;
  // cellXfs entry i is XF i + 1; a missing or unknown style is entry 0.
  cellXF_ = 1;
  if (start.StyleIndex >= 0) {
    if (start.StyleIndex < reader_.workbook_.XFTable().Count() - 1) cellXF_ = start.StyleIndex + 1;
  } else if (style.data()) {
    uint64_t v;
    if (ParseUnsigned(style, v) &&
        v < static_cast<uint64_t>(reader_.workbook_.XFTable().Count() - 1))
      cellXF_ = static_cast<int>(v) + 1;
  }
  type_ = CellType::Number;
  if (type.data()) {
    if (type == "s")
      type_ = CellType::Shared;
    else if (type == "str")
      type_ = CellType::Str;
    else if (type == "inlineStr")
      type_ = CellType::Inline;
    else if (type == "b")
      type_ = CellType::Bool;
    else if (type == "e")
      type_ = CellType::Error;
    else if (type == "d")
      type_ = CellType::Date;
  }
}

void SheetHandler::Start(std::string_view name, const XmlAttributes& a) {
  rowOpenedHere_ = false;
  if (inCell_) {
    if (name == "v" || name == "f") {
      if (name == "f")
        hasFormula_ = true;
      else
        CollectText();
    } else if (name == "is") {
      inInline_ = true;
    } else if (name == "rPh") {
      ++phonetic_;
    } else if (name == "t" && inInline_ && phonetic_ == 0) {
      CollectText();
    }
    return;
  }
  if (name == "c") {
    CellStart start;
    a.ForEach([&](std::string_view n, const char* v) {
      if (n.size() != 1) return;
      if (n[0] == 'r')
        start.Ref = v;
      else if (n[0] == 's')
        start.Style = v;
      else if (n[0] == 't')
        start.Type = v;
    });
    BeginCell(start);
  } else if (name == "row") {
    uint64_t r;
    const char* ra = a.Get("r");
    if (ra && ParseUnsigned(ra, r) && r >= 1 && r <= 1048576)
      row_ = static_cast<int>(r - 1);
    else
      row_ = row_ + 1;
    nextCol_ = 0;
  } else if (name == "mergeCell") {
    TRect rect;
    const char* ref = a.Get("ref");
    if (ref && ParseRangeRef(ref, rect) && rect.LastRow < kMaxRows && rect.LastCol < kMaxCols) {
      // Merged ranges don't overlap and span two cells or more: a grid holds no more than this.
      if (sheet_.Ranges().size() >= size_t{kMaxRows} * kMaxCols / 2)
        throw EXLSXError::TooBig("de la hoja \"" + sheet_.Name + "\"",
                                 "combina más rangos de los que caben en una hoja");
      sheet_.Ranges().push_back(TRange{"", true, {rect}});
    }
  } else if (name == "hyperlink") {
    const char* ref = a.Get("ref");
    const char* id = a.Get(XmlNs::Relationships, "id");
    const char* location = a.Get("location");
    if (ref) Links.push_back(PendingLink{ref, id ? id : "", location ? location : ""});
    if (Links.size() > 65536)
      throw EXLSXError::TooBig("de la hoja \"" + sheet_.Name + "\"", "tiene demasiados enlaces");
  }
}

void SheetHandler::End(std::string_view name, std::string& text) {
  rowOpenedHere_ = false;
  if (!inCell_) return;
  if (name == "v") {
    value_.swap(text);
    hasValue_ = true;
  } else if (name == "t" && inInline_ && phonetic_ == 0) {
    inline_ += text;
    hasValue_ = true;
    if (inline_.size() > reader_.limits_.MaxText)
      throw EXLSXError::TooBig("de la hoja \"" + sheet_.Name + "\"",
                               "tiene un texto demasiado largo");
  } else if (name == "rPh") {
    --phonetic_;
  } else if (name == "is") {
    inInline_ = false;
    hasValue_ = true;
  } else if (name == "c") {
    inCell_ = false;
    FinishCell(value_);
  }
}

void SheetHandler::FinishCell(std::string_view v) {
  // What the cell holds; a formula's empty or error result holds nothing.
  TCellValue value;
  bool holds = false;
  switch (type_) {
    case CellType::Number:
      if (hasValue_ && !v.empty()) {
        double d;
        if (quick_)
          d = static_cast<double>(quickDigits_) / kPowers[quickDecimals_];
        else if (!ParseDouble(v, d))
          throw EXLSXError::BadCell(sheet_.Name, CellRef(), "no tiene un número válido");
        value = TCellValue::FromDouble(d);
        holds = true;
      }
      break;
    case CellType::Shared:
      if (hasValue_) {
        uint64_t index;
        if (v.empty()) break;  // <v/>: Excel shows an empty cell
        if (quick_ && quickDecimals_ == 0)
          index = quickDigits_;
        else if (!ParseUnsigned(v, index))
          index = reader_.strings_.Size();
        if (index >= reader_.strings_.Size())
          throw EXLSXError::BadCell(sheet_.Name, CellRef(),
                                    "señala un texto compartido que no existe");
        TSharedText* t = reader_.strings_.At(static_cast<size_t>(index));
        t->AddRef();
        value = TextValue(t);
        holds = true;
      }
      break;
    case CellType::Str:
      if (hasValue_ && !v.empty()) {
        value = TextValue(NewText(v));
        holds = true;
      }
      break;
    case CellType::Inline:
      if (hasValue_) {
        value = TextValue(NewText(inline_));
        holds = true;
      }
      break;
    case CellType::Bool:
      if (hasValue_ && !v.empty()) {
        if (v != "0" && v != "1" && v != "true" && v != "false")
          throw EXLSXError::BadCell(sheet_.Name, CellRef(), "no tiene un valor lógico válido");
        value = TCellValue::FromBool(v == "1" || v == "true");
        holds = true;
      }
      break;
    case CellType::Error:
      // An error constant is no value; an .xls BOOLERR with an error sets nothing either.
      if (!hasFormula_) return;
      break;
    case CellType::Date:
      if (hasValue_ && !v.empty()) {
        double d;
        if (!ParseIsoDate(v, d))
          throw EXLSXError::BadCell(sheet_.Name, CellRef(), "no tiene una fecha válida");
        value = TCellValue::FromDate(d);
        holds = true;
      }
      break;
  }
  if (cellRow_ >= kMaxRows || cellCol_ >= kMaxCols) {
    if (holds) throw EXLSXError::OutOfGrid(sheet_.Name, CellRef());
    return;  // a formatted blank out there carries nothing
  }
  if (!holds && !hasFormula_) {
    // A blank cell is kept only when its format is not plain, as an .xls BLANK record.
    if (reader_.plainXF_[static_cast<size_t>(cellXF_)]) return;
    sheet_.Cells().GetCell(cellRow_, cellCol_)->SetXFTableIndex(cellXF_);
    return;
  }
  if (holds) {
    StoreCell(std::move(value));
    return;
  }
  // Like an .xls FORMULA record (whose XF is never 0), a formula cell is stored with its format
  // whatever its result: its XF index is 1 or more.
  reader_.ApplyXF(sheet_.Cells().GetCell(cellRow_, cellCol_), cellXF_);
}

void SheetHandler::StoreCell(TCellValue value) {
  // A value the model takes as it is goes in with its format in one step, without a search when
  // it comes after every stored cell. A date cell (whose value may change the format of a
  // General cell) and a text too long for a cell (which fails before the cell is stored) go the
  // step-by-step way.
  if (type_ != CellType::Date && (!value.IsText() || value.TextLength() <= kLongestCellText)) {
    // Of the kinds that come here only a number is numeric and not yet a date.
    if (type_ == CellType::Number && reader_.IsDateXF(cellXF_))
      value = TCellValue::FromDate(reader_.DaysOfSerial(value.AsDouble()));
    sheet_.Cells().PutValue(static_cast<uint16_t>(cellRow_), static_cast<uint8_t>(cellCol_),
                            std::move(value), cellXF_);
    return;
  }
  TCell* cell = sheet_.Cells().GetCell(cellRow_, cellCol_);
  cell->SetValue(value);
  reader_.ApplyXF(cell, cellXF_);
}

}  // namespace velmora::xlsx::detail
