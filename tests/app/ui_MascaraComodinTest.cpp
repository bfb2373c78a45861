/*
 * Checks the wildcard mask type against a table of mask/text pairs, the rule that turns typed
 * filter text into a mask, and row filtering where each column's mask must match its cell. Each
 * check builds a mask from a string, asks whether it is valid, then whether a text matches, and an
 * invalid mask matches nothing. The row filter writes one flag per row into the caller's vector
 * and returns false when any mask is invalid.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ui/MascaraComodin.h"

namespace velmora::app {
namespace {

// One row of the rule table: a mask, a text and whether the text is expected to match.
struct Caso {
  const char* mascara;
  const char* texto;
  bool coincide;
};

// From the table: "*" matches any run including none, "?" exactly one character, brackets a set or
// range with "!" negating it, and a-z compare without case.
TEST(TMascara, WildcardRules) {
  const Caso casos[] = {
      {"*", "", true},
      {"*", "anything", true},
      {"?", "", false},
      {"?", "a", true},
      {"?", "ab", false},
      {"x?z", "xyz", true},
      {"x?z", "XYZ", true},
      {"x?z", "xz", false},
      {"x?z", "xyyz", false},
      {"*ab*", "zzABzz", true},
      {"*ab*", "a b", false},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"a*c", "abcbc", true},
      {"*.xls", "libro.XLS", true},
      {"[a-f]1", "C1", true},
      {"[a-f]1", "g1", false},
      {"[!a-f]1", "g1", true},
      {"[!a-f]1", "b1", false},
      {"[xyz]", "Y", true},
      {"[z-a]", "z", true},  // the start counts, the backward range adds nothing
      {"[z-a]", "m", false},
      {"[a-]", "-", true},  // a hyphen before "]" is itself
      {"[!!]", "!", false},
      // Letters beyond a-z keep their case; they are still one character each.
      {"*ñ*", "año", true},
      {"*ñ*", "AÑO", false},
      {"*á*", "Á", false},
      {"?", "ñ", true},
      {"[ñ]", "ñ", true},
      {"[á-é]", "é", true},
      // A byte outside any UTF-8 sequence is one character and never stops the scan.
      {"a?b",
       "a\xFF"
       "b",
       true},
  };
  for (const Caso& c : casos) {
    const TMascara m(c.mascara);
    // Every mask in the table must be valid, so a wrong answer below points at matching, not
    // parsing.
    EXPECT_TRUE(m.Valida()) << c.mascara;
    EXPECT_EQ(m.Coincide(c.texto), c.coincide) << c.mascara << " ~ " << c.texto;
  }
}

TEST(TMascara, InvalidMasks) {
  // Unclosed brackets, empty sets and sets opening with a hyphen are rejected, as are 31 asterisks
  // followed by more pattern.
  const char* invalidas[] = {"[abc", "a[", "[]", "[!]", "[-a]", "[!-a]",
                             // 31 asterisks followed by more pattern
                             "*******************************a"};
  for (const char* m : invalidas) {
    const TMascara mascara(m);
    EXPECT_FALSE(mascara.Valida()) << m;
    // A rejected mask matches nothing, not even a single letter.
    EXPECT_FALSE(mascara.Coincide("a")) << m;
  }
  // Thirty asterisks before more pattern, or any number of them at the end, are fine.
  EXPECT_TRUE(TMascara(std::string(30, '*') + "a").Valida());
  EXPECT_TRUE(TMascara("a" + std::string(40, '*')).Valida());
}

TEST(TMascara, InputTextBecomesContainsMatchWithoutWildcards) {
  // Text with no "*" or "?" is wrapped in asterisks to match anywhere; brackets alone do not count
  // as wildcards.
  EXPECT_EQ(MascaraDeEntrada("ab"), "*ab*");
  EXPECT_EQ(MascaraDeEntrada("x?z"), "x?z");
  EXPECT_EQ(MascaraDeEntrada("a*"), "a*");
  EXPECT_EQ(MascaraDeEntrada("[ab]"), "*[ab]*");
}

// Serves cells straight from filas; the returned view points into it, so the scratch string is not
// needed.
class Tabla : public IFuenteTextos {
 public:
  std::vector<std::vector<std::string>> filas;
  std::string_view TextoCelda(size_t f, size_t c, std::string&) const override {
    return filas[f][c];
  }
};

TEST(FiltrarFilas, EveryActiveMaskMustMatch) {
  Tabla t;
  t.filas = {{"xABy", "xyz"}, {"ab", "xyzz"}, {"nada", "xaz"}, {"AB", "xxz"}, {"b", ""}};
  std::vector<unsigned char> v;
  // Row 0 matches both ("xABy" contains ab, "xyz" fits x?z); row 1 fails on "xyzz"; row 2 lacks
  // ab; row 3 fits both; row 4 fails both.
  ASSERT_TRUE(FiltrarFilas(t.filas.size(), {"ab", "x?z"}, t, v));
  EXPECT_EQ(v, (std::vector<unsigned char>{1, 0, 0, 1, 0}));

  // Empty masks, or none at all, filter nothing.
  ASSERT_TRUE(FiltrarFilas(t.filas.size(), {"", ""}, t, v));
  EXPECT_EQ(v, (std::vector<unsigned char>(5, 1)));

  ASSERT_TRUE(FiltrarFilas(t.filas.size(), {}, t, v));
  EXPECT_EQ(v, (std::vector<unsigned char>(5, 1)));
}

TEST(FiltrarFilas, InvalidMaskHidesEveryRow) {
  Tabla t;
  t.filas = {{"a", "b"}, {"c", "d"}};
  std::vector<unsigned char> v;
  // One bad mask makes the call fail and hides every row.
  EXPECT_FALSE(FiltrarFilas(t.filas.size(), {"a", "[b"}, t, v));
  EXPECT_EQ(v, (std::vector<unsigned char>{0, 0}));
}

}  // namespace
}  // namespace velmora::app
