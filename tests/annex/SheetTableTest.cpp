#include "annex/SheetTable.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velmora::annex {
namespace {

SheetTable TwoColumns() {
  SheetTable t;
  t.SetColumns({{"NRO", ColumnKind::Text, "", Alignment::Left},
                {"IMPORTE", ColumnKind::Number, "#,0.00", Alignment::Right}});
  return t;
}

TEST(SheetTable, NewRowsHoldDefaultsAndAreVisible) {
  SheetTable t = TwoColumns();
  EXPECT_EQ(t.AddRows(3), 0u);
  EXPECT_EQ(t.RowCount(), 3u);
  EXPECT_EQ(t.Text(2, 0), "");
  EXPECT_EQ(t.Number(2, 1), 0.0);
  EXPECT_TRUE(t.Visible(2));
  EXPECT_EQ(t.FindColumn("IMPORTE"), 1u);
  EXPECT_EQ(t.FindColumn("importe"), SheetTable::npos);
}

TEST(SheetTable, CellsKeepTheirColumnKind) {
  SheetTable t = TwoColumns();
  t.AddRows(1);
  EXPECT_THROW(t.SetNumber(0, 0, 1), std::logic_error);
  EXPECT_THROW(t.SetText(0, 1, "x"), std::logic_error);
  EXPECT_THROW(t.Text(1, 0), std::out_of_range);
  EXPECT_EQ(t.Text(0, 1), "");  // text of a number column
}

TEST(SheetTable, WholeColumnsAndCellsWrittenInPlace) {
  SheetTable t = TwoColumns();
  t.AddRows(2);
  t.TextColumn(0)[1] = "B";
  t.SetNumber(0, 1, 2.5);
  EXPECT_EQ(t.Text(1, 0), "B");
  ASSERT_EQ(t.TextColumn(0).size(), 2u);
  EXPECT_EQ(t.TextColumn(0)[0], "");
  EXPECT_EQ(t.TextColumn(0)[1], "B");
  ASSERT_EQ(t.NumberColumn(1).size(), 2u);
  EXPECT_EQ(t.NumberColumn(1)[0], 2.5);
  // Each column holds its own kind only.
  EXPECT_TRUE(t.NumberColumn(0).empty());
  EXPECT_TRUE(t.TextColumn(1).empty());
  EXPECT_THROW(t.TextColumn(2), std::out_of_range);
}

TEST(SheetTable, ReorderMovesWholeRows) {
  SheetTable t = TwoColumns();
  t.AddRows(3);
  for (size_t r = 0; r < 3; ++r) {
    t.SetText(r, 0, std::to_string(r));
    t.SetNumber(r, 1, static_cast<double>(r) * 10);
  }
  t.SetVisible(0, false);
  t.Reorder({2, 0, 1});
  EXPECT_EQ(t.Text(0, 0), "2");
  EXPECT_EQ(t.Number(0, 1), 20.0);
  EXPECT_FALSE(t.Visible(1));
  EXPECT_THROW(t.Reorder({0, 0, 1}), std::invalid_argument);
  EXPECT_THROW(t.Reorder({0, 1}), std::invalid_argument);
}

TEST(SheetTable, SetColumnsDropsRowsAndMasksChange) {
  SheetTable t = TwoColumns();
  t.AddRows(2);
  t.SetMask(1, "#,0.000");
  EXPECT_EQ(t.Column(1).mask, "#,0.000");
  t.SetColumns({{"X", ColumnKind::Date, "", Alignment::Right}});
  EXPECT_EQ(t.RowCount(), 0u);
  EXPECT_EQ(t.ColumnCount(), 1u);
}

}  // namespace
}  // namespace velmora::annex
