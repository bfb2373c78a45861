// The secondary structures of a workbook: hyperlinks, the link table and defined names, data
// validations, pictures and comments, and formula text. Records are built here byte by byte;
// damaged ones are good records with a length cut or a byte changed.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <sstream>
#include <tuple>

#include "core/TextUtils.h"
#include "support/XlsTestWriter.h"
#include "workbook/model/XLSErrors.h"
#include "xls/XLSFormula.h"
#include "xls/XLSHyperlinkRecord.h"
#include "xls/XLSReader.h"

using namespace velmora::xls;
using namespace velmora::testing;

using namespace std::string_literals;

namespace {

using RecordsFn = std::function<void(BiffWriter&)>;

// Globals with `globals` after the two sheet entries, then sheets "Hoja1" and "Hoja2".
Bytes Book(const RecordsFn& globals, const RecordsFn& sheet1, const RecordsFn& sheet2 = nullptr) {
  // Builds the globals stream and then two sheet streams, each between a BOF and an EOF. The
  // globals use a different BOF type from the two sheets. A null callback leaves its stream empty,
  // so each test writes only the records it is about.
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
  // Copies the bytes into a string-backed stream that exists only for the length of this call, so
  // the whole workbook is read inside OpenStream.
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  file.OpenStream(&in);
}

// Returns the message of whatever exception the load throws, or "(loaded)" when it succeeds. Tests
// can therefore compare success and each failure with one string. The drawings flag is set before
// the open, so it decides whether pictures and comments are parsed at all.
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

// Cell text comes back either as 8-bit bytes or as UTF-16. The UTF-16 case is converted to UTF-8
// so both can be compared with narrow literals.
std::string Text(const TCell* cell) {
  const TCellValue& v = cell->Value();
  if (v.Kind() == TVarType::varString) return std::string(v.AsBytes());
  return velmora::Utf16ToUtf8(v.AsWide());
}

// Writes an 8-bit LABEL: row, column, a zero third field, the character count, a zero flag byte,
// then the Latin text. The count is cast to 16 bits, so the texts used here are short.
void Label(BiffWriter& w, uint16_t row, uint16_t col, const std::string& text) {
  w.Record(kLABEL, Cat({U16(row), U16(col), U16(0), U16(static_cast<uint16_t>(text.size())), U8(0),
                        Latin(text)}));
}

// Three 16-byte class ids. kURLClsid heads the moniker in UrlLink, kFileClsid heads the moniker in
// FileLink, and kStdLinkClsid sits in the header that Hlink writes into every record.
const Bytes kURLClsid = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                         0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
const Bytes kFileClsid = {0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                          0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
const Bytes kStdLinkClsid = {0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                             0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};

// A hyperlink string: character count with the terminating zero, UTF-16 characters.
Bytes HlString(const std::u16string& s) {
  // The count includes the terminator: u"Ir" gives U32 3, four bytes of characters and a two-byte
  // zero, 10 bytes in all.
  return Cat({U32(static_cast<uint32_t>(s.size() + 1)), Wide(s), U16(0)});
}

Bytes Hlink(uint16_t r1, uint16_t r2, uint16_t c1, uint16_t c2, uint32_t flags, const Bytes& rest) {
  // Layout is first row, last row, first column, last column, then the class id, U32 2 and the
  // flags. The fixed header is therefore 8 + 16 + 4 + 4 = 32 bytes, and `rest` starts at offset
  // 32.
  return Cat({U16(r1), U16(r2), U16(c1), U16(c2), kStdLinkClsid, U32(2), U32(flags), rest});
}

// A URL link with a display name, the way Excel and LibreOffice write one.
Bytes UrlLink(uint16_t row, uint16_t col, const std::u16string& url) {
  const Bytes urlBytes = Cat({Wide(url), U16(0)});
  return Hlink(
      row, row, col, col, 0x17,
      Cat({HlString(u"Texto"), kURLClsid, U32(static_cast<uint32_t>(urlBytes.size())), urlBytes}));
}

Bytes FileLink(uint16_t row, uint16_t col, const std::string& ansi, const std::u16string& unicode) {
  // The 8-bit path is counted with its terminating zero, as in HlString. The fixed fields that
  // follow end with a U32 that is appended just below.
  Bytes moniker = Cat({U16(0), U32(static_cast<uint32_t>(ansi.size() + 1)), Latin(ansi), U8(0),
                       U16(0xFFFF), U16(0xDEAD), Bytes(16, 0), U32(0)});
  if (unicode.empty()) {
    // Appends a zero size, so the moniker carries no Unicode path and the reader must fall back to
    // the 8-bit one.
    PutU32(moniker, 0);
  } else {
    const Bytes path = Wide(unicode);
    // The size covers the U32 byte count (4), the U16 (2) and the path, hence path.size() + 6. The
    // inner count is the path's bytes alone.
    moniker = Cat({moniker, U32(static_cast<uint32_t>(path.size() + 6)),
                   U32(static_cast<uint32_t>(path.size())), U16(3), path});
  }
  // A file link is the file class id followed directly by the moniker, with flags 0x01 and no
  // display name.
  return Hlink(row, row, col, col, 0x01, Cat({kFileClsid, moniker}));
}

// ---- hyperlinks ----

TEST(Hyperlinks, EmptyCellsShowTheLinkAndTextCellsKeepTheirs) {
  // A1 already holds a label, so it keeps "Sitio" and only gains the link. B2 has no cell, so the
  // link creates one whose text is the URL itself. The ñ in the URL must come back as the two
  // UTF-8 bytes C3 B1.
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
  // The three file cases show that the longer of the 8-bit and Unicode paths becomes the text: the
  // Unicode path wins in one case and the 8-bit path wins in the other. "frame name dropped" shows
  // that a leading frame string is skipped and the location after it is kept.
  const std::vector<Case> cases = {
      {"url", UrlLink(0, 0, u"http://intranet/x"), TCellHyperlinkType::hltURL, "http://intranet/x"},
      {"file 8-bit only", FileLink(0, 0, "..\\datos\\a.xls", u""), TCellHyperlinkType::hltFile,
       "..\\datos\\a.xls"},
      {"file unicode path", FileLink(0, 0, "a.xls", u"c:\\a\u00f1o.xls"),
       TCellHyperlinkType::hltFile, "c:\\a\xC3\xB1o.xls"},
      {"file 8-bit longer", FileLink(0, 0, "c:\\largo\\a.xls", u"a.xls"),
       TCellHyperlinkType::hltFile, "c:\\largo\\a.xls"},
      {"unc", Hlink(0, 0, 0, 0, 0x103, HlString(u"\\\\servidor\\carpeta\\a.xls")),
       TCellHyperlinkType::hltUNC, "\\\\servidor\\carpeta\\a.xls"},
      {"location", Hlink(0, 0, 0, 0, 0x1C, Cat({HlString(u"Ir"), HlString(u"Hoja2!A1")})),
       TCellHyperlinkType::hltCurrentWorkbook, "Hoja2!A1"},
      {"frame name dropped",
       Hlink(0, 0, 0, 0, 0x88, Cat({HlString(u"_blank"), HlString(u"Hoja2!B2")})),
       TCellHyperlinkType::hltCurrentWorkbook, "Hoja2!B2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEasyStream d;
    d.Assign(c.record.data(), c.record.size());
    // ParseHyperlink is fed the bare record payload, so kinds and texts are checked without
    // building a workbook.
    const THyperlinkData link = ParseHyperlink(d);
    EXPECT_EQ(link.Kind, c.kind);
    EXPECT_EQ(link.Text, c.text);
  }
}

TEST(Hyperlinks, RangeGivesEveryCellTheLink) {
  const Bytes file = Book(nullptr, [](BiffWriter& w) {
    // Rows 2..3 by columns 1..2 is four cells. Each one is created and given the location as its
    // text.
    w.Record(kHLINK, Hlink(2, 3, 1, 2, 0x08, HlString(u"Hoja2!A1")));
    // With flags 0 and no payload there is no location, so no cell is created and the count stays
    // at 4.
    w.Record(kHLINK, Hlink(5, 5, 0, 0, 0x00, Bytes{}));  // no location: nothing to give
  });
  TXLSFile book;
  Open(book, file);
  const TCells& cells = book.Workbook().Sheets().GetSheet(0)->Cells();
  EXPECT_EQ(cells.Count(), 4);
  for (int r = 2; r <= 3; ++r)
    for (int c = 1; c <= 2; ++c) EXPECT_EQ(Text(cells.FindCell(r, c)), "Hoja2!A1");
}

TEST(Hyperlinks, RangesPastTheWorkbooksBudgetFail) {
  // A whole column is fine; a whole sheet, or a column more than sixteen in all, is not.
  const Bytes column = Hlink(0, 65535, 0, 0, 0x08, HlString(u"A1"));
  // A full column of rows 0..65535 fits the budget and creates 65536 cells.
  TXLSFile book;
  Open(book, Book(nullptr, [&](BiffWriter& w) { w.Record(kHLINK, column); }));
  EXPECT_EQ(book.Workbook().Sheets().GetSheet(0)->Cells().Count(), 65536);
  // Columns 0..255 over every row is the whole sheet, 256 columns, which is over the budget, so
  // the whole load fails.
  EXPECT_EQ(ErrorOf(Book(nullptr,
                         [](BiffWriter& w) {
                           w.Record(kHLINK, Hlink(0, 65535, 0, 255, 0x08, HlString(u"A1")));
                         })),
            "Invalid data. Error in hyperlink.");
  EXPECT_EQ(ErrorOf(Book(nullptr,
                         [&](BiffWriter& w) {
                           // The budget is shared across records. One column here plus columns
                           // 1..16 in the next record makes 17 columns, one more than sixteen.
                           w.Record(kHLINK, column);
                           w.Record(kHLINK, Hlink(0, 65535, 1, 16, 0x08, HlString(u"A1")));
                         })),
            "Invalid data. Error in hyperlink.");
}

TEST(Hyperlinks, EveryCutOrForeignMonikerFails) {
  const std::vector<Bytes> good = {
      UrlLink(0, 0, u"http://a/b"), FileLink(0, 0, "a.xls", u"c:\\a.xls"),
      Hlink(0, 0, 0, 0, 0x103, HlString(u"\\\\s\\a")),
      Hlink(0, 0, 0, 0, 0x1C, Cat({HlString(u"Ir"), HlString(u"Hoja2!A1")}))};
  // Each good record must load whole before its prefixes are tried. A failing prefix then cannot
  // be blamed on the record itself.
  for (const Bytes& record : good) {
    ASSERT_EQ(ErrorOf(Book(nullptr, [&](BiffWriter& w) { w.Record(kHLINK, record); })), "(loaded)");
    // Every prefix fails, from the empty record up to one byte short. A reader that stops early at
    // any field boundary would make one of these load.
    for (size_t cut = 0; cut < record.size(); ++cut) {
      const Bytes shorter(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(cut));
      EXPECT_EQ(ErrorOf(Book(nullptr, [&](BiffWriter& w) { w.Record(kHLINK, shorter); })),
                "Invalid data. Error in hyperlink.")
          << "cut at " << cut;
    }
  }
  // Flipping a byte inside the URL moniker's class id keeps the record length intact. Only the
  // class id check can reject this record.
  Bytes foreign = UrlLink(0, 0, u"http://a/b");
  foreign[32 + 4 + 6 * 2 + 2] ^= 0xFF;  // first byte of the moniker's class id
  EXPECT_EQ(ErrorOf(Book(nullptr, [&](BiffWriter& w) { w.Record(kHLINK, foreign); })),
            "Invalid data. Error in hyperlink.");
  // The string claims 0x7FFFFFFF characters but carries one. The count must be checked against the
  // bytes left, not trusted for an allocation or a read.
  Bytes huge = Hlink(0, 0, 0, 0, 0x08, Cat({U32(0x7FFFFFFF), Wide(u"x")}));
  EXPECT_EQ(ErrorOf(Book(nullptr, [&](BiffWriter& w) { w.Record(kHLINK, huge); })),
            "Invalid data. Error in hyperlink.");
}

// ---- link table and defined names ----

TEST(Names, PrintAreaTitlesAndUserRanges) {
  // Entry 0 of the EXTERNSHEET table maps to sheet 0 and entry 1 to sheet 1, both in the
  // workbook's own SUPBOOK. The names below reach their sheets through these indices.
  const Bytes file = Book(
      [](BiffWriter& w) {
        w.Record(kSUPBOOK, SelfSupbook());
        w.Record(kEXTERNSHEET, ExternSheet({{0, 0, 0}, {0, 1, 1}}));
        // Two 3-D areas on entry 0 become the two print area rectangles {0,5,0,3} and {10,12,0,1}
        // of the first sheet. Area3d is given as entry, first row, last row, first column, last
        // column.
        w.Record(kNAME,
                 Name(0x20, U8(0x06), Cat({Area3d(0, 0, 5, 0, 3), Area3d(0, 10, 12, 0, 1)})));
        // The print titles are a memory-function token of size 22 wrapping two areas joined by a
        // union. The areas are rows 0..1 over every column and columns 0..2 over every row, so the
        // second sheet gets title rows 0..1 and title columns 0..2.
        w.Record(kNAME, Name(0x20, U8(0x07),
                             Cat({U8(0x29), U16(22), Area3d(1, 0, 1, 0, 255),
                                  Area3d(1, 0, 65535, 0, 2), U8(0x10)})));
        // A user name on one cell: row 5, column 1 (with the relative bits set) becomes the
        // one-cell rectangle {5,5,1,1} on the first sheet.
        w.Record(kNAME, Name(0, Latin("Tasa"), Ref3d(0, 5, 1 | 0xC000)));
        w.Record(kNAME, Name(0, Latin("Lista"), Area3d(1, 1, 3, 0, 0)));
        // The hidden name is still stored in the link table, but it adds no range to a sheet, so
        // each sheet ends with exactly one range.
        w.Record(kNAME,
                 Name(0x01, Latin("Oculto"), Area3d(0, 0, 0, 0, 0)));  // hidden: not interpreted
        // An integer constant with no reference is stored, but has no sheet, as
        // names[5].SheetIndex == -1 checks.
        w.Record(kNAME, Name(0, Latin("Constante"), Cat({U8(0x1E), U16(7)})));  // no reference
      },
      nullptr);
  TXLSFile book;
  Open(book, file);
  const TSheet* s1 = book.Workbook().Sheets().GetSheet(0);
  const TSheet* s2 = book.Workbook().Sheets().GetSheet(1);
  EXPECT_EQ(s1->PageSetup.PrintArea, (std::vector<TRect>{{0, 5, 0, 3}, {10, 12, 0, 1}}));
  EXPECT_EQ(s2->PageSetup.PrintTitleFirstRow, 0);
  EXPECT_EQ(s2->PageSetup.PrintTitleLastRow, 1);
  EXPECT_EQ(s2->PageSetup.PrintTitleFirstCol, 0);
  EXPECT_EQ(s2->PageSetup.PrintTitleLastCol, 2);
  ASSERT_EQ(s1->Ranges().size(), 1u);
  EXPECT_EQ(s1->Ranges()[0].Name, "Tasa");
  EXPECT_FALSE(s1->Ranges()[0].Merged);
  EXPECT_EQ(s1->Ranges()[0].Rects, (std::vector<TRect>{{5, 5, 1, 1}}));
  ASSERT_EQ(s2->Ranges().size(), 1u);
  EXPECT_EQ(s2->Ranges()[0].Name, "Lista");
  const auto& names = book.Workbook().LinkTable().Local().Names;
  // All six NAME records are kept in order, including the hidden name and the constant, even
  // though only four of them change a sheet.
  ASSERT_EQ(names.size(), 6u);
  EXPECT_EQ(names[0].Name, "Print_Area");
  EXPECT_EQ(names[1].BuiltIn, TXLSBuiltInName::binPrintTitles);
  EXPECT_EQ(names[5].SheetIndex, -1);
  EXPECT_EQ(book.Workbook().LinkTable().Local().SheetNames,
            (std::vector<std::string>{"Hoja1", "Hoja2"}));
}

TEST(Names, ExternalBooksAndTheirNames) {
  TXLSLinkTable links;
  // Runs one link table reader on a raw payload, so the table is built without a workbook. Records
  // are applied in call order, and that order matters because an EXTERNNAME attaches to the
  // document read before it.
  auto feed = [](void (TXLSLinkTable::*read)(TEasyStream&), TXLSLinkTable& t, const Bytes& b) {
    TEasyStream d;
    d.Assign(b.data(), b.size());
    (t.*read)(d);
  };
  links.RegisterLocalSheet("Hoja1");
  // Document 0 is the workbook's own. The sheet registered just above becomes its only sheet name.
  feed(&TXLSLinkTable::ReadSUPBOOK, links, SelfSupbook());
  // A SUPBOOK of this form becomes document 1, which is marked as an add-in.
  feed(&TXLSLinkTable::ReadSUPBOOK, links, Cat({U16(1), U16(0x3A01)}));
  // Document 2 is external: two sheets, a six-character URL kept verbatim, then "Uno" stored as
  // 8-bit and "Dos" stored as UTF-16.
  feed(&TXLSLinkTable::ReadSUPBOOK, links,
       Cat({U16(2), U16(6), U8(0),
            Latin("\x01"
                  "b.xls"),
            U16(3), U8(0), Latin("Uno"), U16(3), U8(1), Wide(u"Dos")}));
  // The name is attached to document 2, the last one read. Its second field, 2, comes back as
  // SheetIndex 1.
  feed(&TXLSLinkTable::ReadEXTERNNAME, links,
       Cat({U16(0), U16(2), U16(0), U8(4), U8(0), Latin("Tope")}));
  feed(&TXLSLinkTable::ReadEXTERNSHEET, links, ExternSheet({}));
  // Only this table adds an item: book 2, sheets 0 to 1, which the decode below refers to as index
  // 0.
  feed(&TXLSLinkTable::ReadEXTERNSHEET, links, ExternSheet({{2, 0, 1}}));
  ASSERT_EQ(links.DocumentCount(), 3);
  EXPECT_TRUE(links.Document(0).Local);
  EXPECT_TRUE(links.Document(1).AddIn);
  EXPECT_EQ(links.Document(2).SheetNames, (std::vector<std::string>{"Uno", "Dos"}));
  ASSERT_EQ(links.Document(2).Names.size(), 1u);
  EXPECT_EQ(links.Document(2).Names[0].Name, "Tope");
  EXPECT_EQ(links.Document(2).Names[0].SheetIndex, 1);
  ASSERT_EQ(links.Items().size(), 1u);  // the empty EXTERNSHEET added nothing
  std::string text;
  TPtgParser parser(links, ',');
  // A 3-D reference to item 0 at row 0, column 0 (relative) is written as the quoted book and
  // sheet range followed by A1.
  ASSERT_TRUE(parser.Decode(Cat({U8(0x3A), U16(0), U16(0), U16(0xC000)}), 0, 0, 0,
                            TSharedFormulas(), text));
  EXPECT_EQ(text,
            "'[\x01"
            "b.xls]Uno:Dos'!A1");
  // Only external documents lose their sheet names. The local document keeps its one sheet, which
  // formula text still needs.
  links.DropExternalSheetNames();
  EXPECT_TRUE(links.Document(2).SheetNames.empty());
  EXPECT_EQ(links.Local().SheetNames.size(), 1u);
}

TEST(Names, DamagedLinkRecordsFail) {
  const std::string kLink = "Invalid data. Error in link table.";
  struct Case {
    const char* name;
    RecordsFn globals;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"externsheet shorter than its count",
       [](BiffWriter& w) {
         // The count says two entries but only one six-byte entry follows, so reading the second
         // would run past the record.
         w.Record(kEXTERNSHEET, Cat({U16(2), U16(0), U16(0), U16(0)}));
       },
       kLink},
      {"externsheet of one byte ignored", [](BiffWriter& w) { w.Record(kEXTERNSHEET, U8(5)); },
       "(loaded)"},
      {"externname before any document",
       [](BiffWriter& w) {
         w.Record(kEXTERNNAME, Cat({U16(0), U16(0), U16(0), U8(1), U8(0), Latin("x")}));
       },
       kLink},
      {"name with an entry past the table",
       [](BiffWriter& w) {
         w.Record(kSUPBOOK, SelfSupbook());
         w.Record(kEXTERNSHEET, ExternSheet({{0, 0, 0}}));
         // Entry 1 does not exist in a one-entry table, so the name's reference cannot be resolved
         // and the load fails.
         w.Record(kNAME, Name(0, Latin("Malo"), Ref3d(1, 0, 0)));
       },
       kLink},
      {"name cut inside its formula",
       [](BiffWriter& w) {
         w.Record(kSUPBOOK, SelfSupbook());
         w.Record(kEXTERNSHEET, ExternSheet({{0, 0, 0}}));
         Bytes n = Name(0, Latin("Corto"), Area3d(0, 0, 1, 0, 1));
         // Dropping the last three bytes cuts the area token short. Only this name's formula is
         // lost, and the workbook still loads.
         n.resize(n.size() - 3);
         w.Record(kNAME, n);
       },
       "(loaded)"},
  };
  // Each case is the globals of an otherwise empty two-sheet book. The error string is the only
  // thing compared.
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(Book(c.globals, nullptr)), c.error) << c.name;
}

// ---- data validation ----

Bytes Dv(uint32_t flags, const Bytes& f1, const Bytes& f2, std::initializer_list<TRect> ranges) {
  // Four titles and messages, the last of which is a lone zero character that reads back as an
  // empty ErrorMessage. Each formula has a size and a zero U16 before it, and the range list comes
  // last.
  Bytes b =
      Cat({U32(flags), UString("Titulo"), UString("Error"), UString("Elija"), UString("\0"s),
           U16(static_cast<uint16_t>(f1.size())), U16(0), f1, U16(static_cast<uint16_t>(f2.size())),
           U16(0), f2, U16(static_cast<uint16_t>(ranges.size()))});
  // Each range is written as first row, last row, first column, last column, matching how TRect is
  // compared in the test.
  for (const TRect& r : ranges)
    b = Cat({b, U16(static_cast<uint16_t>(r.FirstRow)), U16(static_cast<uint16_t>(r.LastRow)),
             U16(static_cast<uint16_t>(r.FirstCol)), U16(static_cast<uint16_t>(r.LastCol))});
  return b;
}

TEST(Validations, ListsNumbersAndUnknownConditions) {
  using namespace std::string_literals;
  // A string token with zero bytes between items reads back as the comma-separated list "a,b,c".
  const Bytes list = Cat({U8(0x17), U8(5), U8(0), Latin("a\0b\0c"s)});
  const Bytes one = Cat({U8(0x1E), U16(1)}), ten = Cat({U8(0x1E), U16(10)});
  // One array-constant token byte followed by seven zero bytes, which the decoder does not turn
  // into text.
  const Bytes array = Bytes{0x20, 0, 0, 0, 0, 0, 0, 0};
  const Bytes file = Book(nullptr, [&](BiffWriter& w) {
    w.Record(kDV, Dv(0x03 | 0x100 | 0x40000 | 0x80000, list, {}, {{1, 10, 2, 2}}));
    // The value shifted left by 20 reads back as Operator 6. This validation has two formulas and
    // two ranges, giving conditions "1" and "10".
    w.Record(kDV, Dv(0x01 | 0x10 | 0x200 | (6u << 20), one, ten, {{0, 0, 0, 0}, {3, 4, 5, 6}}));
    w.Record(kDV, Dv(0x07, array, {}, {{0, 0, 1, 1}}));
  });
  TXLSFile book;
  Open(book, file);
  const auto& v = book.Workbook().Sheets().GetSheet(0)->CellValidations;
  // The array-constant validation is still kept, with an empty Condition1, as long as unknown
  // formulas are not an error.
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].ValidationType, 3);
  EXPECT_EQ(v[0].Condition1, "a,b,c");
  EXPECT_TRUE(v[0].AllowBlank && v[0].ShowInput && v[0].ShowError && v[0].DropDown);
  EXPECT_EQ(v[0].InputTitle, "Titulo");
  EXPECT_EQ(v[0].ErrorTitle, "Error");
  EXPECT_EQ(v[0].InputMessage, "Elija");
  EXPECT_EQ(v[0].ErrorMessage, "");
  EXPECT_EQ(v[0].Ranges, (std::vector<TRect>{{1, 10, 2, 2}}));
  EXPECT_EQ(v[1].Operator, 6);
  EXPECT_EQ(v[1].ErrorStyle, 1);
  EXPECT_FALSE(v[1].DropDown);
  EXPECT_EQ(v[1].Condition1, "1");
  EXPECT_EQ(v[1].Condition2, "10");
  EXPECT_EQ(v[1].Ranges.size(), 2u);
  EXPECT_EQ(v[2].Condition1, "");  // an array constant is not decoded

  TXLSFile strict;
  // With the strict option on, the same array constant stops the whole load with the
  // unknown-formula message.
  strict.Options().RaiseErrorOnReadUnknownFormula = true;
  try {
    Open(strict, file);
    ADD_FAILURE() << "loaded";
  } catch (const EXLSError& e) {
    EXPECT_STREQ(e.what(), "Formula not recognized.");
  }
}

