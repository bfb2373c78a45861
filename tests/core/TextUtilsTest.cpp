#include "core/TextUtils.h"

#include <gtest/gtest.h>

#include <utility>

namespace velmora {
namespace {

TEST(TextUtils, TrimControlRemovesCodesUpTo32Only) {
  EXPECT_EQ(TrimControl("  \t\r\nA B\x01 "), "A B");
  EXPECT_EQ(TrimControl("x\xC2\xA0"), "x\xC2\xA0");  // a no-break space is kept
  EXPECT_EQ(TrimControl("   "), "");
}

TEST(TextUtils, Utf16RoundTripWithSurrogates) {
  const std::string text = "ñ€\xF0\x9F\x98\x80";  // ñ, euro sign, an emoji
  const std::u16string u = Utf8ToUtf16(text);
  ASSERT_EQ(u.size(), 4u);
  EXPECT_EQ(u[0], 0x00F1);
  EXPECT_EQ(u[2], 0xD83D);
  EXPECT_EQ(Utf16ToUtf8(u), text);
}

TEST(TextUtils, MalformedUtf8ReadsAsWindows1252) {
  EXPECT_EQ(Utf8ToUtf16("\xF1"), std::u16string(1, u'\u00F1'));
  EXPECT_EQ(Utf8ToUtf16("\x80"), std::u16string(1, u'\u20AC'));
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(TextUtils, Cp1252Decoding) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"CUIT 30-12345678-9", "CUIT 30-12345678-9"},
      {"Ca\xF1"
       "a \x80",
       "Caña €"},
      {"\xC9tica y acci\xF3n", "Ética y acción"},
      {"fin\x85", "fin…"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(Cp1252ToUtf8(bytes), text) << bytes;
}

TEST(TextUtils, Utf8LeftNeverSplitsASequence) {
  EXPECT_EQ(Utf8Left("añob", 2), "añ");
  EXPECT_EQ(Utf8Left("ab", 5), "ab");
  EXPECT_EQ(Utf8Length("añob"), 4u);
}

TEST(TextUtils, ReplaceAll) {
  std::string s = "a\"b\"";
  ReplaceAll(s, "\"", "'");
  EXPECT_EQ(s, "a'b'");
}

// Every caller decodes through NextUtf8; a malformed sequence gives up one byte and says so.
TEST(TextUtils, NextUtf8ReadsOneCharacterOrOneBadByte) {
  const struct {
    const char* bytes;
    bool valid;
    char32_t cp;
    size_t advance;
  } cases[] = {
      {"a", true, U'a', 1},
      {"\xC3\xB1", true, U'ñ', 2},
      {"\xE2\x82\xAC", true, U'€', 3},
      {"\xF0\x9F\x98\x80", true, 0x1F600, 4},
      {"\x80z", false, 0x80, 1},             // a continuation byte alone
      {"\xC3z", false, 0xC3, 1},             // a sequence cut short by another character
      {"\xE2\x82", false, 0xE2, 1},          // the text ends inside a sequence
      {"\xC0\x80", false, 0xC0, 1},          // overlong form of U+0000
      {"\xED\xA0\x80", false, 0xED, 1},      // a surrogate
      {"\xF4\x90\x80\x80", false, 0xF4, 1},  // past U+10FFFF
      {"\xFF", false, 0xFF, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    size_t pos = 0;
    char32_t cp = 0;
    EXPECT_EQ(NextUtf8(c.bytes, pos, cp), c.valid);
    EXPECT_EQ(cp, c.cp);
    EXPECT_EQ(pos, c.advance);
  }
}

}  // namespace
}  // namespace velmora
