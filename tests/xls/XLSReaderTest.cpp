// Loading workbooks built here record by record: shared strings cut by CONTINUE records at
// every awkward place, the cell records, the date conversion, substreams, and the failures
// that end a load.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>

#include "core/TextUtils.h"
#include "support/XlsTestWriter.h"
#include "xls/XLSReader.h"

using namespace velmora::xls;
using namespace velmora::testing;

namespace {

using RecordsFn = std::function<void(BiffWriter&)>;

// Globals (with `globals` before the sheet list), one sheet "Hoja1" holding `sheet`.
Bytes Book(const RecordsFn& globals, const RecordsFn& sheet) {
  // The first BOF opens the globals substream and the second opens the sheet, each closed by its
  // own EOF. The records are then passed to BuildWorkbookFile to make a loadable file.
  BiffWriter w;
  w.Bof(0x0005);
  // Either callback may be empty, which gives a book with no extra globals or a sheet with no
  // cells.
  if (globals) globals(w);
  w.BoundSheet("Hoja1");
  w.Eof();
  w.Bof(0x0010);
  if (sheet) sheet(w);
  w.Eof();
  return BuildWorkbookFile(w);
}

void Open(TXLSFile& file, const Bytes& bytes, const std::string& password = "") {
  // Loads from memory through the protected entry point, so an empty password is the plain case
  // and tests can also pass a real one.
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  file.OpenProtectedStream(&in, password);
}

std::string Text(const TCell* cell) {
  const TCellValue& v = cell->Value();
  // 8-bit text is returned as its raw bytes, not converted, so expectations for it are byte
  // strings. Wide text is converted to UTF-8.
  if (v.Kind() == TVarType::varString) return std::string(v.AsBytes());
  return velmora::Utf16ToUtf8(v.AsWide());
}

const TCell* CellOf(TXLSFile& file, int row, int col, int sheet = 0) {
  return file.Workbook().Sheets().GetSheet(sheet)->Cells().FindCell(row, col);
}

// Answers the message of a failed load, or "(loaded)" when Open returns, so tables can compare
// both outcomes as strings.
std::string ErrorOf(const Bytes& bytes, const std::string& password = "") {
  TXLSFile file;
  try {
    Open(file, bytes, password);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(loaded)";
}

// A sheet showing SST entries 0..n-1 in column 0.
RecordsFn ShowStrings(int n) {
  // Entry i goes to row i, column 0, so each test reads entry i back from cell (i, 0).
  return [n](BiffWriter& w) {
    for (int i = 0; i < n; ++i)
      w.LabelSst(static_cast<uint16_t>(i), 0, 0, static_cast<uint32_t>(i));
  };
}

// ---- shared strings across CONTINUE records ----

struct SstCase {
  const char* name;
  std::vector<Bytes> records;         // SST data, then each CONTINUE's data
  std::vector<std::string> expected;  // UTF-8 texts of the entries
  // Whether each entry must come out as wide text. In the cases below, a string with any 16-bit
  // part comes out wide.
  std::vector<bool> wide;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const SstCase& c, std::ostream* os) { *os << c.name; }

class SstContinue : public ::testing::TestWithParam<SstCase> {};

TEST_P(SstContinue, StringsComeOutWhole) {
  const SstCase& c = GetParam();
  const Bytes file = Book(
      [&](BiffWriter& w) {
        // The first record is the SST and every later part is a CONTINUE, so each case decides
        // exactly where the cuts fall.
        for (size_t i = 0; i < c.records.size(); ++i)
          w.Record(i == 0 ? kSST : kCONTINUE, c.records[i]);
      },
      ShowStrings(static_cast<int>(c.expected.size())));
  TXLSFile book;
  Open(book, file);
  for (size_t i = 0; i < c.expected.size(); ++i) {
    const TCell* cell = CellOf(book, static_cast<int>(i), 0);
    ASSERT_NE(cell, nullptr) << i;
    EXPECT_EQ(Text(cell), c.expected[i]) << i;
    EXPECT_EQ(cell->Value().IsWideText(), c.wide[i]) << i;
  }
}

// Declares 9 strings in total and 9 unique ones. Only the strings actually present are read, as
// the last case, which declares 1000, shows.
const Bytes kCounts = Cat({U32(9), U32(9)});

// Each SST string is a 16-bit character count, then a flag byte (bit 0 for 16-bit characters, 0x08
// adding a rich-run count, 0x04 an extended-block size), then the characters. A CONTINUE that
// resumes characters starts with a new flag byte. In the first case, 3 of 8 declared characters
// are 8-bit in the SST and the other 5 arrive 16-bit, so the whole string is wide.
INSTANTIATE_TEST_SUITE_P(
    Cases, SstContinue,
    ::testing::Values(
        SstCase{
            "split inside 8-bit characters, continued 16-bit",
            {Cat({kCounts, U16(8), U8(0), Latin("ABC")}), Cat({U8(1), Wide(u"DEF\u00F1\u20AC")})},
            {"ABCDEF\xC3\xB1\xE2\x82\xAC"},
            {true}},
        SstCase{"split inside 16-bit characters, continued 8-bit",
                {
                    Cat({kCounts, U16(5), U8(1), Wide(u"\u20AC\u00F1")}),
                    Cat({U8(0), Latin("xyz")}),
                },
                {"\xE2\x82\xAC\xC3\xB1xyz"},
                {true}},
        SstCase{"16-bit part meets a single leftover byte",
                {
                    Cat({kCounts, U16(3), U8(1), Wide(u"ab"), U8(0x63)}),
                    Cat({U8(1), Wide(u"c")}),
                },
                {"abc"},
                {true}},
        SstCase{"split between the header and the characters",
                {Cat({kCounts, Cat({U16(2), U8(0), Latin("ok")}), U16(5), U8(0)}),
                 Cat({U8(0), Latin("Hello"), U16(2), U8(0), Latin("go")})},
                {"ok", "Hello", "go"},
                {false, false, false}},
        SstCase{"split between the count and the flags",
                {Cat({kCounts, U16(4)}), Cat({U8(0), Latin("Pe\xF1"
                                                           "a")})},
                {"Pe\xF1"
                 "a"},  // 8-bit text stays raw bytes
                {false}},
        SstCase{"rich-text runs crossing the boundary",
                {Cat({kCounts, U16(4), U8(0x08), U16(2), Latin("Bold"), U16(0), U16(5)}),
                 Cat({U16(2), U16(6), U16(2), U8(0), Latin("nx")})},
                {"Bold", "nx"},
                {false, false}},
        SstCase{"extended block crossing the boundary",
                {Cat({kCounts, U16(3), U8(0x04), U32(10), Latin("abc"), Bytes(6, 0xEE)}),
                 Cat({Bytes(4, 0xEE), U16(3), U8(0), Latin("def")})},
                {"abc", "def"},
                {false, false}},
        SstCase{"rich and extended together",
                {Cat({kCounts, U16(2), U8(0x0D), U16(1), U32(2), Wide(u"\u00F1A"), U16(0), U16(7),
                      Bytes(2, 0)}),
                 Cat({U16(1), U8(0), Latin("z")})},
                {"\xC3\xB1"
                 "A",
                 "z"},
                {true, false}},
        SstCase{"declared count larger than the strings present",
                {Cat({U32(1000), U32(1000), U16(1), U8(0), Latin("a"), U16(1), U8(0), Latin("b")})},
                {"a", "b"},
                {false, false}}),
    [](const ::testing::TestParamInfo<SstCase>& info) {
      // Turns the case name into a name gtest accepts by replacing every non-alphanumeric
      // character with an underscore.
      std::string n;
      for (const char* p = info.param.name; *p; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return n;
    });

TEST(SstContinue, RichRunsBecomeTheCellsRichFormat) {
  const Bytes file = Book(
      [](BiffWriter& w) {
        // The string carries two rich runs (flag 0x08, count 2). The first run's four bytes fit in
        // the SST and the second run is in the CONTINUE.
        w.Record(kSST, Cat({kCounts, U16(4), U8(0x08), U16(2), Latin("Bold"), U16(0), U16(5)}));
        w.Record(kCONTINUE, Cat({U16(2), U16(6)}));
      },
      ShowStrings(1));
  TXLSFile book;
  Open(book, file);
  // Run 1: characters 0-1 in font 4 (file font 5); run 2: characters 2-3 in font 5 (file 6).
  EXPECT_EQ(CellOf(book, 0, 0)->RichFormat(), "0,2,4;2,2,5;");
}

TEST(SstContinue, TableOfExactly8224BytesNeedsNoContinue) {
  std::vector<std::u16string> strings;
  for (int i = 0; i < 8; ++i)
    strings.push_back(std::u16string(1024, static_cast<char16_t>(u'a' + i)));
  BiffWriter probe;
  WriteSst(probe, strings);
  // Eight strings of 1024 8-bit characters take 3 header bytes each, so the data is 8 + 8 × 1027 =
  // 8224 bytes, plus the 4-byte record header.
  ASSERT_EQ(probe.Data().size(), 4u + 8224u);  // one record, full to the limit

  const Bytes file = Book([&](BiffWriter& w) { WriteSst(w, strings); }, ShowStrings(8));
  TXLSFile book;
  Open(book, file);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(Text(CellOf(book, i, 0)), std::string(1024, static_cast<char>('a' + i)));
}

TEST(SstContinue, ManyStringsSplitByTheWriterComeBackWhole) {
  std::vector<std::u16string> strings;
  // The fixed seed keeps the 300 strings, and so the places where the writer cuts them, the same
  // on every run. Every third string is 16-bit.
  std::mt19937 rng(7);
  for (int i = 0; i < 300; ++i) {
    std::u16string s;
    const int len = 1 + static_cast<int>(rng() % 700);
    const bool wide = i % 3 == 0;
    for (int k = 0; k < len; ++k)
      s.push_back(static_cast<char16_t>(wide ? 0x400 + rng() % 200 : 'a' + rng() % 26));
    strings.push_back(s);
  }
  const Bytes file = Book([&](BiffWriter& w) { WriteSst(w, strings); }, ShowStrings(300));
  TXLSFile book;
  Open(book, file);
  for (int i = 0; i < 300; ++i) {
    const TCell* cell = CellOf(book, i, 0);
    ASSERT_NE(cell, nullptr);
    // Wide entries are compared as they are. 8-bit entries, all lower-case ASCII here, pass
    // through UTF-8 to UTF-16 unchanged.
    const std::u16string got = cell->Value().IsWideText()
                                   ? std::u16string(cell->Value().AsWide())
                                   : velmora::Utf8ToUtf16(std::string(cell->Value().AsBytes()));
    EXPECT_EQ(got, strings[static_cast<size_t>(i)]) << i;
  }
}

TEST(SstContinue, IndexBeyondTheTableFails) {
  const Bytes file = Book(
      [](BiffWriter& w) {
        // The table holds one string, but the cell asks for entry 5, which ends the load with a
        // list-index error naming 5.
        w.Record(kSST, Cat({U32(10), U32(10), U16(1), U8(0), Latin("a")}));
      },
      [](BiffWriter& w) { w.LabelSst(0, 0, 0, 5); });
  EXPECT_EQ(ErrorOf(file), "List index out of bounds (5)");
}

// ---- cells, formats and dates ----

struct DateCase {
  const char* name;
  uint16_t ifmt;
  const char* format;  // a FORMAT record for ifmt when not null
  double stored;
  TVarType kind;
  double value;
};

void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }

class DateConversion : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateConversion, FollowsTheFormatKind) {
  const DateCase& c = GetParam();
  const Bytes file = Book(
      [&](BiffWriter& w) {
        // The cell names XF 1, so its kind follows the format index of the second XF record.
        if (c.format) w.Format(c.ifmt, c.format);
        w.Xf(0, 0, true);
        w.Xf(c.ifmt);
      },
      [&](BiffWriter& w) { w.Number(0, 0, 1, c.stored); });
  TXLSFile book;
  Open(book, file);
  const TCell* cell = CellOf(book, 0, 0);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->Value().Kind(), c.kind);
  EXPECT_DOUBLE_EQ(cell->Value().AsDouble(), c.value);
  EXPECT_EQ(cell->XFTableIndex(), 1);
}