// ---- pictures and comments ----

const Bytes kPng = {0x89, 'P', 'N', 'G', 1, 2, 3};

// Sheet 1: a picture (columns 1..3, rows 2..6 with offsets) and a comment on C2; sheet 2: a
// picture pointing at the empty store entry.
Bytes PicturesAndComments(const RecordsFn& extra = nullptr) {
  // The picture bytes live once in the globals' drawing group. Sheets refer to them by store
  // entry: entry 1 holds kPng, and sheet 2's entry 2 is empty.
  return Book(
      [](BiffWriter& w) { w.Record(kMSODRAWINGGROUP, DrawingGroup(kPng)); },
      [&](BiffWriter& w) {
        Label(w, 1, 2, "con nota");
        // One container holds an empty first shape and the picture shape. The picture anchor runs
        // from column 1 (offset 512) and row 2 (offset 128) to column 3 and row 6, both with zero
        // offsets.
        w.Record(
            kMSODRAWING,
            Container(0xF002,
                      Cat({Container(
                          0xF003, Cat({Shape(0, {}),
                                       Shape(75, Cat({PictureProps(1),
                                                      Anchor(1, 512, 2, 128, 3, 0, 6, 0)}))}))})));
        w.Record(kOBJ, Obj(8, 1));
        // The comment's shape is anchored over columns 3..5 and rows 0..4. This is what gives the
        // note its size below.
        w.Record(kMSODRAWING, Shape(202, Anchor(3, 0, 0, 0, 5, 0, 4, 0)));
        // Object id 2 is what the NOTE record later names, tying the shape, text and note
        // together.
        w.Record(kOBJ, Obj(25, 2));
        w.Record(kMSODRAWING, Odraw(0, 0, 0xF00D, {}));
        w.Record(kTXO, Txo(4));
        // The first continuation is a flag byte and then the comment text in UTF-16, five
        // characters.
        w.Record(kCONTINUE, Cat({U8(1), Wide(u"\u00d1and\u00fa")}));
        // The second continuation holds formatting runs of position, font and a zero U32: fonts 1
        // at 0, 3 at 2, and 0 at 5, the end of the text.
        w.Record(kCONTINUE,
                 Cat({U16(0), U16(1), U32(0), U16(2), U16(3), U32(0), U16(5), U16(0), U32(0)}));
        // The note places the comment at row 1, column 2, names object 2 and gives the author.
        w.Record(kNOTE, Note(1, 2, 2, "Corpus"));
        if (extra) extra(w);
      },
      [](BiffWriter& w) {
        // The second sheet's picture points at the empty store entry, so no image is created
        // there.
        w.Record(kMSODRAWING, Shape(75, Cat({PictureProps(2), Anchor(0, 0, 0, 0, 1, 0, 1, 0)})));
        w.Record(kOBJ, Obj(8, 1));
      });
}

