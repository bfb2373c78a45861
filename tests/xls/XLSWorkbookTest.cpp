// The workbook model: cell lookup through the key table (temporary cells, storing, limits),
// cell values, sheets, the number-format list with its built-ins, the XF table.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "core/TextUtils.h"
#include "workbook/model/XLSErrors.h"
#include "workbook/model/XLSWorkbook.h"

using namespace velmora::xls;

namespace {

// Runs f and returns the what() text of any std::exception it throws, or "(no error)" when it
// returns normally, so the tests can compare error messages as plain strings; a throw not derived
// from std::exception still escapes.
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

// An absent position gives back a temporary cell that already carries its row and column but is
// not counted. Setting a value stores that same object, so later lookups of (0,0) return b itself,
// while (9,2) was never stored and FindCell reports nullptr.
TEST(Cells, LookingUpAnAbsentCellNeverAddsOne) {
  TWorkbook wb(1);
  TCells& cells = wb.Sheets().GetSheet(0)->Cells();
  TCell* a = cells.GetCell(9, 2);  // C10
  EXPECT_EQ(a->Row(), 9);
  EXPECT_EQ(a->Col(), 2);
  EXPECT_TRUE(a->Value().IsEmpty());
  EXPECT_FALSE(a->Stored());
  EXPECT_EQ(cells.Count(), 0);
  TCell* b = cells.GetCell(0, 0);  // the next absent lookup replaces the temporary cell
  EXPECT_EQ(b->Row(), 0);
  b->SetValue(TCellValue::FromDouble(1));
  EXPECT_TRUE(b->Stored());
  EXPECT_EQ(cells.Count(), 1);
  EXPECT_EQ(cells.GetCell(0, 0), b);
  EXPECT_EQ(cells.FindCell(9, 2), nullptr);
  cells.GetCell(3, 3)->SetValue(TCellValue::Null());  // null does not store
  EXPECT_EQ(cells.Count(), 1);
}

// Column 255 is the last one accepted and 256 throws. A row of 65536 + 7 = 65543 keeps only its
// low 16 bits, giving row 7. With one cell stored, only GetItem(0) is in range.
TEST(Cells, ColumnAndRowLimits) {
  TWorkbook wb(1);
  TCells& cells = wb.Sheets().GetSheet(0)->Cells();
  cells.GetCell(0, 255)->SetValue(TCellValue::FromBool(true));
  EXPECT_EQ(cells.Count(), 1);
  EXPECT_EQ(MessageOf([&] { cells.GetCell(0, 256); }), "Invalid row or column number.");
  EXPECT_EQ(cells.GetCell(65536 + 7, 1)->Row(), 7);  // rows are 16-bit
  EXPECT_EQ(MessageOf([&] { cells.GetItem(1); }), "List index (1) out of bounds");
}

TEST(Cells, EveryStoredCellIsFoundInAnyInsertionOrder) {
  // Rows of every width up to 256 columns, inserted in a shuffled order, then a dense
  // 65,535 x 25 block in row order.
  TWorkbook wb(2);
  TCells& cells = wb.Sheets().GetSheet(0)->Cells();
  // The multiplier 211 is odd, so r * 211 % 65536 gives 300 different rows and no key repeats. Row
  // r gets columns 0..min(r % 257, 255): r = 256 fills all 256 columns, and r = 257 wraps back to
  // one.
  std::vector<std::pair<int, int>> keys;
  for (int r = 0; r < 300; ++r)
    for (int c = 0; c <= r % 257 && c < 256; ++c) keys.emplace_back(r * 211 % 65536, c);
  // The fixed seed makes the shuffled insertion order the same on every run.
  std::shuffle(keys.begin(), keys.end(), std::mt19937(5));
  for (size_t i = 0; i < keys.size(); ++i)
    cells.GetCell(keys[i].first, keys[i].second)
        ->SetValue(TCellValue::FromDouble(static_cast<double>(i)));
  // Count can equal keys.size() only because every key is distinct.
  ASSERT_EQ(cells.Count(), static_cast<int>(keys.size()));
  for (size_t i = 0; i < keys.size(); ++i) {
    const TCell* c = cells.FindCell(keys[i].first, keys[i].second);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Value().AsDouble(), static_cast<double>(i));
    // GetItem indexes cells in the order they were first stored, so the i-th key's cell sits at i
    // and holds value i.
    EXPECT_EQ(cells.GetItem(static_cast<int>(i)), c);  // insertion order
  }
  const auto sorted = cells.SortedByPosition();
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), [](const TCell* a, const TCell* b) {
    return a->Row() != b->Row() ? a->Row() < b->Row() : a->Col() < b->Col();
  }));

  TCells& dense = wb.Sheets().GetSheet(1)->Cells();
  // 65,535 rows of 25 columns gives 1,638,375 cells, each holding its own value r * 25 + c.
  for (int r = 0; r < 65535; ++r)
    for (int c = 0; c < 25; ++c) dense.GetCell(r, c)->SetValue(TCellValue::FromDouble(r * 25 + c));
  ASSERT_EQ(dense.Count(), 65535 * 25);
  // Every 97th row is sampled. Column 25 was never filled, so the lookup there must miss.
  for (int r = 0; r < 65535; r += 97)
    for (int c = 0; c < 26; ++c) {
      const TCell* cell = dense.FindCell(r, c);
      if (c == 25)
        EXPECT_EQ(cell, nullptr);
      else
        ASSERT_TRUE(cell && cell->Value().AsDouble() == r * 25 + c);
    }
}