// Serials up to 60 read one day later (1 gives 2, 60 gives 61), while 61 stays 61. Built-in 14
// stays a date even when a FORMAT record gives it "0.00", and the text format 49 keeps a double.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateConversion,
    ::testing::Values(
        DateCase{"builtin14", 14, nullptr, 45292, TVarType::varDate, 45292},
        DateCase{"builtin15", 15, nullptr, 45366.5, TVarType::varDate, 45366.5},
        DateCase{"custom_ddmmyyyy", 164, "dd/mm/yyyy", 45292, TVarType::varDate, 45292},
        DateCase{"serial60", 14, nullptr, 60, TVarType::varDate, 61},
        DateCase{"serial1", 14, nullptr, 1, TVarType::varDate, 2},
        DateCase{"serial61", 14, nullptr, 61, TVarType::varDate, 61},
        DateCase{"builtin14_replaced_still_date", 14, "0.00", 45292, TVarType::varDate, 45292},
        DateCase{"two_decimals", 2, nullptr, 45292, TVarType::varDouble, 45292},
        DateCase{"custom_decimals", 165, "#,##0.00", 12.5, TVarType::varDouble, 12.5},
        DateCase{"colour_tag_general_is_date", 166, "[Red]General", 100, TVarType::varDate, 100},
        DateCase{"literal_only_is_date", 167, "\"x\"", 100, TVarType::varDate, 100},
        DateCase{"locale_tag_date", 168, "[$-409]d-mmm-yy", 45292, TVarType::varDate, 45292},
        DateCase{"text_format", 49, nullptr, 7, TVarType::varDouble, 7}),
    [](const ::testing::TestParamInfo<DateCase>& info) { return std::string(info.param.name); });