TEST(Drawings, PicturesAndCommentsReachTheirSheets) {
  TXLSFile book;
  Open(book, PicturesAndComments());
  const TSheet* s1 = book.Workbook().Sheets().GetSheet(0);
  ASSERT_EQ(s1->Images.size(), 1u);
  const TXLSImage& image = s1->Images[0];
  EXPECT_EQ(image.Col, 1);
  EXPECT_EQ(image.Row, 2);
  // The picture's anchor offsets 512 and 128 come out as 32 and 8 pixels. The size is measured
  // from those offsets to the far corner: 2 columns * 64 - 32 = 96 wide, and 4 rows * 17 - 8 = 60
  // high.
  EXPECT_EQ(image.OffsetX, 32);  // half of a 64-pixel column
  EXPECT_EQ(image.OffsetY, 8);   // half of a 17-pixel row
  EXPECT_EQ(image.Width, 64 * 2 - 32);
  EXPECT_EQ(image.Height, 17 * 4 - 8);
  EXPECT_EQ(image.PictureType, 0xF01E);
  EXPECT_EQ(image.Data, kPng);
  ASSERT_EQ(s1->CellComments.size(), 1u);
  const TCellComment& note = s1->CellComments[0];
  EXPECT_EQ(note.Row, 1);
  EXPECT_EQ(note.Col, 2);
  EXPECT_EQ(note.Text,
            "\xC3\x91"
            "and\xC3\xBA");
  EXPECT_EQ(note.Author, "Corpus");
  // The comment size comes from its anchor: columns 3..5 are 2 * 64 = 128 wide, and rows 0..4 are
  // 4 * 17 = 68 high.
  EXPECT_EQ(note.Width, 128);
  EXPECT_EQ(note.Height, 68);
  // Each run is written as start,length,font. The run at 0 ends where the run at 2 starts, and the
  // run at 2 lasts until the closing entry at 5.
  EXPECT_EQ(note.RichFormat, "0,2,1;2,3,3;");
  EXPECT_TRUE(book.Workbook().Sheets().GetSheet(1)->Images.empty());  // its picture is empty

  TXLSFile plain;
  // With drawings off, neither pictures nor comments are read. The label in the comment's cell
  // still loads.
  plain.Options().ReadDrawings = false;
  Open(plain, PicturesAndComments());
  EXPECT_TRUE(plain.Workbook().Sheets().GetSheet(0)->Images.empty());
  EXPECT_TRUE(plain.Workbook().Sheets().GetSheet(0)->CellComments.empty());
  EXPECT_EQ(Text(plain.Workbook().Sheets().GetSheet(0)->Cells().FindCell(1, 2)), "con nota");
}