TEST(Cells, PutValueStoresCellsInAnyOrderAsSetValueWould) {
  // Each case: cells put one after another as (row, col, number); a negative number puts a
  // null. Every stored cell must then be found with the last number put there, in insertion
  // order, and the sorted list must be by position.
  struct Put {
    int row, col;
    double v;
  };
  const struct {
    const char* name;
    std::vector<Put> puts;
  } kCases[] = {
      {"rows in order", {{0, 0, 1}, {0, 1, 2}, {0, 2, 3}, {1, 0, 4}, {1, 1, 5}}},
      {"a gap in a row", {{0, 0, 1}, {0, 2, 2}, {0, 3, 3}, {1, 5, 4}}},
      {"a row coming back", {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}, {1, 1, 4}, {0, 2, 5}}},
      {"columns backwards", {{3, 9, 1}, {3, 8, 2}, {3, 7, 3}, {3, 255, 4}, {2, 0, 5}}},
      {"the same cell twice", {{0, 0, 1}, {0, 1, 2}, {0, 0, 3}, {0, 2, 4}}},
      {"nulls store nothing", {{0, 0, -1}, {0, 1, 2}, {0, 0, -1}, {0, 2, 3}}},
      {"a full row", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The empty "a full row" case is filled here with all 256 columns of row 7, holding the values
    // 0..255.
    std::vector<Put> puts = c.puts;
    if (puts.empty())
      for (int col = 0; col < 256; ++col) puts.push_back({7, col, static_cast<double>(col)});
    TWorkbook wb(1);
    wb.SetProcessingState(TXLSProcessingState::psReading);
    TCells& cells = wb.Sheets().GetSheet(0)->Cells();
    std::map<std::pair<int, int>, double> expected;
    std::vector<std::pair<int, int>> order;
    for (const Put& p : puts) {
      // A negative number becomes a null value and is left out of expected, because a null stores
      // nothing.
      const TCellValue v = p.v < 0 ? TCellValue::Null() : TCellValue::FromDouble(p.v);
      cells.PutValue(static_cast<uint16_t>(p.row), static_cast<uint8_t>(p.col), v, 0);
      if (p.v < 0) continue;
      // Order records a position only the first time it is stored. In "the same cell twice" the
      // positions come out as (0,0), (0,1), (0,2), and (0,0) ends with value 3.
      if (!expected.count({p.row, p.col})) order.emplace_back(p.row, p.col);
      expected[{p.row, p.col}] = p.v;
    }
    ASSERT_EQ(cells.Count(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < order.size(); ++i) {
      const TCell* cell = cells.FindCell(order[i].first, order[i].second);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell, cells.GetItem(static_cast<int>(i)));
      EXPECT_EQ(cell->Value().AsDouble(), expected[order[i]]);
    }
    const auto sorted = cells.SortedByPosition();
    std::vector<std::pair<int, int>> positions;
    for (const TCell* cell : sorted) positions.emplace_back(cell->Row(), cell->Col());
    std::vector<std::pair<int, int>> want;
    // std::map walks its keys in (row, col) order, which gives the row-major order that
    // SortedByPosition must match.
    for (const auto& e : expected) want.push_back(e.first);
    EXPECT_EQ(positions, want);
    // No case puts anything in row 8.
    EXPECT_EQ(cells.FindCell(8, 0), nullptr);
  }
}