TEST(CellRecords, EveryValueKindLoads) {
  const Bytes file = Book(nullptr, [](BiffWriter& w) {
    // RK values: with bit 1 set, the upper 30 bits are an integer, so (1234 << 2) | 2 is 1234;
    // with bit 0 also set, the value is divided by 100, giving 12.34. 0x3FF00000 has neither bit
    // and is the top half of the double 1.0.
    w.Record(kRK, Cat({U16(0), U16(0), U16(0), U32((1234u << 2) | 2)}));  // integer
    w.Record(kRK, Cat({U16(0), U16(1), U16(0), U32((1234u << 2) | 3)}));  // integer / 100
    w.Record(kRK, Cat({U16(0), U16(2), U16(0), U32(0x3FF00000u)}));       // 1.0 as a double
    // Shifting -5 keeps its sign in the upper bits, so the integer reads back as -5.
    w.Record(kRK, Cat({U16(0), U16(3), U16(0), U32(static_cast<uint32_t>(-5 << 2) | 2)}));
    // MULRK layout: row 1, first column 2, one XF and RK pair for each of columns 2 and 3, then
    // the last column, 3.
    w.Record(kMULRK,
             Cat({U16(1), U16(2), U16(0), U32((7u << 2) | 2), U16(0), U32((8u << 2) | 2), U16(3)}));
    // LABEL layout: row, column, XF, character count, a flag byte (0 for 8-bit, 1 for 16-bit),
    // then the characters. The zero-length label still makes a cell with empty text.
    w.Record(kLABEL, Cat({U16(2), U16(0), U16(0), U16(3), U8(0), Latin("a\tb")}));
    w.Record(kLABEL, Cat({U16(2), U16(1), U16(0), U16(2), U8(1), Wide(u"\u20AC!")}));
    w.Record(kLABEL, Cat({U16(2), U16(2), U16(0), U16(0)}));
    // BOOLERR layout: the value byte, then 0 for a boolean or 1 for an error.
    w.Record(kBOOLERR, Cat({U16(3), U16(0), U16(0), U8(1), U8(0)}));
    w.Record(kBOOLERR, Cat({U16(3), U16(1), U16(0), U8(0), U8(0)}));
    w.Record(kBOOLERR, Cat({U16(3), U16(2), U16(0), U8(0x07), U8(1)}));  // #DIV/0!
    // A tiny double passes through the plain NUMBER record unchanged.
    w.Number(4, 0, 0, 1e-300);
  });
  TXLSFile book;
  Open(book, file);
  EXPECT_EQ(CellOf(book, 0, 0)->Value().AsDouble(), 1234);
  EXPECT_EQ(CellOf(book, 0, 1)->Value().AsDouble(), 12.34);
  EXPECT_EQ(CellOf(book, 0, 2)->Value().AsDouble(), 1.0);
  EXPECT_EQ(CellOf(book, 0, 3)->Value().AsDouble(), -5);
  EXPECT_EQ(CellOf(book, 1, 2)->Value().AsDouble(), 7);
  EXPECT_EQ(CellOf(book, 1, 3)->Value().AsDouble(), 8);
  EXPECT_EQ(CellOf(book, 1, 4), nullptr);  // the closing last-column field is no entry
  EXPECT_EQ(CellOf(book, 2, 0)->Value().Kind(), TVarType::varString);
  EXPECT_EQ(Text(CellOf(book, 2, 0)), "a\tb");
  EXPECT_EQ(CellOf(book, 2, 1)->Value().Kind(), TVarType::varOleStr);
  EXPECT_EQ(Text(CellOf(book, 2, 1)), "\xE2\x82\xAC!");
  EXPECT_EQ(CellOf(book, 2, 2)->Value().Kind(), TVarType::varUString);
  EXPECT_EQ(CellOf(book, 2, 2)->Value().TextLength(), 0u);
  EXPECT_TRUE(CellOf(book, 3, 0)->Value().AsBool());
  EXPECT_EQ(CellOf(book, 3, 1)->Value().Kind(), TVarType::varBoolean);
  EXPECT_EQ(CellOf(book, 3, 2), nullptr);  // an error value sets nothing
  EXPECT_EQ(CellOf(book, 4, 0)->Value().AsDouble(), 1e-300);
}

