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
      {"Ca\xF1" "a \x80", "Caña €"},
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

}  // namespace
}  // namespace velmora