TEST(Cells, PutValueKeepsTheRulesOfSetValue) {
  TWorkbook wb(1);
  wb.SetProcessingState(TXLSProcessingState::psReading);
  TXFData dateXF;
  // Format-list index 13 is where the built-in with ifmt 14 sits, as the date test below checks.
  dateXF.FormatIndex = 13;
  const int date = wb.XFTable().Add(dateXF);
  TCells& cells = wb.Sheets().GetSheet(0)->Cells();
  // A date in a General cell takes the built-in date format; in a date cell it keeps its XF.
  EXPECT_EQ(cells.PutValue(0, 0, TCellValue::FromDate(45292), -1)->GetFormatStringIndex(), 13);
  EXPECT_EQ(cells.PutValue(0, 1, TCellValue::FromDate(45292), date)->XFTableIndex(), date);
  EXPECT_EQ(cells.PutValue(0, 2, TCellValue::FromDouble(1), date)->XFTableIndex(), date);
  // A number put with -1 falls back to XF 0.
  EXPECT_EQ(cells.PutValue(0, 3, TCellValue::FromDouble(1), -1)->XFTableIndex(), 0);
  EXPECT_EQ(
      MessageOf([&] { cells.PutValue(1, 0, TCellValue::FromInteger(TVarType::varUInt64, 1), 0); }),
      "Invalid cell value or type.");
  // An XF index of 1 << 24 = 16777216 is past the table's end. Count stays 4 because neither
  // failed put stored a cell.
  EXPECT_EQ(MessageOf([&] { cells.PutValue(1, 1, TCellValue::FromDouble(1), 1 << 24); }),
            "List index out of bounds (16777216)");
  EXPECT_EQ(cells.Count(), 4);
  // Rows and columns with a format of their own give it to cells put once loading is over.
  TRow* row = wb.Sheets().GetSheet(0)->Rows().Get(5);
  row->XFTableIndex = date;
  row->HasOwnXF = true;
  wb.Sheets().GetSheet(0)->Rows().Store(row);
  wb.SetProcessingState(TXLSProcessingState::psDataFromFile);
  EXPECT_EQ(cells.PutValue(5, 0, TCellValue::FromDouble(2), -1)->XFTableIndex(), date);
}