TEST(CellRecords, FormulaResults) {
  // Builds a FORMULA record: row, column 0, XF 0, the 8-byte result, option flags, a 32-bit field,
  // then a 3-byte token list.
  auto formula = [](uint16_t row, Bytes result) {
    return Cat({U16(row), U16(0), U16(0), result, U16(0), U32(0), U16(3), Bytes{0x1E, 0x01, 0x00}});
  };
  const Bytes file = Book(nullptr, [&](BiffWriter& w) {
    // A result ending in 0xFFFF is not a number. Its first byte picks a string, boolean, error or
    // empty-string result, and a string result takes its text from the next STRING record.
    w.Record(kFORMULA, formula(0, Cat({U8(0), Bytes(5, 0), U16(0xFFFF)})));  // string
    w.Record(kSTRING, Cat({U16(5), U8(0), Latin("hola!")}));
    w.Record(kFORMULA, formula(1, Cat({U8(1), U8(0), U8(1), Bytes(3, 0), U16(0xFFFF)})));  // true
    w.Record(kFORMULA, formula(2, Cat({U8(2), U8(0), U8(7), Bytes(3, 0), U16(0xFFFF)})));  // error
    w.Record(kFORMULA, formula(3, Cat({U8(3), Bytes(5, 0), U16(0xFFFF)})));  // empty string
    Bytes number;
    PutF64(number, 2.5);
    w.Record(kFORMULA, formula(4, number));
    w.Record(kSTRING, Cat({U16(3), U8(0), Latin("xxx")}));  // no formula waits: ignored
  });
  TXLSFile book;
  Open(book, file);
  EXPECT_EQ(Text(CellOf(book, 0, 0)), "hola!");
  EXPECT_TRUE(CellOf(book, 1, 0)->Value().AsBool());
  // An error result and an empty-string result both leave an empty value.
  EXPECT_TRUE(CellOf(book, 2, 0)->Value().IsEmpty());
  EXPECT_TRUE(CellOf(book, 3, 0)->Value().IsEmpty());
  EXPECT_EQ(CellOf(book, 4, 0)->Value().AsDouble(), 2.5);
  EXPECT_EQ(CellOf(book, 4, 0)->Formula(), "1");  // the tokens decoded to formula text
}