TEST(Drawings, DamagedDrawingDataCostsOnlyThePicturesAndComments) {
  struct Case {
    const char* name;
    RecordsFn extra;
  };
  // Each case appends damaged drawing data after the good pictures and comments, so the good ones
  // must be discarded along with it.
  const std::vector<Case> cases = {
      {"anchor of 17 bytes",
       [](BiffWriter& w) { w.Record(kMSODRAWING, Odraw(0, 0, 0xF010, Bytes(17, 0))); }},
      {"record longer than the data",
       [](BiffWriter& w) { w.Record(kMSODRAWING, Odraw(0, 0, 0xF00B, Bytes(6, 0), 7)); }},
      {"object without its common part",
       [](BiffWriter& w) {
         // An OBJ holding one sub-record, with no common part ahead of it.
         w.Record(kOBJ, Cat({U16(0x15), U16(2), U16(8)}));
       }},
      {"note naming no comment", [](BiffWriter& w) { w.Record(kNOTE, Note(0, 0, 9, "x")); }},
      {"note of 9 bytes", [](BiffWriter& w) { w.Record(kNOTE, Bytes(9, 0)); }},
      {"comment text without a comment shape",
       [](BiffWriter& w) {
         w.Record(kMSODRAWING, Shape(1, {}));
         w.Record(kTXO, Txo(1));
         w.Record(kCONTINUE, Cat({U8(0), Latin("x")}));
       }},
  };
  // For every case, the images and comments of both sheets are empty but the cell text survives.
  // Damaged drawing data therefore costs nothing but drawings.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TXLSFile book;
    Open(book, PicturesAndComments(c.extra));
    for (int s = 0; s < 2; ++s) {
      EXPECT_TRUE(book.Workbook().Sheets().GetSheet(s)->Images.empty());
      EXPECT_TRUE(book.Workbook().Sheets().GetSheet(s)->CellComments.empty());
    }
    EXPECT_EQ(Text(book.Workbook().Sheets().GetSheet(0)->Cells().FindCell(1, 2)), "con nota");
  }
  // A text box or a rectangle with text is no comment: its text is read past.
  EXPECT_EQ(ErrorOf(PicturesAndComments([](BiffWriter& w) {
              // Object kind 2 gets its own text and an extra continuation. These are skipped, and
              // the load succeeds.
              w.Record(kMSODRAWING, Shape(1, Anchor(0, 0, 0, 0, 1, 0, 1, 0)));
              w.Record(kOBJ, Obj(2, 7));
              w.Record(kMSODRAWING, Odraw(0, 0, 0xF00D, {}));
              w.Record(kTXO, Txo(1));
              w.Record(kCONTINUE, Cat({U8(0), Latin("x")}));
              w.Record(kCONTINUE, Bytes(16, 0));
            })),
            "(loaded)");
  // An anchor before any shape; the cells after it still load.
  const Bytes early = Book(nullptr, [](BiffWriter& w) {
    // A lone anchor comes before any shape. The reader must move past it so the label after it is
    // still read.
    w.Record(kMSODRAWING, Anchor(0, 0, 0, 0, 1, 0, 1, 0));
    Label(w, 0, 0, "despues");
  });
  TXLSFile book;
  Open(book, early);
  EXPECT_EQ(Text(book.Workbook().Sheets().GetSheet(0)->Cells().FindCell(0, 0)), "despues");
}