// The rejects are an unsigned 64-bit integer and wide text of 65536 characters; 65535 characters
// is accepted. Currency reads back as a double close to 12.3456, and a copied value compares equal
// to its source.
TEST(Cells, ValueKindsAndLimits) {
  TWorkbook wb(1);
  TCell* cell = wb.Sheets().GetSheet(0)->Cells().GetCell(0, 0);
  EXPECT_EQ(MessageOf([&] { cell->SetValue(TCellValue::FromInteger(TVarType::varUInt64, 1)); }),
            "Invalid cell value or type.");
  EXPECT_EQ(MessageOf([&] { cell->SetValue(TCellValue::FromWide(std::u16string(65536, u'x'))); }),
            "Invalid cell value or type.");
  cell->SetValue(TCellValue::FromWide(std::u16string(65535, u'x')));
  EXPECT_EQ(cell->Value().TextLength(), 65535u);
  cell->SetValue(TCellValue::FromCurrency(12.3456));
  EXPECT_DOUBLE_EQ(cell->Value().AsDouble(), 12.3456);
  const TCellValue copy = cell->Value();
  EXPECT_TRUE(copy == cell->Value());
}

// A plain number leaves list index 0. A date moves the cell to list index 13, whose entry has ifmt
// 14 and the string "mm/dd/yy".
TEST(Cells, ADateGivesAGeneralCellTheBuiltinDateFormat) {
  TWorkbook wb(1);
  TCell* cell = wb.Sheets().GetSheet(0)->Cells().GetCell(1, 1);
  cell->SetValue(TCellValue::FromDouble(5));
  EXPECT_EQ(cell->GetFormatStringIndex(), 0);
  cell->SetValue(TCellValue::FromDate(45292));
  EXPECT_EQ(cell->GetFormatStringIndex(), 13);
  EXPECT_EQ(cell->NumberFormat().ifmt, 14);
  EXPECT_EQ(cell->NumberFormat().FormatString, "mm/dd/yy");
}

// On an empty cell, SetHyperlink stores the cell and uses the link text as its value, read back as
// UTF-16 and turned into UTF-8. It also gives the cell an underlined font with color index 5. A
// cell that already has text keeps that text.
TEST(Cells, AHyperlinkGivesAnEmptyCellItsText) {
  TWorkbook wb(1);
  TCell* cell = wb.Sheets().GetSheet(0)->Cells().GetCell(2, 0);
  cell->SetHyperlink("https://ejemplo.com.ar/año");
  EXPECT_TRUE(cell->Stored());
  EXPECT_EQ(velmora::Utf16ToUtf8(cell->Value().AsWide()), "https://ejemplo.com.ar/año");
  const TXLSFontData& font = wb.FontTable().GetFont(cell->XF().FontIndex);
  EXPECT_EQ(font.ColorIndex, 5);
  EXPECT_TRUE(font.Underline);
  TCell* text = wb.Sheets().GetSheet(0)->Cells().GetCell(3, 0);
  text->SetValue(TCellValue::FromBytes("texto"));
  text->SetHyperlink("mailto:a@b.c");
  EXPECT_EQ(text->Value().AsBytes(), "texto");
}

TEST(Cells, FormulaAndLinkBelongToTheirOwnCell) {
  TWorkbook wb(1);
  TCells& cells = wb.Sheets().GetSheet(0)->Cells();
  TCell* kept = cells.GetCell(4, 7);
  kept->SetFormula("=SUMA(A1:A4)");
  kept->SetRichFormat("negrita");
  ASSERT_TRUE(kept->Stored());

  // A temporary cell given a formula while storing is suspended is dropped with its formula
  // when the next absent cell takes its place.
  cells.SetStoreSuspended(true);
  TCell* dropped = cells.GetCell(5, 0);
  dropped->SetFormula("=1");
  dropped->SetHyperlinkType(TCellHyperlinkType::hltURL);
  cells.SetStoreSuspended(false);
  TCell* fresh = cells.GetCell(5, 1);
  EXPECT_EQ(fresh, dropped);  // the same slot, now another cell
  EXPECT_EQ(fresh->Formula(), "");
  EXPECT_EQ(fresh->HyperlinkType(), TCellHyperlinkType::hltAuto);
  // Position (5,0) was dropped, so this is a fresh temporary cell again. It starts with no formula
  // and an hltAuto link type, and giving it a rich format brings none of the dropped data back.
  TCell* again = cells.GetCell(5, 0);
  again->SetRichFormat("cursiva");
  EXPECT_EQ(again->Formula(), "");
  EXPECT_EQ(again->HyperlinkType(), TCellHyperlinkType::hltAuto);

  // Many cells later the first one still has its own data, and no other cell shares it.
  for (int r = 10; r < 5000; ++r) cells.GetCell(r, r % 256)->SetValue(TCellValue::FromDouble(r));
  EXPECT_EQ(cells.FindCell(4, 7)->Formula(), "=SUMA(A1:A4)");
  EXPECT_EQ(cells.FindCell(4, 7)->RichFormat(), "negrita");
  // 4000 % 256 = 160; that cell was given a value but no formula.
  EXPECT_EQ(cells.FindCell(4000, 4000 % 256)->Formula(), "");
  // Clear removes every stored cell, so (4,7) comes back as an absent cell with no formula.
  cells.Clear();
  EXPECT_EQ(cells.GetCell(4, 7)->Formula(), "");
}