TEST(CellRecords, StringResultContinuesAcrossContinue) {
  const Bytes file = Book(nullptr, [](BiffWriter& w) {
    // This FORMULA has no tokens. Its 6-character string result starts 8-bit in the STRING record
    // and finishes 16-bit in the CONTINUE, after a new flag byte.
    w.Record(kFORMULA, Cat({U16(0), U16(0), U16(0), U8(0), Bytes(5, 0), U16(0xFFFF), U16(0), U32(0),
                            U16(0)}));
    w.Record(kSTRING, Cat({U16(6), U8(0), Latin("abc")}));
    w.Record(kCONTINUE, Cat({U8(1), Wide(u"d\u00E9f")}));
  });
  TXLSFile book;
  Open(book, file);
  EXPECT_EQ(Text(CellOf(book, 0, 0)),
            "abcd\xC3\xA9"
            "f");
}

TEST(CellRecords, BlankCellsAreStoredOnlyWithAFormat) {
  auto build = [](BiffWriter& w) {
    w.Record(kBLANK, Cat({U16(0), U16(0), U16(0)}));  // plain XF
    w.Record(kBLANK, Cat({U16(0), U16(1), U16(2)}));  // "0.00": not plain
    w.Record(kMULBLANK, Cat({U16(1), U16(0), U16(2), U16(0), U16(2), U16(40), U16(2)}));
  };
  // XF 0 and XF 1 carry no number format, while XF 2 has format 2.
  auto globals = [](BiffWriter& w) {
    w.Xf(0, 0, true);
    w.Xf(0);
    w.Xf(2);
  };
  TXLSFile book;
  Open(book, Book(globals, build));
  const TCells& cells = book.Workbook().Sheets().GetSheet(0)->Cells();
  // Three blanks are kept, at (0,1), (1,0) and (1,2).
  EXPECT_EQ(cells.Count(), 3);
  EXPECT_EQ(CellOf(book, 0, 0), nullptr);
  ASSERT_NE(CellOf(book, 0, 1), nullptr);
  EXPECT_TRUE(CellOf(book, 0, 1)->Value().IsEmpty());
  EXPECT_NE(CellOf(book, 1, 0), nullptr);
  EXPECT_EQ(CellOf(book, 1, 1), nullptr);  // plain
  EXPECT_NE(CellOf(book, 1, 2), nullptr);  // XF 40 is past the table: skipped, not failed

  TXLSFile noBlanks;
  // With ReadEmptyCells off, no blank makes a cell, whatever its XF.
  noBlanks.Options().ReadEmptyCells = false;
  Open(noBlanks, Book(globals, build));
  EXPECT_EQ(noBlanks.Workbook().Sheets().GetSheet(0)->Cells().Count(), 0);
}

