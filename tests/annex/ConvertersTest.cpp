/*
 * Drives TConverters::JsonReformat through whole messages, single values, malformed text and its
 * error wording, and checks the exact bytes it produces. With the flag true the output indents
 * four spaces per level and puts CRLF between lines, with none after the last. With false it drops
 * all whitespace. Parse failures surface as EJsonError, whose what() is compared word for word.
 */
#include "annex/Converters.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::annex {
namespace {

TEST(JsonReformat, IndentsTheExampleMessage) {
  const std::string msg =
      "{\"PERIODO\":\"2024-05-01\",\"TIPO\": \"original\",\"VERSION\": 0,\"LOTE\": "
      "[{\"NRO_ORDEN\":\"1\",\"SALDO_PROMEDIO_MENSUAL\":1500.25},"
      "{\"NRO_ORDEN\":\"2\",\"SALDO_PROMEDIO_MENSUAL\":0}]}";
  // Each member or element sits on its own line with a space after the colon, and a nested
  // container opens at the end of its key's line.
  const std::string expected =
      "{\r\n"
      "    \"PERIODO\": \"2024-05-01\",\r\n"
      "    \"TIPO\": \"original\",\r\n"
      "    \"VERSION\": 0,\r\n"
      "    \"LOTE\": [\r\n"
      "        {\r\n"
      "            \"NRO_ORDEN\": \"1\",\r\n"
      "            \"SALDO_PROMEDIO_MENSUAL\": 1500.25\r\n"
      "        },\r\n"
      "        {\r\n"
      "            \"NRO_ORDEN\": \"2\",\r\n"
      "            \"SALDO_PROMEDIO_MENSUAL\": 0\r\n"
      "        }\r\n"
      "    ]\r\n"
      "}";
  EXPECT_EQ(TConverters::JsonReformat(msg, true), expected);
}

TEST(JsonReformat, EmptyArrayStaysOnTheKeyLine) {
  EXPECT_EQ(
      TConverters::JsonReformat(
          "{\"PERIODO\":\"2024-05-01\",\"TIPO\": \"original\",\"VERSION\": 0,\"LOTE\": []}", true),
      "{\r\n    \"PERIODO\": \"2024-05-01\",\r\n    \"TIPO\": \"original\",\r\n"
      "    \"VERSION\": 0,\r\n    \"LOTE\": []\r\n}");
  // An empty object, like an empty array, stays closed on its key's line instead of being split.
  EXPECT_EQ(TConverters::JsonReformat("{\"a\":{}}", true), "{\r\n    \"a\": {}\r\n}");
}

struct Case {
  const char* in;
  const char* out;
};

TEST(JsonReformat, ValuesAreWrittenBack) {
  const Case cases[] = {
      {"[\"a\\tb\"]", "[\r\n    \"a\\tb\"\r\n]"},
      {"[\"\\u0001\\u001f\\/\\\"\\\\\"]", "[\r\n    \"\\u0001\\u001F/\\\"\\\\\"\r\n]"},
      {"[\"\\u00f1\\ud83d\\ude00\"]", "[\r\n    \"ñ\xF0\x9F\x98\x80\"\r\n]"},
      {"[1E15,5E-5,12.5,1.50,-0,123456789012,true,false,null]",
       "[\r\n    1E15,\r\n    5E-5,\r\n    12.5,\r\n    1.5,\r\n    0,\r\n    123456789012,\r\n"
       "    true,\r\n    false,\r\n    null\r\n]"},
      {"[1e400, -1e400, 1e-400]", "[\r\n    INF,\r\n    -INF,\r\n    0\r\n]"},
      {"\"2024-05-01\"", "\"2024-05-01\""},
      {" {\n\"k\" :\t[ ] } ", "{\r\n    \"k\": []\r\n}"},
  };
  for (const auto& c : cases) EXPECT_EQ(TConverters::JsonReformat(c.in, true), c.out) << c.in;
}

TEST(JsonReformat, RejectsInvalidText) {
  const char* bad[] = {"",       "{",           "[1,]",       "{\"a\" 1}", "[\"\\x\"]",
                       "[\"a\\", "[\"a\tb\"]",  "[01]",       "[1.]",      "{} {}",
                       "[tru]",  "[\"\\ud8\"]", "{\"a\":1,}", "[-]"};
  for (const char* b : bad) EXPECT_THROW(TConverters::JsonReformat(b, true), EJsonError) << b;
}

// What was expected, and where: the separators of objects and arrays, member names, the end.
TEST(JsonReformat, FailuresSayWhatWasExpectedAndWhere) {
  struct Case {
    const char* in;
    const char* message;
  };
  // Positions count characters from 1, so in [1 2] the second number is at 4. At the end of the
  // text the position is one past the last character: [ reports 2, and the seven-character {"a":[]
  // reports 8, still as a missing separator.
  const Case cases[] = {
      {"{\"a\":1 \"b\":2}", "JSON inválido: se esperaba ',' o '}' (posición 8)"},
      {"[1 2]", "JSON inválido: se esperaba ',' o ']' (posición 4)"},
      {"[[1] 2]", "JSON inválido: se esperaba ',' o ']' (posición 6)"},
      {"{\"a\" 1}", "JSON inválido: se esperaba ':' (posición 6)"},
      {"{1:2}", "JSON inválido: se esperaba el nombre de un miembro (posición 2)"},
      {"{\"a\":1,}", "JSON inválido: se esperaba el nombre de un miembro (posición 8)"},
      {"[1,]", "JSON inválido: carácter inesperado (posición 4)"},
      {"[", "JSON inválido: fin de texto inesperado (posición 2)"},
      {"{\"a\":[]", "JSON inválido: se esperaba ',' o '}' (posición 8)"},
  };
  for (const Case& c : cases) {
    try {
      TConverters::JsonReformat(c.in, true);
      ADD_FAILURE() << c.in << " was taken";
    } catch (const EJsonError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.in;
    }
  }
}

TEST(JsonReformat, DeepNestingFailsCleanly) {
  // A hundred thousand unclosed brackets must still end in EJsonError, whatever nesting depth the
  // parser allows.
  const std::string deep(100000, '[');
  EXPECT_THROW(TConverters::JsonReformat(deep, true), EJsonError);
}

TEST(JsonReformat, CompactRendering) {
  EXPECT_EQ(TConverters::JsonReformat("{ \"a\" : [1, 2] }", false), "{\"a\":[1,2]}");
}

}  // namespace
}  // namespace velmora::annex