// A cell finds its sheet's table from where it lives; the positions around the ends of the
// store's chunks (the first holds 4,096 cells, the next ones 262,144) are where that could go
// wrong. Two sheets filled side by side must never see each other's cell data.
TEST(Cells, CellsAtTheEndsOfTheStoreChunksKeepToTheirOwnSheet) {
  TWorkbook wb(2);
  TCells& first = wb.Sheets().GetSheet(0)->Cells();
  TCells& second = wb.Sheets().GetSheet(1)->Cells();
  // The edges are the first and last slots of the first chunk (0, 4095), the start of the second
  // (4096, 4097), and the end of the second and start of a third (266239, 266240, 266241). That
  // makes total 266242.
  const std::vector<int> edges = {0, 4095, 4096, 4097, 4096 + 262143, 4096 + 262144, 4096 + 262145};
  const int total = edges.back() + 1;
  // This maps a running index to a row-major position with 256 columns per row. For example 4096 →
  // (16, 0) and 266241 → (1040, 1).
  auto at = [](int i) { return std::pair<int, int>(i / 256, i % 256); };
  for (int i = 0; i < total; ++i) {
    const auto [r, c] = at(i);
    const bool edge = std::find(edges.begin(), edges.end(), i) != edges.end();
    // Both sheets are filled one cell at a time in turn, so their stores grow side by side.
    for (TCells* cells : {&first, &second}) {
      TCell* cell = cells->GetCell(r, c);
      // The cell taking a fresh slot is the temporary one until it gets its value.
      EXPECT_EQ(cell->Owner(), cells);
      cell->SetValue(TCellValue::FromDouble(i));
      // Only edge cells get a formula, "=1" on the first sheet and "=2" on the second, so a stray
      // shared slot would show the wrong text.
      if (edge) cell->SetFormula(cells == &first ? "=1" : "=2");
    }
  }
  ASSERT_EQ(first.Count(), total);
  ASSERT_EQ(second.Count(), total);
  for (int i : edges) {
    SCOPED_TRACE(i);
    const auto [r, c] = at(i);
    // Cells were stored in index order, so GetItem(i) must be the same object as the one found at
    // i's position.
    EXPECT_EQ(first.GetItem(i), first.FindCell(r, c));
    EXPECT_EQ(first.FindCell(r, c)->Owner(), &first);
    EXPECT_EQ(second.FindCell(r, c)->Owner(), &second);
    EXPECT_EQ(first.FindCell(r, c)->Formula(), "=1");
    EXPECT_EQ(second.FindCell(r, c)->Formula(), "=2");
    EXPECT_EQ(first.FindCell(r, c)->Value().AsDouble(), i);
    const int before = i - 1;
    // The slot just before an edge must have no formula unless it is an edge itself. For example,
    // 266238 sits before 266239.
    if (before >= 0 && std::find(edges.begin(), edges.end(), before) == edges.end())
      EXPECT_EQ(first.FindCell(at(before).first, at(before).second)->Formula(), "");
  }
  // The next temporary cell, at the start of nothing yet allocated, still finds its table.
  TCell* next = first.GetCell(at(total).first, at(total).second);
  EXPECT_EQ(next->Owner(), &first);
  EXPECT_FALSE(next->Stored());
}