TEST(Substreams, EmbeddedChartKeepsFillingItsSheet) {
  BiffWriter w;
  // Three sheets: a visible one, one the second BoundSheet argument makes hidden, and the chart
  // sheet, checked below as visible and empty.
  w.Bof(0x0005);
  w.BoundSheet("Uno");
  w.BoundSheet("Oculta", 1);
  w.BoundSheet("Grafico", 0, 2);
  w.Eof();
  w.Bof(0x0010);
  w.Number(0, 0, 0, 1);
  // A BOF inside the sheet starts a nested substream. Its EOF returns to the sheet, so the NUMBER
  // after it still lands in "Uno".
  w.Bof(0x0020);          // an embedded chart
  w.Number(9, 9, 0, 99);  // a cached value of the chart: no cell of the sheet
  w.Eof();
  w.Number(1, 0, 0, 2);
  w.Eof();
  w.Bof(0x0010);
  w.Number(0, 0, 0, 3);
  w.Eof();
  // The chart sheet's own substream holds nothing, so its sheet stays empty.
  w.Bof(0x0020);
  w.Eof();
  TXLSFile book;
  Open(book, BuildWorkbookFile(w));
  const TSheets& sheets = book.Workbook().Sheets();
  ASSERT_EQ(sheets.Count(), 3);
  // Only (0,0) and (1,0) are stored; the chart's value at (9,9) is not.
  EXPECT_EQ(sheets.GetSheet(0)->Cells().Count(), 2);
  EXPECT_EQ(CellOf(book, 1, 0)->Value().AsDouble(), 2);
  EXPECT_EQ(CellOf(book, 0, 0, 1)->Value().AsDouble(), 3);
  EXPECT_FALSE(sheets.GetSheet(1)->Visible);
  EXPECT_TRUE(sheets.GetSheet(2)->Visible);
  EXPECT_EQ(sheets.GetSheet(2)->Cells().Count(), 0);
}

// ---- failures ----

