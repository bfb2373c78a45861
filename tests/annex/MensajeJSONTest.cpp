#include "annex/uMensajeJSON.h"

#include <gtest/gtest.h>

#include "annex/Converters.h"
#include "annex/uAnexosJSONObjects.h"

namespace velmora::annex {
namespace {

FormatSettings Comma() {
  FormatSettings fs = FormatSettings::Invariant();
  fs.DecimalSeparator = ",";
  fs.ThousandSeparator = ".";
  return fs;
}

const TDateTime kMay2024 = EncodeDate(2024, 5, 1);

SheetTable AnexoD() {
  SheetTable t;
  t.SetColumns(ColumnSpecsFor(*FindAnnexByPath("anexo_d")));
  return t;
}

SheetTable OneColumn(ColumnKind kind) {
  SheetTable t;
  t.SetColumns({{"NRO", kind, "", Alignment::Left}});
  t.AddRows(1);
  return t;
}

const char kExampleMessage[] =
    "{\"PERIODO\":\"2024-05-01\",\"TIPO\": \"original\",\"VERSION\": 0,\"LOTE\": "
    "[{\"NRO_ORDEN\":\"1\",\"SALDO_PROMEDIO_MENSUAL\":1500.25},"
    "{\"NRO_ORDEN\":\"2\",\"SALDO_PROMEDIO_MENSUAL\":0}]}";

TEST(ArmarMensajeJSON, TwoRowsOfAnexoD) {
  SheetTable t = AnexoD();
  t.AddRows(2);
  t.SetText(0, 0, "1");
  t.SetNumber(0, 1, 1500.25);
  t.SetText(1, 0, "2");
  for (const FormatSettings& fs : {FormatSettings::Invariant(), Comma()})
    EXPECT_EQ(ArmarMensajeJSON(kMay2024, TipoEnvio(false), 0, t, fs), kExampleMessage);
}

TEST(ArmarMensajeJSON, EmptyBatchAndRectification) {
  const SheetTable t = AnexoD();
  EXPECT_EQ(ArmarMensajeJSON(kMay2024, TipoEnvio(true), 3, t, Comma()),
            "{\"PERIODO\":\"2024-05-01\",\"TIPO\": \"rectificativa\",\"VERSION\": 3,\"LOTE\": []}");
  EXPECT_EQ(ArmarMensajeJSON(kMay2024, TipoEnvio(false), -2, t, Comma()),
            "{\"PERIODO\":\"2024-05-01\",\"TIPO\": \"original\",\"VERSION\": -2,\"LOTE\": []}");
}

struct TextCase {
  const char* cell;
  const char* written;  // between the quotes of the value
};

TEST(ArmarMensajeJSON, TextValues) {
  const TextCase cases[] = {
      {"  A\"B  ", "A'B"},
      {"uno\r\ndos", "unodos"},
      {"a\xC2\xA0"
       "b",
       "a b"},
      {"fin\xC2\xA0", "fin "},  // code above 32: survives the trimming
      {"", ""},
      {" \t ", ""},
      {"Córdoba ñ €", "Córdoba ñ €"},
      // Escaped so that no cell can change the message's structure.
      {"C:\\temp", "C:\\\\temp"},
      {"termina\\", "termina\\\\"},
      {"a\\tb", "a\\\\tb"},
      {"col1\tcol2", "col1\\tcol2"},
      {"x\x01y\x1Fz", "x\\u0001y\\u001Fz"},
      {"\"}]},{\"X\":\"", "'}]},{'X':'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    SheetTable t = OneColumn(ColumnKind::Text);
    t.SetText(0, 0, c.cell);
    const std::string msg = ArmarMensajeJSON(kMay2024, "original", 0, t, Comma());
    EXPECT_EQ(msg, std::string("{\"PERIODO\":\"2024-05-01\",\"TIPO\": \"original\",\"VERSION\": 0,"
                               "\"LOTE\": [{\"NRO\":\"") +
                       c.written + "\"}]}");
    EXPECT_NO_THROW(TConverters::JsonReformat(msg, true));
  }
}

struct NumberCase {
  double value;
  const char* written;
};

TEST(ArmarMensajeJSON, NumberValuesIgnoreTheLocale) {
  const NumberCase cases[] = {
      {0, "0"},       {1234.5, "1234.5"}, {20304050607, "20304050607"},   {1e15, "1E15"},
      {5e-5, "5E-5"}, {-0.75, "-0.75"},   {1.0 / 3, "0.333333333333333"},
  };
  for (const auto& c : cases) {
    for (const FormatSettings& fs : {FormatSettings::Invariant(), Comma()}) {
      SheetTable t = OneColumn(ColumnKind::Number);
      t.SetNumber(0, 0, c.value);
      EXPECT_EQ(ArmarMensajeJSON(kMay2024, "original", 0, t, fs),
                std::string("{\"PERIODO\":\"2024-05-01\",\"TIPO\": \"original\",\"VERSION\": 0,"
                            "\"LOTE\": [{\"NRO\":") +
                    c.written + "}]}");
    }
  }
}

struct DateCase {
  double value;
  const char* written;
};

TEST(ArmarMensajeJSON, DateValues) {
  const DateCase cases[] = {
      {EncodeDate(2024, 3, 15) + EncodeTime(10, 30, 0, 0), "\"2024-03-15\""},
      {0, "\"\""},
      {-5, "\"\""},  // before 1899-12-31: no date
      {1, "\"1899-12-31\""},
      {EncodeDate(9999, 12, 31), "\"9999-12-31\""},
  };
  for (const auto& c : cases) {
    SheetTable t = OneColumn(ColumnKind::Date);
    t.SetNumber(0, 0, c.value);
    EXPECT_EQ(ArmarMensajeJSON(kMay2024, "original", 0, t, Comma()),
              std::string("{\"PERIODO\":\"2024-05-01\",\"TIPO\": \"original\",\"VERSION\": 0,"
                          "\"LOTE\": [{\"NRO\":") +
                  c.written + "}]}");
  }
}

TEST(ArmarMensajeJSON, HiddenRowsStayInTheBatch) {
  SheetTable t = AnexoD();
  t.AddRows(2);
  t.SetText(0, 0, "1");
  t.SetNumber(0, 1, 1500.25);
  t.SetText(1, 0, "2");
  t.SetVisible(0, false);
  t.SetVisible(1, false);
  EXPECT_EQ(ArmarMensajeJSON(kMay2024, "original", 0, t, Comma()), kExampleMessage);
}

// A message far longer than the pieces it is written in, with a cell longer than any of them
// once escaped, comes out whole and in order.
TEST(ArmarMensajeJSON, LongMessagesAndLongCells) {
  SheetTable t = AnexoD();
  const size_t rows = 6000;
  t.AddRows(rows);
  std::string expected =
      "{\"PERIODO\":\"2024-05-01\",\"TIPO\": \"original\",\"VERSION\": 0,\"LOTE\": [";
  for (size_t r = 0; r < rows; ++r) {
    std::string shown;
    if (r == 3000) {
      t.SetText(r, 0, "<" + std::string(70000, '\x01') + "\\");
      shown = "<";
      for (int i = 0; i < 70000; ++i) shown += "\\u0001";
      shown += "\\\\";
    } else {
      t.SetText(r, 0, " fila " + std::to_string(r) + " ");
      shown = "fila " + std::to_string(r);
    }
    t.SetNumber(r, 1, static_cast<double>(r) + 0.5);
    expected += std::string(r > 0 ? "},{" : "{") + "\"NRO_ORDEN\":\"" + shown +
                "\",\"SALDO_PROMEDIO_MENSUAL\":" + std::to_string(r) + ".5";
  }
  expected += "}]}";
  EXPECT_EQ(ArmarMensajeJSON(kMay2024, "original", 0, t, Comma()), expected);
}

TEST(FormatearFecha, PadsYearMonthAndDay) {
  EXPECT_EQ(FormatearFecha(EncodeDate(2024, 5, 1)), "2024-05-01");
  EXPECT_EQ(FormatearFecha(EncodeDate(812, 1, 9)), "0812-01-09");
  EXPECT_EQ(FormatearFecha(EncodeDate(1899, 12, 30) + 0.99), "1899-12-30");
}

}  // namespace
}  // namespace velmora::annex