// Row 4 gets an XF whose FormatIndex is 2. While reading, a new cell in that row keeps XF 0; in
// psDataFromFile it takes the row's index.
TEST(Cells, NewCellsTakeTheFormatOfTheirRowOnceLoaded) {
  TWorkbook wb(1);
  TSheet* sheet = wb.Sheets().GetSheet(0);
  TXFData xf;
  xf.FormatIndex = 2;
  const int index = wb.XFTable().AddOrFind(xf);
  TRow* row = sheet->Rows().Get(4);
  row->XFTableIndex = index;
  row->HasOwnXF = true;
  sheet->Rows().Store(row);
  wb.SetProcessingState(TXLSProcessingState::psReading);
  EXPECT_EQ(sheet->Cells().GetCell(4, 0)->XFTableIndex(), 0);
  wb.SetProcessingState(TXLSProcessingState::psDataFromFile);
  EXPECT_EQ(sheet->Cells().GetCell(4, 1)->XFTableIndex(), index);
}

// Default sheets are named Sheet1..Sheet3 and the first one is selected. The lookup for "sheet1"
// misses, so names are matched with their case. Names that are taken or only whitespace give one
// message, and lengths 0 and 256 give another. After Clear there are no sheets, 36 formats and a
// single XF.
TEST(Sheets, NamesAndIndexes) {
  TWorkbook wb(3);
  TSheets& sheets = wb.Sheets();
  EXPECT_EQ(sheets.GetSheet(2)->Name, "Sheet3");
  EXPECT_TRUE(sheets.GetSheet(0)->Selected);
  EXPECT_EQ(sheets.GetSheetByName("sheet1"), nullptr);
  EXPECT_EQ(MessageOf([&] { sheets.GetSheet(3); }), "List index (3) out of bounds !");
  EXPECT_EQ(MessageOf([&] { sheets.GetSheet(-1); }), "List index (-1) out of bounds !");
  EXPECT_EQ(MessageOf([&] { sheets.Add("Sheet2"); }), "Invalid or duplicated sheet name.");
  EXPECT_EQ(MessageOf([&] { sheets.Add(" \t "); }), "Invalid or duplicated sheet name.");
  EXPECT_EQ(MessageOf([&] { sheets.Add(""); }), "Sheet name must have a length 1..255.");
  EXPECT_EQ(MessageOf([&] { sheets.Add(std::string(256, 'x')); }),
            "Sheet name must have a length 1..255.");
  EXPECT_EQ(sheets.Add(std::string(255, 'x'))->Index, 3);
  wb.Clear();
  EXPECT_EQ(wb.Sheets().Count(), 0);
  EXPECT_EQ(wb.FormatStrings().FormatsCount(), 36);
  EXPECT_EQ(wb.XFTable().Count(), 1);
}