// ---- formula text ----

TEST(FormulaText, TokensBecomeText) {
  // The parser resolves 3-D references and names through this table. The block below fills it in
  // record order: the own-book SUPBOOK, one entry on sheet 1 ("Mi hoja"), and the name "Tasa".
  TXLSLinkTable links;
  links.RegisterLocalSheet("Hoja1");
  links.RegisterLocalSheet("Mi hoja");
  {
    const Bytes sup = SelfSupbook(), ext = ExternSheet({{0, 1, 1}});
    TEasyStream d;
    d.Assign(sup.data(), sup.size());
    links.ReadSUPBOOK(d);
    d.Assign(ext.data(), ext.size());
    links.ReadEXTERNSHEET(d);
    const Bytes name = Name(0, Latin("Tasa"), Ref3d(0, 0, 0));
    d.Assign(name.data(), name.size());
    links.ReadNAME(d);
  }
  // Each reference token carries a row and a column whose high bits mark the reference as
  // relative.
  const Bytes a1 = Cat({U8(0x24), U16(0), U16(0xC000)});                         // A1
  const Bytes b2abs = Cat({U8(0x44), U16(1), U16(1)});                           // $B$2
  const Bytes area = Cat({U8(0x25), U16(0), U16(9), U16(0xC000), U16(0xC002)});  // A1:C10
  Bytes num = U8(0x1F);
  PutF64(num, 2.5);
  struct Case {
    const char* name;
    Bytes tokens;
    std::string text;  // empty: not decodable
  };
  // The cases also pin down the rules: name indices start at 1, so "name 0" fails. A formula that
  // leaves two results on the stack fails. A 3-D index past the one-entry table fails. Missing
  // arguments print as empty slots. Memory and jump tokens are read past without adding text.
  const std::vector<Case> cases = {
      {"sum of an area", Cat({area, U8(0x19), U8(0x10), U16(0)}), "SUM(A1:C10)"},
      {"operators and parentheses", Cat({a1, b2abs, U8(0x03), U8(0x15), num, U8(0x05)}),
       "(A1+$B$2)*2.5"},
      {"unary minus and percent", Cat({a1, U8(0x13), U8(0x1E), U16(5), U8(0x14), U8(0x0C)}),
       "-A1>=5%"},
      {"string with a quote", Cat({U8(0x17), U8(3), U8(0), Latin("a\"b")}), "\"a\"\"b\""},
      {"fixed function", Cat({num, U8(0x1E), U16(0), U8(0x41), U16(27)}), "ROUND(2.5,0)"},
      {"variable function",
       Cat({a1, U8(0x1D), U8(1), U8(0x17), U8(1), U8(0), Latin("x"), U8(0x42), U8(3), U16(1)}),
       "IF(A1,TRUE,\"x\")"},
      {"3-D reference quoted", Cat({U8(0x3A), U16(0), U16(4), U16(0xC001)}), "'Mi hoja'!B5"},
      {"name", Cat({U8(0x23), U16(1), U16(0)}), "Tasa"},
      {"error constant", Cat({U8(0x1C), U8(0x07)}), "#DIV/0!"},
      {"unknown function", Cat({U8(0x21), U16(9999)}), ""},
      {"array constant", Bytes{0x20, 0, 0, 0, 0, 0, 0, 0}, ""},
      {"operator without operands", Bytes{0x03}, ""},
      {"cut token", Cat({U8(0x24), U16(0)}), ""},
      {"3-D past the table", Cat({U8(0x3A), U16(4), U16(0), U16(0)}), ""},
      {"two results", Cat({a1, a1}), ""},
      {"union takes the list separator", Cat({a1, b2abs, U8(0x10)}), "A1,$B$2"},
      {"unary plus", Cat({a1, U8(0x12)}), "+A1"},
      {"missing arguments", Cat({a1, U8(0x16), U8(0x16), U8(0x42), U8(3), U16(1)}), "IF(A1,,)"},
      {"wide string", Cat({U8(0x17), U8(2), U8(1), Wide(u"ñé")}), "\"ñé\""},
      {"jump table skipped", Cat({a1, U8(0x19), U8(0x04), U16(1), U16(0), U16(0)}), "A1"},
      {"false", Cat({U8(0x1D), U8(0)}), "FALSE"},
      {"memory tokens skipped", Cat({U8(0x26), U32(0), U16(3), a1, U8(0x29), U16(0), U8(0x12)}),
       "+A1"},
      {"reference errors", Cat({U8(0x2A), U32(0), U8(0x4B), U32(0), U32(0), U8(0x03)}),
       "#REF!+#REF!"},
      {"3-D area", Cat({U8(0x3B), U16(0), U16(0), U16(1), U16(0xC000), U16(0xC001)}),
       "'Mi hoja'!A1:B2"},
      {"3-D reference errors",
       Cat({U8(0x3C), U16(0), U32(0), U8(0x7D), U16(0), U32(0), U32(0), U8(0x08)}),
       "'Mi hoja'!#REF!&'Mi hoja'!#REF!"},
      {"area of the value class", Cat({U8(0x45), U16(0), U16(1), U16(0xC000), U16(0xC000)}),
       "A1:A2"},
      {"macro command", Cat({U8(0x22), U8(0), U16(0x8001)}), ""},
      {"name 0", Cat({U8(0x23), U16(0), U16(0)}), ""},
      {"string cut", Cat({U8(0x17), U8(3), U8(0), Latin("ab")}), ""},
      {"jump table cut", Cat({a1, U8(0x19), U8(0x04), U16(2), U16(0)}), ""},
      {"shared formula outside a cell's own", Cat({U8(0x01), U16(0), U16(0)}), ""},
  };
  // The comma passed here is the list separator that the union operator prints between its
  // operands.
  TPtgParser parser(links, ',');
  for (const Case& c : cases) {
    std::string text;
    // An empty expected text means the decode must report failure. A non-empty one means it must
    // succeed with exactly that text.
    const bool ok = parser.Decode(c.tokens, 0, 0, 0, TSharedFormulas(), text);
    EXPECT_EQ(ok, !c.text.empty()) << c.name;
    if (ok) {
      EXPECT_EQ(text, c.text) << c.name;
    }
  }
}

