/*
 * Exercises the condition-expression model that queries are built from. It covers how items are
 * appended with their logical operators and negation, and which fields a condition owns versus
 * only references. It also covers how inclusion lists are owned or borrowed, and how Reemplazar
 * renames tables through nested items. Finally it checks how relations, relation expressions and
 * grouping lists clone, index and look up their entries. Suelto and Nula make fields with no
 * parent collection, which the receiving item takes over.
 */
#include "orm/uExpresiones.h"

#include <gtest/gtest.h>

namespace velmora::orm {
namespace {

// Returns a raw heap field with no parent collection; the item it is handed to takes ownership of
// it.
TORMCampo* Suelto(const std::string& tabla, const std::string& nombre,
                  TORMTipoDato tipo = tdInteger) {
  return new TORMCampo(tabla, nombre, false, tipo);
}

// Wraps a parentless field in an IS NULL condition, the smallest condition these tests need.
std::unique_ptr<TCondicion> Nula(const std::string& tabla, const std::string& nombre) {
  return std::make_unique<TCondicionNull>(Suelto(tabla, nombre));
}

// Each adder is called twice on a fresh expression. The first item gets ocNinguno and the second
// the adder's operator, with plain Agregar giving AND.
TEST(TExpresionCondicion, FirstItemHasNoOperatorLaterOnesTheirs) {
  using Agregador = void (*)(TExpresionCondicion&);
  struct Case {
    const char* nombre;
    Agregador agregar;
    TOperadorCondicion despues;
  } cases[] = {
      {"Agregar", [](TExpresionCondicion& e) { e.Agregar(Nula("T", "A")); }, ocOperadorAND},
      {"AgregarConAND", [](TExpresionCondicion& e) { e.AgregarConAND(Nula("T", "A")); },
       ocOperadorAND},
      {"AgregarConOR", [](TExpresionCondicion& e) { e.AgregarConOR(Nula("T", "A")); },
       ocOperadorOR},
      {"NuevaExpresion(OR)", [](TExpresionCondicion& e) { e.NuevaExpresion(ocOperadorOR); },
       ocOperadorOR},
  };
  for (const Case& c : cases) {
    TExpresionCondicion e;
    c.agregar(e);
    c.agregar(e);
    ASSERT_EQ(e.Count(), 2) << c.nombre;
    EXPECT_EQ(e.Condiciones().GetCondicion(0)->Operador(), ocNinguno) << c.nombre;
    EXPECT_EQ(e.Condiciones().GetCondicion(1)->Operador(), c.despues) << c.nombre;
  }
}

TEST(TExpresionCondicion, NegationIndexAndNuevaExpresion) {
  TExpresionCondicion e;
  EXPECT_EQ(e.Tag, 0);
  EXPECT_EQ(e.UltimaCondicionAgregada(), nullptr);
  // Agregar returns the new item's index, 0 for the first, and its second argument sets that
  // item's negation.
  EXPECT_EQ(e.Agregar(Nula("T", "A"), true), 0);
  EXPECT_TRUE(e.Condiciones().GetCondicion(0)->Negacion());
  EXPECT_EQ(e.UltimaCondicionAgregada(), e.Condiciones().GetCondicion(0));

  // A sub-expression starts empty and unnegated, carrying the operator it was opened with.
  TExpresionCondicion* sub = e.NuevaExpresion(ocOperadorOR);
  EXPECT_EQ(sub->Count(), 0);
  EXPECT_FALSE(sub->Negacion());
  EXPECT_EQ(sub->Operador(), ocOperadorOR);
  EXPECT_EQ(e.UltimaCondicionAgregada(), sub);
  e.Agregar(Nula("T", "B"));
  EXPECT_EQ(e.UltimaCondicionAgregada(), sub);  // only NuevaExpresion moves it

  // The first item of a fresh expression made by NuevaExpresion gets no operator.
  TExpresionCondicion vacia;
  EXPECT_EQ(vacia.NuevaExpresion(ocOperadorAND)->Operador(), ocNinguno);
}

// Conditions and ordering built on a field that already belongs to entidad must not free it when
// they go out of scope.
TEST(TCondicion, FieldsWithAParentAreOnlyReferenced) {
  TORMColeccionCampos entidad;
  entidad.Agregar(std::make_unique<TORMCampo>("APIEnvio", "Periodo", false, tdDate));
  TORMCampo* delEntidad = entidad[0];
  {
    TCondicionComparacion c(delEntidad, tcIgual, TValor(1));
    TCondicionComparacion otra(delEntidad, tcIgual, delEntidad);
    TCondicionLike l(delEntidad, "x%");
    TCondicionNull n(delEntidad);
    TCondicionInclusion i(delEntidad, std::vector<int32_t>{1});
    TExpresionOrdenamiento o;
    o.Agregar(delEntidad, toAscendente);
  }
  EXPECT_EQ(delEntidad->Nombre(), "Periodo");  // still alive (ASan would object otherwise)

  // A standalone field passes to the item; a clone likewise.
  TCondicionComparacion propia(Suelto("APIEnvio", "Tipo"), tcIgual, TValor("O"));
  EXPECT_NE(propia.Campo(), nullptr);
  // A field with a parent is handed over by cloning it first. The (table, column) form of the
  // right side builds a tdDesconocido field, leaves the value at 0 and compares column to column
  // rather than to a literal.
  TCondicionComparacion clon(delEntidad->Clonar(), tcMayor, "APIEnvio", "Version");
  EXPECT_EQ(clon.CampoValor()->Tabla(), "APIEnvio");
  EXPECT_EQ(clon.CampoValor()->TipoDato(), tdDesconocido);
  EXPECT_EQ(clon.Valor(), TValor(0));
  EXPECT_FALSE(clon.UsarLiteral());
}

TEST(TCondicionInclusion, ListsOwnedOrBorrowed) {
  TCondicionInclusion vacia(Suelto("T", "A"), std::vector<int32_t>{});
  // An empty int list still creates an owned, empty collection rather than none.
  EXPECT_EQ(vacia.Lista()->Count(), 0);
  EXPECT_TRUE(vacia.OwnsColeccionInclusion());

  TCondicionInclusion textos(Suelto("T", "A"), std::vector<std::string>{"a", "b"});
  EXPECT_EQ(textos.Lista()->GetItemInclusion(1), TValor("b"));

  TColeccionInclusion prestada;
  prestada.Agregar(TValor(1));
  {
    // With the owning flag false, destroying the condition leaves prestada alive and usable.
    TCondicionInclusion c(Suelto("T", "A"), &prestada, false);
    EXPECT_FALSE(c.OwnsColeccionInclusion());
  }
  prestada.SetItemInclusion(0, TValor(2));  // still alive
  EXPECT_EQ(prestada.GetItemInclusion(0), TValor(2));
  // GetItemInclusion is bounds-checked: with one item, index 1 throws.
  EXPECT_THROW(prestada.GetItemInclusion(1), std::out_of_range);

  // Passing true hands the heap collection to the condition, which then owns it.
  TCondicionInclusion propia(Suelto("T", "A"), new TColeccionInclusion(), true);
  EXPECT_TRUE(propia.OwnsColeccionInclusion());
}

TEST(TCondicion, ReemplazarRenamesOnlyMatchingTables) {
  // A comparison between column X of T and column Y of U: only the left side changes.
  TCondicionComparacion c(Suelto("T", "X"), tcIgual, Suelto("U", "Y"));
  c.Reemplazar("T", "A");
  EXPECT_EQ(c.Campo()->Tabla(), "A");
  EXPECT_EQ(c.CampoValor()->Tabla(), "U");
  c.Reemplazar("t", "B");  // case-sensitive
  EXPECT_EQ(c.Campo()->Tabla(), "A");

  TExpresionCondicion e;
  e.Agregar(std::make_unique<TCondicionLike>(Suelto("T", "L"), "%"));
  e.Agregar(std::make_unique<TCondicionInclusion>(Suelto("T", "I"), std::vector<int32_t>{1}));
  e.NuevaExpresion(ocOperadorOR)->Agregar(Nula("T", "N"));
  e.Agregar(std::make_unique<TCondicionSeleccion>(Suelto("T", "S"), Suelto("T", "C"), nullptr,
                                                  nullptr, nullptr, nullptr, false));
  // Reemplazar walks every item, including the nested sub-expression and both fields of the
  // selection condition, renaming each field whose table is exactly "T".
  e.Reemplazar("T", "Z");
  EXPECT_EQ(static_cast<TCondicionLike*>(e.Condiciones().GetCondicion(0))->Campo()->Tabla(), "Z");
  EXPECT_EQ(static_cast<TCondicionInclusion*>(e.Condiciones().GetCondicion(1))->Campo()->Tabla(),
            "Z");
  auto* sub = static_cast<TExpresionCondicion*>(e.Condiciones().GetCondicion(2));
  EXPECT_EQ(static_cast<TCondicionNull*>(sub->Condiciones().GetCondicion(0))->Campo()->Tabla(),
            "Z");
  auto* sel = static_cast<TCondicionSeleccion*>(e.Condiciones().GetCondicion(3));
  EXPECT_EQ(sel->CampoSeleccion()->Tabla(), "Z");
  EXPECT_EQ(sel->CampoInclusion()->Tabla(), "Z");
}

// Fields built from one TORMCampoDefinicion share its table name, so renaming through one field
// renames every other field on that definition.
TEST(TCondicion, ReemplazarReachesEveryFieldSharingTheDefinition) {
  TORMCampoDefinicion def("T", "X", tdInteger);
  TORMColeccionCampos lista;
  lista.Agregar(std::make_unique<TORMCampo>(&def));
  TORMCampo otro(&def);
  TCondicionNull n(lista[0]);
  n.Reemplazar("T", "A");
  // otro was never part of the condition, yet it sees the new table "A".
  EXPECT_EQ(otro.Tabla(), "A");
}

TEST(TORMRelacion, ConstructorsCloneAndDefinition) {
  TORMRelacion simple("APIEnvioArchivo", "APIEnvioID", "APIEnvio", "APIEnvioID", trIzquierda);
  // In this constructor the first table and column become the primary side, and the second pair
  // the foreign side.
  EXPECT_EQ(simple.CamposPrimario().Tabla(), "APIEnvioArchivo");
  EXPECT_EQ(simple.CamposForaneo().GetCampo(0), "APIEnvioID");
  EXPECT_EQ(simple.CamposForaneo().GetCampo(1), "");  // past the end
  simple.CamposForaneo().SetCampo(5, "x");            // nothing past the end
  EXPECT_EQ(simple.CamposForaneo().CantCampos(), 1);
  EXPECT_EQ(simple.Condicion().Count(), 0);

  // Rebuilding from ObtenerDefinicion keeps the join type and the key columns.
  TORMRelacion desdeDef(simple.ObtenerDefinicion());
  EXPECT_EQ(desdeDef.TipoRelacion(), trIzquierda);
  EXPECT_EQ(desdeDef.CamposPrimario().GetCampo(0), "APIEnvioID");

  TORMCampo p("A", "Id", false, tdInteger), f("B", "AId", false, tdInteger);
  // Built from two fields, the second field's table and name form the foreign side.
  TORMRelacion deCampos(p, f, trDerecha);
  EXPECT_EQ(deCampos.CamposForaneo().Tabla(), "B");
  EXPECT_EQ(deCampos.CamposForaneo().GetCampo(0), "AId");

  TORMRelacion varias(TORMCamposRelacion("A", {"K1", "K2"}), TORMCamposRelacion("B", {"K1", "K2"}),
                      trAmbas);
  varias.SetAlias("X");
  varias.SetSchema("S");
  varias.Condicion().Agregar(Nula("A", "Z"));
  // Clonar copies the key columns but not the alias, the schema or the extra conditions.
  auto clon = varias.Clonar();
  EXPECT_EQ(clon->Alias(), "");
  EXPECT_EQ(clon->Schema(), "");
  EXPECT_EQ(clon->Condicion().Count(), 0);
  EXPECT_EQ(clon->CamposPrimario().CantCampos(), 2);

  // ActualizarCondiciones retargets the relation's conditions to its alias, so the condition on
  // A.Z now names table X.
  varias.ActualizarCondiciones();
  EXPECT_EQ(static_cast<TCondicionNull*>(varias.Condicion().Condiciones().GetCondicion(0))
                ->Campo()
                ->Tabla(),
            "X");
}

TEST(TExpresionRelacion, ObtenerRelacionPrefersTheFirstMatch) {
  TExpresionRelacion r("C", "X", "Id", "T", "XId", trAmbas);  // table X with alias C
  r.Agregar("", "C", "Id", "T", "CId", trAmbas);              // table C without alias
  // Lookup matches the alias when one is set and the table name otherwise. It is case-sensitive,
  // and relation 0 wins over the alias-less table C at index 1.
  EXPECT_EQ(r.ObtenerRelacion("C"), r.GetRelacion(0));
  EXPECT_EQ(r.ObtenerRelacion("X"), nullptr);  // X has an alias
  EXPECT_EQ(r.ObtenerRelacion("c"), nullptr);
  // The clone keeps both relations but drops the first one's alias.
  auto clon = r.Clonar();
  EXPECT_EQ(clon->Count(), 2);
  EXPECT_EQ(clon->GetRelacion(0)->Alias(), "");
  // Adding with an alias returns the new index 2 and sets that relation's alias to "D".
  EXPECT_EQ(r.Agregar("D", std::make_unique<TORMRelacion>("D0", "a", "T", "b", trAmbas)), 2);
  EXPECT_EQ(r.GetRelacion(2)->Alias(), "D");
  EXPECT_THROW(r.GetRelacion(3), std::out_of_range);
}

TEST(TExpresionAgrupamiento, OwnsItsFields) {
  TExpresionAgrupamiento g;
  EXPECT_EQ(g.Agregar(std::make_unique<TORMCampo>("T", "A", false, tdInteger)), 0);
  EXPECT_EQ(g.Agregar(std::make_unique<TORMCampo>("T", "B", false, tdInteger)), 1);
  // SetAgrupamiento replaces the field at an index, and the list owns the new one like those added
  // through Agregar.
  g.SetAgrupamiento(0, std::make_unique<TORMCampo>("T", "C", false, tdInteger));
  EXPECT_EQ(g.GetAgrupamiento(0)->Nombre(), "C");
  EXPECT_EQ(g.Tag, 0);
}

}  // namespace
}  // namespace velmora::orm