TEST(LoadFailures, MessagesOfTheRecordsThatEndALoad) {
  struct Case {
    const char* name;
    Bytes file;
    const char* message;
  } cases[] = {
      {"column 256", Book(nullptr, [](BiffWriter& w) { w.Number(0, 256, 0, 1); }),
       "Invalid row or column number."},
      {"MULRK running past column 255",
       Book(nullptr,
            [](BiffWriter& w) {
              // MULRK starting at column 255 with last column 256, so its second value falls past
              // column 255.
              w.Record(kMULRK, Cat({U16(0), U16(255), U16(0), U32(2), U16(0), U32(2), U16(256)}));
            }),
       "Invalid row or column number."},
      {"blank with an XF past the table",
       Book(nullptr,
            [](BiffWriter& w) {
              // A blank naming XF 9 ends the load with the list error.
              w.Record(kBLANK, Cat({U16(0), U16(0), U16(9)}));
            }),
       "List index out of bounds (9)"},
      {"duplicate sheet name", Book([](BiffWriter& w) { w.BoundSheet("Hoja1"); }, nullptr),
       "Invalid or duplicated sheet name."},
      {"blank sheet name", Book([](BiffWriter& w) { w.BoundSheet("  "); }, nullptr),
       "Invalid or duplicated sheet name."},
      {"empty sheet name", Book([](BiffWriter& w) { w.BoundSheet(""); }, nullptr),
       "Sheet name must have a length 1..255."},
      {"XOR obfuscation",
       Book(
           [](BiffWriter& w) {
             // FILEPASS with type 0 is refused with the unsupported-encryption message.
             w.Record(kFILEPASS, Cat({U16(0), U16(0x1234), U16(0x5678)}));
           },
           nullptr),
       "Error: data is protected, and this encryption type not supported."},
      {"CryptoAPI RC4",
       Book(
           [](BiffWriter& w) {
             // Type 1 with versions 2 and 2 is refused as strong encryption.
             w.Record(kFILEPASS, Cat({U16(1), U16(2), U16(2), Bytes(40, 0)}));
           },
           nullptr),
       "Error: strong encryption not supported."},
      {"RC4 with a verifier no password opens",
       Book(
           [](BiffWriter& w) {
             // Type 1 with versions 1 and 1 is the form the reader tries to open, and a verifier
             // of filler bytes matches no password, the empty one included.
             w.Record(kFILEPASS, Cat({U16(1), U16(1), U16(1), Bytes(48, 0x5A)}));
           },
           nullptr),
       "Error: file is protected, and password is invalid!"},
  };
  // Each case is checked by its exact message, so any change of wording fails here.
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.file), c.message) << c.name;

  // A second sheet substream with only one BOUNDSHEET entry.
  BiffWriter w;
  w.Bof(0x0005);
  w.BoundSheet("Uno");
  w.Eof();
  w.Bof(0x0010);
  w.Eof();
  w.Bof(0x0010);
  w.Number(0, 0, 0, 1);
  w.Eof();
  // The second sheet substream has no BOUNDSHEET entry at index 1, which ends the load with this
  // list error.
  EXPECT_EQ(ErrorOf(BuildWorkbookFile(w)), "List index (1) out of bounds !");

  // An Excel 5 file: its "Book" stream opens with a BIFF5 BOF.
  BiffWriter biff5;
  // The second argument sets the BOF version, here a BIFF5 one, in a stream named "Book" instead
  // of "Workbook".
  biff5.Bof(0x0005, 0x0500);
  biff5.Eof();
  EXPECT_EQ(ErrorOf(BuildCompoundFile({{"Book", biff5.Data()}})),
            "Stream not found: Workbook. File format is not Excel 97 or higher.");
}

TEST(LoadFailures, AFailedLoadKeepsWhatWasReadAndStaysReading) {
  TXLSFile book;
  // The first NUMBER loads, and the second, at column 300, throws.
  EXPECT_THROW(Open(book, Book(nullptr,
                               [](BiffWriter& w) {
                                 w.Number(0, 0, 0, 5);
                                 w.Number(0, 300, 0, 1);
                               })),
               EXLSError);
  // After the throw the file is not marked as loaded and the workbook stays in the reading state,
  // yet the cell read before the failure remains.
  EXPECT_FALSE(book.DataFromFile());
  EXPECT_EQ(book.Workbook().ProcessingState(), TXLSProcessingState::psReading);
  EXPECT_EQ(CellOf(book, 0, 0)->Value().AsDouble(), 5);
}

TEST(LoadFailures, EndsOfStreamEndTheLoadQuietly) {
  // A record cut by the end of the stream, and zero padding after the last EOF.
  BiffWriter w;
  w.Bof(0x0005);
  w.BoundSheet("Hoja1");
  w.Eof();
  w.Bof(0x0010);
  w.Number(0, 0, 0, 1);
  // The header claims 14 bytes, but only the row and column follow, so the record is cut by the
  // end of the stream.
  w.Raw(Cat({U16(kNUMBER), U16(14), U16(1), U16(0)}));  // header and 4 of 14 bytes
  Bytes stream = w.Data();
  TXLSFile book;
  // The cut record and the zero bytes after it end the load without an error, and the cell read
  // before them stays.
  Open(book, BuildCompoundFile({{"Workbook", stream}}));  // the rest is zero padding
  EXPECT_EQ(CellOf(book, 0, 0)->Value().AsDouble(), 1);
  EXPECT_TRUE(book.DataFromFile());
}