TEST(FormulaText, ATokenWhoseOperandIsCutFails) {
  TXLSLinkTable links;
  links.RegisterLocalSheet("Hoja1");
  struct Case {
    uint8_t token;
    size_t operandBytes;
  } cases[] = {{0x01, 4},  {0x17, 2}, {0x19, 3}, {0x1C, 1}, {0x1D, 1}, {0x1E, 2},  {0x1F, 8},
               {0x21, 2},  {0x22, 3}, {0x23, 4}, {0x24, 4}, {0x25, 8}, {0x26, 6},  {0x29, 2},
               {0x2A, 4},  {0x2B, 8}, {0x2C, 4}, {0x2D, 8}, {0x3A, 6}, {0x3B, 10}, {0x3C, 6},
               {0x3D, 10}, {0x44, 4}, {0x65, 8}, {0x62, 3}, {0x7B, 10}};
  TPtgParser parser(links, ',');
  for (const Case& c : cases) {
    // Each token is followed by fewer zero bytes than its operands need, from none up to one
    // short. Every such cut must fail.
    for (size_t cut = 0; cut < c.operandBytes; ++cut) {
      Bytes tokens = U8(c.token);
      tokens.resize(1 + cut, 0);
      std::string text = "untouched";
      EXPECT_FALSE(parser.Decode(tokens, 0, 0, 0, TSharedFormulas(), text))
          << std::hex << int(c.token) << " with " << cut << " bytes";
      // A failed decode must leave the output string as it was, not half-written.
      EXPECT_EQ(text, "untouched");
    }
  }
}