// The list starts with 36 built-ins, and list index 22 holds ifmt 42. Adding a string with the
// built-in ifmt 14 overwrites index 13 instead of appending. AddFormat appends at 36 with ifmt
// 164. After ifmt 200 is added, the next AddFormat gets 201. AddOrFindFormat returns the existing
// 36.
TEST(FormatStrings, BuiltinsAndAdditions) {
  TFormatStrings f;
  ASSERT_EQ(f.FormatsCount(), 36);
  EXPECT_EQ(f.GetFormat(22).ifmt, 42);
  EXPECT_EQ(f.GetFormat(22).FormatString, "_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)");
  EXPECT_EQ(f.GetFormat(12).FormatString, "# ?\?/??");
  EXPECT_EQ(f.GetIndexByIfmt(4), 26);
  EXPECT_EQ(f.GetIndexByIfmt(50), -1);
  EXPECT_EQ(f.GetFormatByIfmt(49), "@");
  EXPECT_EQ(f.AddFormatAndIfmt("dd/mm/yyyy", 14), 13);  // replaces a built-in
  EXPECT_EQ(f.GetFormatByIfmt(14), "dd/mm/yyyy");
  EXPECT_EQ(f.AddFormat("0.000"), 36);
  EXPECT_EQ(f.GetFormat(36).ifmt, 164);
  EXPECT_EQ(f.AddFormatAndIfmt("x", 200), 37);
  EXPECT_EQ(f.GetFormat(f.AddFormat("y")).ifmt, 201);
  EXPECT_EQ(f.AddOrFindFormat("0.000"), 36);
  EXPECT_EQ(MessageOf([&] { f.GetFormat(99); }), "List index out of bounds (99)");
}

TEST(FormatStrings, ClassifiesFormatStrings) {
  // Empty strings, "General" in any case, and "General" behind a bracketed prefix all count as
  // General. "@" is text and "0" is an integer. Grouped, percent and prefixed currency forms are
  // double. A color with General and quoted text fall under fvkDate here.
  const std::pair<const char*, TFormatValueKind> cases[] = {
      {"", TFormatValueKind::fvkGeneral},
      {"GENERAL", TFormatValueKind::fvkGeneral},
      {"[$-409]General", TFormatValueKind::fvkGeneral},
      {"@", TFormatValueKind::fvkText},
      {"MM:SS.0", TFormatValueKind::fvkDate},
      {"0", TFormatValueKind::fvkInteger},
      {"#,##0", TFormatValueKind::fvkDouble},
      {"0.00%", TFormatValueKind::fvkDouble},
      {"[$\xE2\x82\xAC-2] #,##0.00", TFormatValueKind::fvkDouble},
      {"dd/mm/yyyy", TFormatValueKind::fvkDate},
      {"[Red]General", TFormatValueKind::fvkDate},
      {"\"texto\"", TFormatValueKind::fvkDate},
  };
  for (const auto& [format, kind] : cases) EXPECT_EQ(ClassifyFormatString(format), kind) << format;
  // Built-in ifmt 48 is double and 47 is date. 23 has no kind.
  EXPECT_EQ(ClassifyBuiltinIfmt(48), TFormatValueKind::fvkDouble);
  EXPECT_EQ(ClassifyBuiltinIfmt(47), TFormatValueKind::fvkDate);
  EXPECT_EQ(ClassifyBuiltinIfmt(23), TFormatValueKind::fvkNone);
}

TEST(XFTable, SharingAndTheDefaultIndex) {
  // AddOrFind returns the index of an equal entry already present, while Add always appends. Both
  // start at 1.
  TVirtualXFTable t;
  TXFData bold;
  bold.FontIndex = 3;
  EXPECT_EQ(t.AddOrFind(bold), 1);
  EXPECT_EQ(t.AddOrFind(bold), 1);
  EXPECT_EQ(t.Add(bold), 2);  // the reader's path keeps duplicates
  // With bold as the only entry after ClearAll, UpdateDefaultIndex leaves two entries and points
  // the default at index 1. That entry equals a default-built TXFData.
  t.ClearAll();
  t.Add(bold);
  t.UpdateDefaultIndex();
  EXPECT_EQ(t.DefaultIndex(), 1);
  EXPECT_EQ(t.Count(), 2);
  EXPECT_TRUE(t.GetXF(1) == TXFData{});
  EXPECT_TRUE(TXFData{}.IsPlain());
  TXFData wrapped;
  // Turning on Wrap alone is enough to make an XF no longer plain.
  wrapped.Wrap = true;
  EXPECT_FALSE(wrapped.IsPlain());
}

}  // namespace
