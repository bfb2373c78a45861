/*
 * Checks the annex catalogue and the column specs derived from it. The tests cover the number and
 * order of the annex kinds with their field counts, caption rewriting, the mask and alignment each
 * column kind gets, kinds that do not follow the caption, and lookup by path. Captions is a small
 * helper that lists a kind's column captions.
 */
#include <gtest/gtest.h>

#include <set>

#include "annex/uAnexosJSONObjects.h"

namespace velmora::annex {
namespace {

std::vector<std::string> Captions(const AnnexEntry& e) {
  std::vector<std::string> out;
  for (const auto& c : ColumnSpecsFor(e)) out.push_back(c.caption);
  return out;
}

TEST(Catalogue, SeventeenKindsInSideBarOrder) {
  const auto cat = Catalogue();
  ASSERT_EQ(cat.size(), 17u);
  const char* paths[] = {"anexo_6",
                         "anexo_a",
                         "anexo_b",
                         "anexo_c",
                         "anexo_d",
                         "anexo_e",
                         "anexo_f",
                         "anexo_g",
                         "anexo_h1",
                         "anexo_h2",
                         "anexo_i",
                         "anexo_inciso_f",
                         "anexo_j1",
                         "anexo_j2",
                         "anexo_k",
                         "anexo_l",
                         "anexo_vinculacion_y_control"};
  // Names are compared without a leading slash.
  for (size_t i = 0; i < 17; ++i) EXPECT_EQ(cat[i].Name(), paths[i]);
  EXPECT_STREQ(cat[15].button, "ebtnAnexoL1");
  EXPECT_STREQ(cat[16].button, "btnVinculacionYControl");
  EXPECT_STREQ(cat[16].caption, "Vinculación y Control");
  // These are the expected field counts per kind, in catalogue order; a failure also prints the
  // kind's caption.
  const size_t fieldCounts[] = {13, 25, 4, 6, 2, 6, 8, 11, 11, 9, 13, 8, 11, 4, 9, 3, 5};
  for (size_t i = 0; i < 17; ++i) EXPECT_EQ(cat[i].fields.size(), fieldCounts[i]) << cat[i].caption;
}

TEST(Catalogue, AnexoKDropsTheLeadingUnderscoreOnly) {
  // The lookup accepts a path with or without a leading slash, as the "anexo_c" call below shows.
  const auto caps = Captions(*FindAnnexByPath("/anexo_k"));
  EXPECT_EQ(caps[1], "80_HASTA_MAR_2018");
  EXPECT_EQ(caps[2], "120_HASTA_MAR_2018");
  EXPECT_EQ(caps[3], "80_DESDE_ABR_2018");
  EXPECT_EQ(caps[4], "120_DESDE_ABR_2018");
  EXPECT_EQ(Captions(*FindAnnexByPath("anexo_c"))[0], "NRO_GARANTIA");
}

TEST(Catalogue, CuitNumberColumnsHaveNoMask) {
  const std::set<std::string> cuitNumbers = {
      "CUIT",           "CEDENTE_CUIT",         "CUIT_PARTICIPE",
      "LIBRADOR_CUIT",  "CUIT_ACREEDOR",        "CUIT_PART",
      "CUIT_PROTECTOR", "CUIT_SOCIO_PROTECTOR", "CUIT_PERSONA_JURIDICA"};
  std::set<std::string> seen;
  for (const auto& e : Catalogue()) {
    for (const auto& c : ColumnSpecsFor(e)) {
      // Number columns are right-aligned and masked "#,0.00", except for the CUIT columns listed
      // above, which have no mask. Other kinds have no mask, and only Date columns are
      // right-aligned.
      if (c.kind == ColumnKind::Number) {
        EXPECT_EQ(c.alignment, Alignment::Right);
        if (cuitNumbers.count(c.caption)) {
          EXPECT_EQ(c.mask, "") << c.caption;
          seen.insert(c.caption);
        } else {
          EXPECT_EQ(c.mask, "#,0.00") << c.caption;
        }
      } else {
        EXPECT_EQ(c.mask, "");
        EXPECT_EQ(c.alignment, c.kind == ColumnKind::Date ? Alignment::Right : Alignment::Left);
      }
    }
  }
  // Each listed CUIT caption must occur at least once as a Number column.
  EXPECT_EQ(seen, cuitNumbers);
}

// Kinds come from the catalogue, not from the caption: a CUIT column can be text, a due date can
// be a number.
TEST(Catalogue, KindsThatTheNamesDoNotSuggest) {
  const auto g = ColumnSpecsFor(*FindAnnexByPath("anexo_g"));
  EXPECT_EQ(g[1].caption, "CUIT_PARTICIPE_O_TERCERO");
  EXPECT_EQ(g[1].kind, ColumnKind::Text);
  const auto b = ColumnSpecsFor(*FindAnnexByPath("anexo_b"));
  EXPECT_EQ(b[2].caption, "VENCIMIENTO");
  EXPECT_EQ(b[2].kind, ColumnKind::Number);
  const auto l = ColumnSpecsFor(*FindAnnexByPath("anexo_l"));
  EXPECT_EQ(l[0].caption, "FECHA_DEL_ACONTENCIMIENTO");
  EXPECT_EQ(l[0].kind, ColumnKind::Date);
  EXPECT_EQ(l[1].caption, "TIPO_DE_HECHO");
  int textI = 0;
  for (const auto& c : ColumnSpecsFor(*FindAnnexByPath("anexo_i")))
    textI += c.kind == ColumnKind::Text;
  // Exactly ten text columns are expected in anexo_i.
  EXPECT_EQ(textI, 10);
  for (const char* p : {"anexo_f", "anexo_j2"})
    for (const auto& c : ColumnSpecsFor(*FindAnnexByPath(p))) EXPECT_NE(c.kind, ColumnKind::Text);
}

TEST(Catalogue, SameAnnexTwiceGivesIdenticalColumns) {
  const auto* e = FindAnnexByPath("anexo_a");
  // Two builds of the same kind must give equal specs, and an unknown path gives null.
  EXPECT_EQ(ColumnSpecsFor(*e), ColumnSpecsFor(*e));
  EXPECT_EQ(FindAnnexByPath("anexo_zz"), nullptr);
}

}  // namespace
}  // namespace velmora::annex