TEST(FormulaText, SharedFormulasFollowTheirCell) {
  const Bytes tokens = Cat(
      {U8(0x2C), U16(0xFFFF), U16(0xC000 | 0x00FF), U8(0x1E), U16(1), U8(0x03)});  // R[-1]C[-1]+1
  // A FORMULA payload: row, column, and zeroed fields up to the token length and tokens.
  auto formula = [](uint16_t row, uint16_t col, const Bytes& t) {
    return Cat({U16(row), U16(col), U16(0), U32(0), U32(0), U16(0), U32(0),
                U16(static_cast<uint16_t>(t.size())), t});
  };
  const Bytes file = Book(nullptr, [&](BiffWriter& w) {
    // The cell's single token points at row 1, column 1, where the shared formula defined in the
    // next record starts.
    w.Record(kFORMULA, formula(1, 1, Cat({U8(0x01), U16(1), U16(1)})));
    // The shared formula covers rows 1..3 of column 1, and its tokens are relative to each cell.
    // At (1,1), R[-1]C[-1] is row 0, column 0, which is A1. At (3,1) it is row 2, column 0, which
    // is A3.
    w.Record(0x04BC, Cat({U16(1), U16(3), U8(1), U8(1), U8(0), U8(3),
                          U16(static_cast<uint16_t>(tokens.size())), tokens}));
    w.Record(kFORMULA, formula(3, 1, Cat({U8(0x01), U16(1), U16(1)})));
    // No shared formula starts at (9,9), so the cell gets an empty formula, and in strict mode the
    // load throws.
    w.Record(kFORMULA, formula(4, 1, Cat({U8(0x01), U16(9), U16(9)})));  // no such shared formula
  });
  TXLSFile book;
  Open(book, file);
  const TCells& cells = book.Workbook().Sheets().GetSheet(0)->Cells();
  EXPECT_EQ(cells.FindCell(1, 1)->Formula(), "A1+1");
  EXPECT_EQ(cells.FindCell(3, 1)->Formula(), "A3+1");
  EXPECT_EQ(cells.FindCell(4, 1)->Formula(), "");
  TXLSFile strict;
  strict.Options().RaiseErrorOnReadUnknownFormula = true;
  EXPECT_THROW(Open(strict, file), EXLSError);
}

