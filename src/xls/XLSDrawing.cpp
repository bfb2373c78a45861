/*
 * Parses the drawing records into TMSOData and lays the results out on the sheets.
 * ReadDrawingGroup fills the 1-based picture store from BSE records. ReadDrawing appends one shape
 * per Sp record and gives picture numbers and anchors to the last shape. ReadOBJ, ReadCommentText
 * and ReadCommentRuns complete that last shape, so calls must follow record order; ReadNOTE finds
 * its comment shape by sheet and object id. Finish converts anchors to pixels from column widths
 * and row heights and adds images and comments to the sheets.
 */
#include "xls/XLSDrawing.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/TextUtils.h"
#include "workbook/model/ReaderSettings.h"
#include "workbook/model/XLSErrors.h"
#include "workbook/model/XLSWorkbook.h"

namespace velmora::xls {

namespace {

enum : uint16_t {
  ftContainerFirst = 0xF000,  // the drawing group, picture store, drawing, group, shape and
  ftContainerLast = 0xF005,   // solver containers
  ftBSE = 0xF007,
  ftSp = 0xF00A,
  ftOPT = 0xF00B,
  ftClientAnchor = 0xF010,
  ftBlipFirst = 0xF018,
  ftBlipLast = 0xF117,
  ftBlipEMF = 0xF01A,
  ftBlipWMF = 0xF01B,
  ftBlipPICT = 0xF01C,
};

// Shape types taken from the instance field of an Sp record: a picture frame becomes an image
// shape, a text box a comment shape.
constexpr int kShapePictureFrame = 75;
constexpr int kShapeTextBox = 202;
// Property id, without its flag bits, whose value is the picture number in OPT.
constexpr uint16_t kPropertyBlip = 260;
constexpr int kObjectPicture = 8;
constexpr int kObjectComment = 25;
constexpr uint16_t kCommonObjectPart = 0x15;  // ftCmo, the first sub-record of an OBJ

[[noreturn]] void Fail() { throw EXLSError(EXLS_INVALIDDRAWING); }

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Dword(const uint8_t* p) { return Word(p) | static_cast<uint32_t>(Word(p + 2)) << 16; }

struct Header {
  uint16_t Version, Instance, Type;
  uint32_t Length;
};

// Walks [MS-ODRAW] records: containers are entered, every other record handed to `atom`
// with its data. A record longer than the data left fails; a header cut short ends the walk.
// A container is known by its version 0xF or by its type (some writers leave the version 0).
template <class Atom>
void WalkRecords(const uint8_t* data, size_t size, Atom atom) {
  size_t pos = 0;
  while (size - pos >= 8) {
    const uint16_t verInstance = Word(data + pos);
    const Header h{static_cast<uint16_t>(verInstance & 0x0F),
                   static_cast<uint16_t>(verInstance >> 4), Word(data + pos + 2),
                   Dword(data + pos + 4)};
    pos += 8;
    if (h.Version == 0x0F || (h.Type >= ftContainerFirst && h.Type <= ftContainerLast))
      continue;  // a container: its records follow
    if (h.Length > size - pos) Fail();
    atom(h, data + pos, static_cast<size_t>(h.Length));
    pos += h.Length;
  }
}

// Pixels of a column or row as the sheet shows it (0 when hidden).
int ColumnPixels(TSheet& sheet, int col) {
  const TColumn* c = sheet.Columns().Find(col);
  // Missing columns take the default width of 8.43: 8.43 * 7 + 5 = 64.01, so 64 pixels.
  const double width = c ? c->Width : 8.43;
  if (c && c->Hidden) return 0;
  return static_cast<int>(width * 7 + 5 + 0.5);
}

int RowPixels(TSheet& sheet, int row) {
  const TRow* r = sheet.Rows().Find(row);
  // Points to pixels at 96 per 72: the default 12.75 points give 17 pixels.
  const double height = r ? r->Height : 12.75;
  if (r && r->Hidden) return 0;
  return static_cast<int>(std::lround(height * 96 / 72));
}

// Pixel positions of the lines of one sheet along one axis: Start[i] is where line i begins, so
// a span costs two lookups whatever its length.
struct LineStarts {
  std::vector<int64_t> Start;
  int Pixels(int i) const { return static_cast<int>(Start[i + 1] - Start[i]); }
};

template <class Pixels>
LineStarts MakeLineStarts(int count, Pixels pixels) {
  LineStarts l;
  l.Start.resize(static_cast<size_t>(count) + 1);
  for (int i = 0; i < count; ++i) l.Start[i + 1] = l.Start[i] + pixels(i);
  return l;
}

// The span of an anchor in pixels along one axis: from `offset1` in line `first` to `offset2`
// in line `last`, offsets in 1/`unit` of the line.
void Span(const LineStarts& lines, int first, int offset1, int last, int offset2, int unit,
          int& start, int& extent) {
  // Lines past the last are clamped to it, and offsets to 0..unit, so an offset over unit counts
  // as the whole line.
  const int maxLine = static_cast<int>(lines.Start.size()) - 2;
  first = std::clamp(first, 0, maxLine);
  last = std::clamp(last, 0, maxLine);
  // start is relative to the first line. Example with 64-pixel columns: first 1 at 512 and last 3
  // at 256 of 1024 give start 32, total 128 + 16 = 144, extent 112.
  start = lines.Pixels(first) * std::clamp(offset1, 0, unit) / unit;
  int64_t total = lines.Start[last] - lines.Start[first];
  total += lines.Pixels(last) * std::clamp(offset2, 0, unit) / unit;
  extent = static_cast<int>(std::clamp<int64_t>(total - start, 1, INT32_MAX));
}

}  // namespace

void TMSOData::ReadDrawingGroup(const uint8_t* data, size_t size) {
  WalkRecords(data, size, [&](const Header& h, const uint8_t* p, size_t n) {
    if (h.Type != ftBSE) return;
    TMSOBLIP blip;
    // Every BSE adds an entry, even an empty one, so picture numbers stay equal to BSE order.
    blip.PictureType = n > 0 ? p[0] : 0;
    if (n >= 36) {
      // The byte at 33 is the length of a name lying between the 36-byte BSE header and the
      // embedded blip record.
      const size_t nameLength = p[33];
      size_t pos = 36 + nameLength;
      if (pos + 8 <= n) {
        const uint16_t verInstance = Word(p + pos);
        const uint16_t type = Word(p + pos + 2);
        // The blip length is clamped to the BSE data left, so a long length cannot read past it.
        const size_t length = std::min<size_t>(Dword(p + pos + 4), n - pos - 8);
        pos += 8;
        if (type >= ftBlipFirst && type <= ftBlipLast) {
          // One or two 16-byte ids, then a tag byte (bitmaps) or a 34-byte metafile header.
          size_t skip = ((verInstance >> 4) & 1) ? 32 : 16;
          skip += (type == ftBlipEMF || type == ftBlipWMF || type == ftBlipPICT) ? 34 : 1;
          blip.PictureType = type;
          // A blip with no bytes past its headers stays Empty, and Finish leaves out any image
          // that uses it.
          if (length > skip) {
            blip.Data.assign(p + pos + skip, p + pos + length);
            blip.Empty = false;
          }
        }
      }
    }
    FPictures.push_back(std::move(blip));
  });
}

void TMSOData::ReadDrawing(const uint8_t* data, size_t size, int sheet) {
  WalkRecords(data, size, [&](const Header& h, const uint8_t* p, size_t n) {
    switch (h.Type) {
      case ftSp: {
        TMSOShape shape;
        shape.Sheet = sheet;
        // Other shape types are kept as Plain so that later OPT, anchor and OBJ records attach to
        // them and not to the shape before.
        shape.Kind = h.Instance == kShapePictureFrame ? TMSOShapeKind::Image
                     : h.Instance == kShapeTextBox    ? TMSOShapeKind::Comment
                                                      : TMSOShapeKind::Plain;
        FShapes.push_back(std::move(shape));
        break;
      }
      case ftOPT: {
        if (FShapes.empty() || FShapes.back().Kind != TMSOShapeKind::Image) break;
        // Instance counts 6-byte properties (2-byte id, 4-byte value); the loop stops at the data
        // end if the count claims more.
        for (size_t i = 0; i < h.Instance && 6 * i + 6 <= n; ++i) {
          const uint16_t id = Word(p + 6 * i);
          // Only the blip property with bit 0x4000 set gives the picture number; the last such
          // property wins.
          if ((id & 0x3FFF) == kPropertyBlip && (id & 0x4000))
            FShapes.back().Picture = static_cast<int>(Dword(p + 6 * i + 2));
        }
        break;
      }
      case ftClientAnchor: {
        // Eight words after a skipped leading word need 18 bytes; an anchor before any shape also
        // fails.
        if (n <= 17 || FShapes.empty()) Fail();
        TMSOAnchor& a = FShapes.back().Anchor;
        a.Col1 = Word(p + 2);
        a.Col1Offset = Word(p + 4);
        a.Row1 = Word(p + 6);
        a.Row1Offset = Word(p + 8);
        a.Col2 = Word(p + 10);
        a.Col2Offset = Word(p + 12);
        a.Row2 = Word(p + 14);
        a.Row2Offset = Word(p + 16);
        break;
      }
      default: break;
    }
  });
}

void TMSOData::ReadOBJ(TEasyStream& d) {
  uint16_t ft = 0, cb = 0, type = 0, id = 0;
  d.ReadWord(ft);
  if (ft != kCommonObjectPart) {
    // An old-style object (some exporters write one): of no type this reader knows.
    FLastObjectType = -1;
    return;
  }
  d.ReadWord(cb);
  // A missing cb reads as 0 and fails here; cb must cover the type and id words.
  if (cb < 4 || !d.ReadWord(type) || !d.ReadWord(id)) Fail();
  FLastObjectType = type;
  // Only picture and comment objects set ObjectId, and Finish skips shapes without one.
  if ((type == kObjectPicture || type == kObjectComment) && !FShapes.empty()) {
    FShapes.back().ObjectId = id;
    if (FShapes.back().Kind == TMSOShapeKind::Comment)
      FComments.emplace(CommentKey(FShapes.back().Sheet, id), FShapes.size() - 1);
  }
}

void TMSOData::ReadCommentText(TEasyStream& d) {
  if (FShapes.empty() || FShapes.back().Kind != TMSOShapeKind::Comment) Fail();
  uint8_t flags = 0;
  // If the flag byte is missing, flags stays 0 and the empty rest is read as code-page text.
  d.ReadByte(flags);
  const uint8_t* p = d.Data() + d.Position();
  const size_t n = d.ReadableSize();
  std::string text;
  if (flags & 1) {
    std::u16string units(n / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(Word(p + 2 * i));
    text = Utf16ToUtf8(units);
  } else {
    text = CodePageToUtf8(std::string_view(reinterpret_cast<const char*>(p), n), ReaderCodePage());
  }
  FShapes.back().Text = std::move(text);
}

void TMSOData::ReadCommentRuns(TEasyStream& d) {
  // Unlike the text, runs for a shape that is not a comment are ignored, not an error.
  if (FShapes.empty() || FShapes.back().Kind != TMSOShapeKind::Comment) return;
  TMSOShape& shape = FShapes.back();
  const uint8_t* p = d.Data();
  const size_t count = d.Size() / 8;
  shape.RichFormat.clear();
  // The last 8-byte run only ends the one before it. Example: runs (0, font 3), (5, font 1), (12,
  // …) give "0,5,3;5,7,1;"; a run not after its predecessor is skipped.
  for (size_t i = 0; i + 1 < count; ++i) {
    const int first = Word(p + 8 * i);
    const int font = Word(p + 8 * i + 2);
    const int next = Word(p + 8 * i + 8);
    if (next > first)
      shape.RichFormat += std::to_string(first) + "," + std::to_string(next - first) + "," +
                          std::to_string(font) + ";";
  }
}

void TMSOData::ReadNOTE(TEasyStream& d, int sheet) {
  if (d.Size() < 10) Fail();
  uint16_t row = 0, col = 0, flags = 0, id = 0;
  d.ReadWord(row);
  d.ReadWord(col);
  d.ReadWord(flags);
  d.ReadWord(id);
  const auto found = FComments.find(CommentKey(sheet, id));
  if (found == FComments.end()) Fail();
  TMSOShape* it = &FShapes[found->second];
  it->Row = row;
  it->Col = col;
  uint16_t count = 0;
  uint8_t wide = 0;
  std::string raw;
  // A truncated author leaves Author unchanged while the cell is already set; bit 0 of the flag
  // byte selects 2 bytes per character.
  if (d.ReadWord(count) && d.ReadByte(wide) && d.ReadString(raw, (wide & 1) ? count * 2u : count)) {
    if (wide & 1) {
      std::u16string units(count, u'\0');
      for (size_t i = 0; i < count; ++i)
        units[i] =
            static_cast<char16_t>(Word(reinterpret_cast<const uint8_t*>(raw.data()) + 2 * i));
      it->Author = Utf16ToUtf8(units);
    } else {
      it->Author = CodePageToUtf8(raw, ReaderCodePage());
    }
  }
}

void TMSOData::Finish(TWorkbook& workbook) {
  TSheets& sheets = workbook.Sheets();
  LineStarts columns, rows;
  int linesSheet = -1;
  for (const TMSOShape& shape : FShapes) {
    if (shape.ObjectId < 0 || shape.Kind == TMSOShapeKind::Plain) continue;
    if (shape.Kind == TMSOShapeKind::Image &&
        (shape.Picture < 1 || shape.Picture > static_cast<int>(FPictures.size()) ||
         FPictures[shape.Picture - 1].Empty))
      continue;
    // Shapes are handled in order, so a bad sheet index fails after earlier shapes were already
    // added to their sheets.
    if (shape.Sheet < 0 || shape.Sheet >= sheets.Count()) Fail();
    TSheet& sheet = *sheets.GetSheet(shape.Sheet);
    // Line positions are rebuilt only when the sheet changes, so consecutive shapes of one sheet
    // share one table of 256 columns and 65536 rows.
    if (linesSheet != shape.Sheet) {
      columns = MakeLineStarts(256, [&](int c) { return ColumnPixels(sheet, c); });
      rows = MakeLineStarts(65536, [&](int r) { return RowPixels(sheet, r); });
      linesSheet = shape.Sheet;
    }
    const TMSOAnchor& a = shape.Anchor;
    int x, width, y, height;
    Span(columns, a.Col1, a.Col1Offset, a.Col2, a.Col2Offset, 1024, x, width);
    Span(rows, a.Row1, a.Row1Offset, a.Row2, a.Row2Offset, 256, y, height);
    if (shape.Kind == TMSOShapeKind::Image) {
      const TMSOBLIP& blip = FPictures[shape.Picture - 1];
      TXLSImage image;
      image.Col = std::clamp(a.Col1, 0, 255);
      image.Row = a.Row1;
      image.OffsetX = x;
      image.OffsetY = y;
      image.Width = width;
      image.Height = height;
      image.PictureType = blip.PictureType;
      image.Data = blip.Data;
      sheet.Images.push_back(std::move(image));
    } else {
      if (shape.Row < 0) continue;  // no NOTE named its cell
      if (shape.Row > 65535 || shape.Col > 255) Fail();
      // A comment's width and height come from its anchor, and its cell from NOTE; a later comment
      // on the same cell replaces the earlier one.
      TCellComment comment{shape.Row, shape.Col, shape.Text,      shape.Author,
                           width,     height,    shape.RichFormat};
      auto& list = sheet.CellComments;
      const auto same = std::find_if(list.begin(), list.end(), [&](const TCellComment& c) {
        return c.Row == comment.Row && c.Col == comment.Col;
      });
      if (same != list.end())
        *same = std::move(comment);
      else
        list.push_back(std::move(comment));
    }
  }
}

}  // namespace velmora::xls
