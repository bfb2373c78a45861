// The secondary structures of a workbook: hyperlinks, the link table and defined names, data
// validations, pictures and comments, and formula text. Records are built here byte by byte;
// damaged ones are good records with a length cut or a byte changed.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "XlsTestWriter.h"
#include "core/TextUtils.h"
#include "xls/XLSErrors.h"
#include "xls/XLSFormula.h"
#include "xls/XLSHyperlink.h"
#include "xls/XLSReader.h"

using namespace velmora::xls;
using namespace velmora::xls::testing;

namespace {

using RecordsFn = std::function<void(BiffWriter&)>;

enum : uint16_t {
  kEXTERNSHEET = 0x0017, kNAME = 0x0018, kNOTE = 0x001C, kEXTERNNAME = 0x0023, kOBJ = 0x005D,
  kMSODRAWINGGROUP = 0x00EB, kMSODRAWING = 0x00EC, kSUPBOOK = 0x01AE, kTXO = 0x01B6,
  kHLINK = 0x01B8, kDV = 0x01BE,
};

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) PutBytes(out, p);
  return out;
}
Bytes U8(uint8_t v) { return Bytes{v}; }
Bytes U16(uint16_t v) { Bytes b; PutU16(b, v); return b; }
Bytes U32(uint32_t v) { Bytes b; PutU32(b, v); return b; }
Bytes Latin(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes Wide(const std::u16string& s) { Bytes b; PutUtf16(b, s); return b; }

// Globals with `globals` after the two sheet entries, then sheets "Hoja1" and "Hoja2".
Bytes Book(const RecordsFn& globals, const RecordsFn& sheet1, const RecordsFn& sheet2 = nullptr) {
  BiffWriter w;
  w.Bof(0x0005);
  w.BoundSheet("Hoja1");
  w.BoundSheet("Hoja2");
  if (globals) globals(w);
  w.Eof();
  w.Bof(0x0010);
  if (sheet1) sheet1(w);
  w.Eof();
  w.Bof(0x0010);
  if (sheet2) sheet2(w);
  w.Eof();
  return BuildWorkbookFile(w);
}

void Open(TXLSFile& file, const Bytes& bytes) {
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  file.OpenStream(&in);
}

std::string ErrorOf(const Bytes& bytes, bool drawings = true) {
  TXLSFile file;
  file.Options().ReadDrawings = drawings;
  try {
    Open(file, bytes);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(loaded)";
}

std::string Text(const TCell* cell) {
  const TCellValue& v = cell->Value();
  if (v.Kind() == TVarType::varString) return std::string(v.AsBytes());
  return velmora::Utf16ToUtf8(v.AsWide());
}

void Label(BiffWriter& w, uint16_t row, uint16_t col, const std::string& text) {
  w.Record(kLABEL, Cat({U16(row), U16(col), U16(0), U16(static_cast<uint16_t>(text.size())), U8(0), Latin(text)}));
}

const Bytes kURLClsid = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11, 0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
const Bytes kFileClsid = {0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
const Bytes kStdLinkClsid = {0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11, 0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};

// A hyperlink string: character count with the terminating zero, UTF-16 characters.
Bytes HlString(const std::u16string& s) { return Cat({U32(static_cast<uint32_t>(s.size() + 1)), Wide(s), U16(0)}); }

Bytes Hlink(uint16_t r1, uint16_t r2, uint16_t c1, uint16_t c2, uint32_t flags, const Bytes& rest) {
  return Cat({U16(r1), U16(r2), U16(c1), U16(c2), kStdLinkClsid, U32(2), U32(flags), rest});
}

// A URL link with a display name, the way Excel and LibreOffice write one.
Bytes UrlLink(uint16_t row, uint16_t col, const std::u16string& url) {
  const Bytes urlBytes = Cat({Wide(url), U16(0)});
  return Hlink(row, row, col, col, 0x17,
               Cat({HlString(u"Texto"), kURLClsid, U32(static_cast<uint32_t>(urlBytes.size())), urlBytes}));
}

Bytes FileLink(uint16_t row, uint16_t col, const std::string& ansi, const std::u16string& unicode) {
  Bytes moniker = Cat({U16(0), U32(static_cast<uint32_t>(ansi.size() + 1)), Latin(ansi), U8(0), U16(0xFFFF),
                       U16(0xDEAD), Bytes(16, 0), U32(0)});
  if (unicode.empty()) {
    PutU32(moniker, 0);
  } else {
    const Bytes path = Wide(unicode);
    moniker = Cat({moniker, U32(static_cast<uint32_t>(path.size() + 6)), U32(static_cast<uint32_t>(path.size())),
                   U16(3), path});
  }
  return Hlink(row, row, col, col, 0x01, Cat({kFileClsid, moniker}));
}

// ---- hyperlinks ----

TEST(Hyperlinks, EmptyCellsShowTheLinkAndTextCellsKeepTheirs) {
  const Bytes file = Book(nullptr, [](BiffWriter& w) {
    Label(w, 0, 0, "Sitio");
    w.Record(kHLINK, UrlLink(0, 0, u"https://www.example.com/a?x=\u00f1"));
    w.Record(kHLINK, UrlLink(1, 1, u"mailto:info@example.com"));
  });
  TXLSFile book;
  Open(book, file);
  const TCells& cells = book.Workbook().Sheets().GetSheet(0)->Cells();
  EXPECT_EQ(Text(cells.FindCell(0, 0)), "Sitio");
  EXPECT_EQ(cells.FindCell(0, 0)->Hyperlink(), "https://www.example.com/a?x=\xC3\xB1");
  EXPECT_EQ(cells.FindCell(0, 0)->HyperlinkType(), TCellHyperlinkType::hltURL);
  ASSERT_NE(cells.FindCell(1, 1), nullptr);
  EXPECT_EQ(Text(cells.FindCell(1, 1)), "mailto:info@example.com");
}

TEST(Hyperlinks, KindsAndTheirTexts) {
  struct Case {
    const char* name;
    Bytes record;
    TCellHyperlinkType kind;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"url", UrlLink(0, 0, u"http://intranet/x"), TCellHyperlinkType::hltURL, "http://intranet/x"},
      {"file 8-bit only", FileLink(0, 0, "..\\datos\\a.xls", u""), TCellHyperlinkType::hltFile, "..\\datos\\a.xls"},
      {"file unicode path", FileLink(0, 0, "a.xls", u"c:\\a\u00f1o.xls"), TCellHyperlinkType::hltFile,
       "c:\\a\xC3\xB1o.xls"},
      {"file 8-bit longer", FileLink(0, 0, "c:\\largo\\a.xls", u"a.xls"), TCellHyperlinkType::hltFile,
       "c:\\largo\\a.xls"},
      {"unc", Hlink(0, 0, 0, 0, 0x103, HlString(u"\\\\servidor\\carpeta\\a.xls")), TCellHyperlinkType::hltUNC,
       "\\\\servidor\\carpeta\\a.xls"},
      {"location", Hlink(0, 0, 0, 0, 0x1C, Cat({HlString(u"Ir"), HlString(u"Hoja2!A1")})),
       TCellHyperlinkType::hltCurrentWorkbook, "Hoja2!A1"},
      {"frame name dropped", Hlink(0, 0, 0, 0, 0x88, Cat({HlString(u"_blank"), HlString(u"Hoja2!B2")})),
       TCellHyperlinkType::hltCurrentWorkbook, "Hoja2!B2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEasyStream d;
    d.Assign(c.record.data(), c.record.size());
    const THyperlinkData link = ParseHyperlink(d);
    EXPECT_EQ(link.Kind, c.kind);
    EXPECT_EQ(link.Text, c.text);
  }
}

TEST(Hyperlinks, RangeGivesEveryCellTheLink) {
  const Bytes file = Book(nullptr, [](BiffWriter& w) {
    w.Record(kHLINK, Hlink(2, 3, 1, 2, 0x08, HlString(u"Hoja2!A1")));
    w.Record(kHLINK, Hlink(5, 5, 0, 0, 0x00, Bytes{}));  // no location: nothing to give
  });
  TXLSFile book;
  Open(book, file);
  const TCells& cells = book.Workbook().Sheets().GetSheet(0)->Cells();
  EXPECT_EQ(cells.Count(), 4);
  for (int r = 2; r <= 3; ++r)
    for (int c = 1; c <= 2; ++c) EXPECT_EQ(Text(cells.FindCell(r, c)), "Hoja2!A1");
}

TEST(Hyperlinks, EveryCutOrForeignMonikerFails) {
  const std::vector<Bytes> good = {UrlLink(0, 0, u"http://a/b"), FileLink(0, 0, "a.xls", u"c:\\a.xls"),
                                   Hlink(0, 0, 0, 0, 0x103, HlString(u"\\\\s\\a")),
                                   Hlink(0, 0, 0, 0, 0x1C, Cat({HlString(u"Ir"), HlString(u"Hoja2!A1")}))};
  for (const Bytes& record : good) {
    ASSERT_EQ(ErrorOf(Book(nullptr, [&](BiffWriter& w) { w.Record(kHLINK, record); })), "(loaded)");
    for (size_t cut = 0; cut < record.size(); ++cut) {
      const Bytes shorter(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(cut));
      EXPECT_EQ(ErrorOf(Book(nullptr, [&](BiffWriter& w) { w.Record(kHLINK, shorter); })),
                "Invalid data. Error in hyperlink.")
          << "cut at " << cut;
    }
  }
  Bytes foreign = UrlLink(0, 0, u"http://a/b");
  foreign[32 + 4 + 6 * 2 + 2] ^= 0xFF;  // first byte of the moniker's class id
  EXPECT_EQ(ErrorOf(Book(nullptr, [&](BiffWriter& w) { w.Record(kHLINK, foreign); })),
            "Invalid data. Error in hyperlink.");
  Bytes huge = Hlink(0, 0, 0, 0, 0x08, Cat({U32(0x7FFFFFFF), Wide(u"x")}));
  EXPECT_EQ(ErrorOf(Book(nullptr, [&](BiffWriter& w) { w.Record(kHLINK, huge); })),
            "Invalid data. Error in hyperlink.");
}

}  // namespace