// ---- the LibreOffice fixture ----

TEST(Fixture, HyperlinksNamesAndCommentsOfARealWorkbook) {
  // Both passes read the same file. Hyperlinks, print area and names must not depend on drawings,
  // and only comments go away when drawings are off.
  for (const bool drawings : {true, false}) {
    TXLSFile book;
    book.Options().ReadDrawings = drawings;
    book.OpenFile(std::string(VELMORA_FIXTURES) + "/xls/features-libreoffice.xls");
    const TSheet* s1 = book.Workbook().Sheets().GetSheet(0);
    const TSheet* s2 = book.Workbook().Sheets().GetSheet(1);
    const TCells& cells = s1->Cells();
    EXPECT_EQ(cells.FindCell(2, 0)->Hyperlink(), "https://www.example.com/ruta?x=1&y=\xC3\xB1");
    EXPECT_EQ(cells.FindCell(2, 0)->HyperlinkType(), TCellHyperlinkType::hltURL);
    EXPECT_EQ(Text(cells.FindCell(2, 0)), "Sitio ejemplo");
    EXPECT_EQ(cells.FindCell(2, 1)->Hyperlink(), "mailto:info@example.com");
    EXPECT_EQ(cells.FindCell(2, 2)->Hyperlink(), "Hoja2!A1");
    EXPECT_EQ(cells.FindCell(2, 2)->HyperlinkType(), TCellHyperlinkType::hltCurrentWorkbook);
    EXPECT_EQ(s1->PageSetup.PrintArea, (std::vector<TRect>{{0, 5, 0, 3}}));
    std::vector<std::string> ranges;
    for (const auto* s : {s1, s2})
      for (const TRange& r : s->Ranges())
        if (!r.Merged) ranges.push_back(r.Name);
    // The merged ranges are filtered out so that only user names are compared, in sheet order.
    EXPECT_EQ(ranges, (std::vector<std::string>{"RangoDatos", "Tasa", "Lista"}));
    EXPECT_EQ(s2->Ranges().back().Rects, (std::vector<TRect>{{1, 3, 0, 0}}));
    // With drawings off, the comment checks stop here and the next pass runs.
    if (!drawings) {
      EXPECT_TRUE(s1->CellComments.empty());
      continue;
    }
    ASSERT_EQ(s1->CellComments.size(), 2u);
    EXPECT_EQ(s1->CellComments[0].Row, 5);
    EXPECT_EQ(s1->CellComments[0].Col, 1);
    EXPECT_EQ(s1->CellComments[0].Text,
              "Al\xC3\xAD"
              "cuota IVA");
    EXPECT_EQ(s1->CellComments[1].Row, 2);
    EXPECT_EQ(s1->CellComments[1].Col, 3);
    EXPECT_EQ(s1->CellComments[1].Author, "Corpus");
    EXPECT_EQ(s1->CellComments[1].Text,
              "Comentario con acentos: se\xC3\xB1"
              "al, \xC3\x91"
              "and\xC3\xBA \xE2\x82\xAC \xE2\x80\x93 ok");
    // The file has comments but no pictures, so no image may appear from its drawing records.
    EXPECT_TRUE(s1->Images.empty());
  }
}

TEST(Fixture, FormulasOfARealWorkbookBecomeText) {
  TXLSFile book;
  book.OpenFile(std::string(VELMORA_FIXTURES) + "/xls/basics-libreoffice.xls");
  const TCells& cells = book.Workbook().Sheets().GetSheet(0)->Cells();
  const std::vector<std::tuple<int, int, std::string>> expected = {
      {1, 6, "B2*C2"},      {1, 7, "A2&\"x\""}, {2, 6, "1/0"},
      {3, 6, "SUM(B2:B4)"}, {4, 6, "B3>1"},     {5, 6, "IF(B2>100,\"grande\",\"\")"},
  };
  // Each row and column pair is a formula cell of the fixture, compared with its decoded text.
  for (const auto& [row, col, text] : expected)
    EXPECT_EQ(cells.FindCell(row, col)->Formula(), text);
  TXLSFile strict;
  strict.Options().RaiseErrorOnReadUnknownFormula = true;
  // Every formula in this file decodes, so even the strict option loads it without throwing.
  EXPECT_NO_THROW(strict.OpenFile(std::string(VELMORA_FIXTURES) + "/xls/basics-libreoffice.xls"));
}

}  // namespace