TEST(LoadFailures, DamagedFilesFailWithTheReadersErrorsOnly) {
  std::mt19937 rng(11);
  // A valid book with a 3000-character shared string, so cuts and changed bytes can fall inside
  // the string table as well as in cell records.
  const Bytes good = Book(
      [](BiffWriter& w) {
        WriteSst(w, {u"uno", u"dos", std::u16string(3000, u'x')});
      },
      [](BiffWriter& w) {
        for (uint16_t r = 0; r < 50; ++r) {
          w.LabelSst(r, 0, 0, r % 3);
          w.Number(r, 1, 0, r);
        }
      });
  // Inputs: empty, all zeros, all 0xFF, six truncations of the good book, 200 copies with 8 random
  // bytes changed, and 4096 random bytes.
  std::vector<Bytes> inputs = {{}, Bytes(100, 0), Bytes(512, 0xFF)};
  for (size_t cut : {100u, 511u, 513u, 1500u, 3000u, 6000u})
    inputs.emplace_back(good.begin(), good.begin() + cut);
  for (int i = 0; i < 200; ++i) {
    Bytes b = good;
    for (int k = 0; k < 8; ++k) b[rng() % b.size()] = static_cast<uint8_t>(rng());
    inputs.push_back(b);
  }
  Bytes random(4096);
  for (auto& x : random) x = static_cast<uint8_t>(rng());
  inputs.push_back(random);
  // Only these four exception types may escape Open. Any other exception, or a crash, fails the
  // test.
  for (const Bytes& in : inputs) {
    TXLSFile book;
    try {
      Open(book, in);
    } catch (const EXLSError&) {
    } catch (const ECFileError&) {
    } catch (const EListError&) {
    } catch (const ERangeError&) {
    }
  }
}

TEST(LoadFailures, FuzzFindingsStayFixed) {
  // Inputs the fuzz targets once tripped over (see fuzz/); each must load or fail cleanly.
  for (const char* name : {"fuzz-empty-formula-tokens.xls"}) {
    TXLSFile book;
    try {
      book.OpenFile(std::string(VELMORA_TEST_DATA) + "/" + name);
    } catch (const EXLSError&) {
    } catch (const ECFileError&) {
    } catch (const EListError&) {
    } catch (const ERangeError&) {
    }
  }
}

TEST(SheetSettings, LayoutRecordsReachTheSheet) {
  const Bytes file =
      Book([](BiffWriter& w) { w.Record(kPASSWORD, U16(0xABCD)); },
           [](BiffWriter& w) {
             // The PASSWORD hash in the globals goes to the workbook, and the one in the sheet
             // goes to that sheet.
             w.Record(kPASSWORD, U16(0x1111));
             // Row 3 with a stored height of 600 reads back as 30, a twentieth of it, and its
             // option bits make it hidden with no automatic height.
             w.Record(kROW,
                      Cat({U16(3), U16(0), U16(2), U16(600), U16(0), U16(0), U16(0x0060), U16(0)}));
             // A column record from 1 to 300 is cut at 255, giving 255 columns, each hidden, with
             // a stored width of 512 read as 2 and outline level 1.
             w.Record(0x007D, Cat({U16(1), U16(300), U16(512), U16(0), U16(0x0101), U16(0)}));
             // One merged range covering rows 0 to 1 and columns 0 to 2.
             w.Record(kMERGECELLS, Cat({U16(1), U16(0), U16(1), U16(0), U16(2), U8(0)}));
             // The window record's flags give the selected sheet and the hidden zeros checked
             // below.
             w.Record(0x023E, Cat({U16(0x0200 | 0x0002), Bytes(16, 0)}));
             // A zoom of 3/4 reads as 75 percent.
             w.Record(0x00A0, Cat({U16(3), U16(4)}));
             // A 10-character header text, where &L starts the left part and &R the right part.
             w.Record(0x0014, Cat({U16(10), U8(0), Latin("&Lizq&Rder")}));
           });
  TXLSFile book;
  Open(book, file);
  EXPECT_EQ(book.Workbook().ProtectPasswordHash, 0xABCD);
  TSheet* s = book.Workbook().Sheets().GetSheet(0);
  EXPECT_EQ(s->ProtectPasswordHash, 0x1111);
  const TRow* row = s->Rows().Find(3);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->Height, 30);
  EXPECT_TRUE(row->Hidden);
  EXPECT_FALSE(row->AutoHeight);
  EXPECT_EQ(s->Columns().Count(), 255);  // columns 1..255
  EXPECT_TRUE(s->Columns().Find(1)->Hidden);
  EXPECT_EQ(s->Columns().Find(1)->Width, 2);
  EXPECT_EQ(s->Columns().Find(1)->OutlineLevel, 1);
  ASSERT_EQ(s->Ranges().size(), 1u);
  EXPECT_EQ(s->Ranges()[0].Rects[0], (TRect{0, 1, 0, 2}));
  EXPECT_TRUE(s->Selected);
  EXPECT_FALSE(s->WindowOptions.DisplayZero);
  EXPECT_EQ(s->WindowOptions.ZoomPercent, 75);
  EXPECT_EQ(s->PageSetup.Header.Left, "izq");
  EXPECT_EQ(s->PageSetup.Header.Right, "der");
}

}  // namespace
