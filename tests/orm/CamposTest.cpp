/*
 * Tests cover the ORM field and its collection without a database. They check how a field starts
 * null and unchanged, and when an assignment or a null-flag change counts as a change. They also
 * cover how empty text becomes a numeric zero, how typed reads and writes behave, how strings are
 * cut to a length in characters, and how a blob stream is created on demand. Cloning is checked
 * for a single field and for a collection, which copies definitions, values and streams and
 * re-points each field's parent. The collection tests also cover lookup by name in any case,
 * copying values by name, and walking the fields with the enumerator.
 */
#include "orm/uCampos.h"

#include <gtest/gtest.h>

namespace velmora::orm {
namespace {

// A field of table APIEnvio built with the full constructor. Only the name, type, length and
// default vary; every other argument is fixed.
std::unique_ptr<TORMCampo> Campo(const std::string& nombre, TORMTipoDato tipo, int32_t longitud = 0,
                                 TValor porDefecto = TValor()) {
  return std::make_unique<TORMCampo>("APIEnvio", nombre, "", "", "", 0, longitud, 0, 0, false,
                                     false, false, true, tipo, faNinguna, std::move(porDefecto),
                                     false);
}

TEST(TORMCampoDefinicion, ShortConstructorDefaults) {
  TORMCampoDefinicion d("APIEnvio", "Periodo", tdDate);
  EXPECT_EQ(d.Tabla(), "APIEnvio");
  EXPECT_EQ(d.Nombre(), "Periodo");
  EXPECT_EQ(d.TipoDato(), tdDate);
  EXPECT_EQ(d.Secuencia(), "");
  EXPECT_EQ(d.Longitud(), 0);
  EXPECT_FALSE(d.EsClavePrimaria());
  EXPECT_EQ(d.FuncionAgregacion(), faNinguna);
  // The short constructor's default value is empty text, not an unassigned value.
  EXPECT_EQ(d.ValorPorDefecto(), TValor(""));
  EXPECT_FALSE(d.Excluido());
}

TEST(TORMCampo, ConstructorsStartNullAndUnchanged) {
  auto completo = Campo("Tipo", tdString, 0, TValor("O"));
  // The default value is loaded as the current value, but the field still starts null and
  // unchanged.
  EXPECT_TRUE(completo->EsNulo());
  EXPECT_FALSE(completo->FueCambiado());
  EXPECT_EQ(completo->ValorActual(), TValor("O"));
  // A new field has no parameter index (-1), no parent collection, and owns its own definition.
  EXPECT_EQ(completo->IndiceParametro(), -1);
  EXPECT_EQ(completo->Padre(), nullptr);
  EXPECT_TRUE(completo->OwnsDef());

  // The default goes through the numeric empty-text rule.
  auto numerico = Campo("Cant", tdInteger, 0, TValor(""));
  EXPECT_EQ(numerico->ValorActual(), TValor::FromByte(0));
  EXPECT_FALSE(numerico->FueCambiado());

  // With the short constructor and true as third argument, the field is literal and starts with no
  // value at all.
  TORMCampo corto("APIEnvio", "Version", true, tdInteger);
  EXPECT_TRUE(corto.EsLiteral());
  EXPECT_TRUE(corto.ValorActual().EsUnassigned());

  TORMCampoDefinicion def("APIEnvio", "Periodo", tdDate);
  // Built on an existing definition, the field shares it and does not own it.
  TORMCampo compartido(&def);
  EXPECT_FALSE(compartido.OwnsDef());
  EXPECT_FALSE(compartido.EsLiteral());
  compartido.SetTabla("X");  // writes through to the shared definition
  EXPECT_EQ(def.Tabla(), "X");
}

TEST(TORMCampo, AssignmentRule) {
  struct Paso {
    TValor valor;
    bool cambiado;  // FueCambiado right after assigning (the flag is cleared before each)
  };
  // Loaded "abc", flags reset; then: same text, other text, integer 0, byte 0, byte 0 again.
  auto c = Campo("Tipo", tdString);
  c->SetValorActual(TValor("abc"));
  c->SetFueCambiado(false);
  const Paso pasos[] = {{TValor("abc"), false},
                        {TValor("abd"), true},
                        {TValor(0), true},
                        {TValor::FromByte(0), true},
                        {TValor::FromByte(0), false}};
  for (const Paso& p : pasos) {
    c->SetFueCambiado(false);
    c->SetValorActual(p.valor);
    EXPECT_EQ(c->FueCambiado(), p.cambiado) << p.valor.AsString(FormatoORM());
    EXPECT_FALSE(c->EsNulo());
  }

  // An equal value while null clears EsNulo and counts as a change.
  c->SetEsNulo(true);
  c->SetFueCambiado(false);
  c->SetValorActual(TValor::FromByte(0));
  EXPECT_FALSE(c->EsNulo());
  EXPECT_TRUE(c->FueCambiado());

  // Setting EsNulo to the same value is not a change; to another value it is.
  c->SetFueCambiado(false);
  c->SetEsNulo(false);
  EXPECT_FALSE(c->FueCambiado());
  c->SetEsNulo(true);
  EXPECT_TRUE(c->FueCambiado());
  EXPECT_EQ(c->ValorActual(), TValor::FromByte(0));  // the stored value stays
}

// For every numeric type, empty text is stored as the byte 0 and reads back as "0". Setting
// integer 0 afterwards still counts as a change, because the kind differs.
TEST(TORMCampo, NumericEmptyTextRule) {
  for (TORMTipoDato tipo : {tdInteger, tdInt64, tdNumeric, tdFloat}) {
    auto c = Campo("N", tipo);
    c->SetAsString("");
    EXPECT_EQ(c->ValorActual(), TValor::FromByte(0)) << tipo;
    EXPECT_EQ(c->AsString(), "0");
    c->SetFueCambiado(false);
    c->SetAsInteger(0);  // another kind: a change
    EXPECT_TRUE(c->FueCambiado());
  }
  auto texto = Campo("T", tdString);
  texto->SetAsString("");
  // A text field stores empty text as it is.
  EXPECT_EQ(texto->ValorActual(), TValor(""));
}

// While null, the numeric and date reads give 0. AsString and AsBoolean still read the value
// stored before the field was set null.
TEST(TORMCampo, TypedReadsOfANullFieldKeepTheOldText) {
  auto c = Campo("N", tdInteger);
  EXPECT_EQ(c->AsString(), "");  // unassigned
  c->SetAsInteger(25);
  c->SetEsNulo(true);
  EXPECT_EQ(c->AsInteger(), 0);
  EXPECT_EQ(c->AsInt64(), 0);
  EXPECT_EQ(c->AsFloat(), 0);
  EXPECT_EQ(c->AsExtended(), 0);
  EXPECT_EQ(c->AsDateTime(), 0);
  EXPECT_EQ(c->AsString(), "25");
  EXPECT_TRUE(c->AsBoolean());
  c->SetEsNulo(false);
  // Clearing the null flag brings back the stored 25 for the typed reads.
  EXPECT_EQ(c->AsInteger(), 25);
  EXPECT_DOUBLE_EQ(c->AsFloat(), 25);
}

TEST(TORMCampo, TypedWritesStoreTheirKinds) {
  auto c = Campo("X", tdDesconocido);
  c->SetAsInt64(5);
  EXPECT_EQ(c->ValorActual(), TValor(int64_t{5}));
  c->SetAsFloat(1.5);
  EXPECT_EQ(c->ValorActual(), TValor(1.5));
  c->SetAsExtended(2.5L);
  // The extended write compares equal to the double 2.5.
  EXPECT_EQ(c->ValorActual(), TValor(2.5));
  c->SetAsDateTime(45000);
  EXPECT_EQ(c->ValorActual(), TValor::FromDateTime(45000));
  c->SetAsBoolean(true);
  EXPECT_EQ(c->ValorActual(), TValor(true));
  auto texto = Campo("T", tdString);
  texto->SetAsString("42");
  EXPECT_EQ(texto->AsInteger(), 42);
  texto->SetAsString("no");
  // Text that is not a number throws EConversionError on an integer read. It does not give 0.
  EXPECT_THROW(texto->AsInteger(), EConversionError);
}

// A length of 0 means no cut. With length 2, three two-byte characters keep two characters, which
// is four bytes.
TEST(TORMCampo, AsStringCutsToLongitudInCharacters) {
  struct Case {
    int32_t longitud;
    std::string entrada, guardado;
  } cases[] = {{3, "abcdef", "abc"},
               {0, "abcdef", "abcdef"},
               {3, "ab", "ab"},
               {2, "\xC3\xB1\xC3\xB1\xC3\xB1", "\xC3\xB1\xC3\xB1"}};  // "ñññ" -> "ññ"
  for (const Case& c : cases) {
    auto campo = Campo("T", tdString, c.longitud);
    campo->SetAsString(c.entrada);
    EXPECT_EQ(campo->AsString(), c.guardado);
  }
}

// A null blob has no stream. Asking for it creates an empty one, makes the field non-null and
// changed, and keeps it for later calls.
TEST(TORMCampo, AsStreamOfANullBlobMakesItNonNullAndChanged) {
  auto c = Campo("Archivo", tdBlobBinary);
  EXPECT_EQ(c->Stream(), nullptr);
  TMemoryStream& s = c->AsStream();
  EXPECT_EQ(s.Size(), 0u);
  EXPECT_FALSE(c->EsNulo());
  EXPECT_TRUE(c->FueCambiado());
  EXPECT_EQ(&c->AsStream(), &s);  // the field keeps it

  c->SetFueCambiado(false);
  // Clearing the stream makes the field null and counts as a change. A new stream passed in is
  // taken by the field.
  c->SetAsStream(nullptr);
  EXPECT_TRUE(c->EsNulo());
  EXPECT_TRUE(c->FueCambiado());
  c->SetAsStream(std::make_unique<TMemoryStream>(TBytes{1, 2, 3}));
  EXPECT_FALSE(c->EsNulo());
  EXPECT_EQ(c->Stream()->Size(), 3u);
}

// The source's fifth to ninth and sixteenth arguments show up below as sequence, field alias,
// table alias, index, identity, primary-key and aggregation settings.
TEST(TORMCampo, ClonarCopiesDefinitionValueAndStream) {
  TORMCampo fuente("APIEnvio", "APIEnvioID", "APIEnvio", "ID", "E", 3, 0, 0, 0, true, true, false,
                   false, tdBlobBinary, faMaximo, TValor(), true);
  fuente.SetExcluido(true);
  auto nulo = fuente.Clonar();
  EXPECT_TRUE(nulo->EsNulo());
  EXPECT_FALSE(nulo->FueCambiado());
  EXPECT_EQ(nulo->Stream(), nullptr);
  // The clone resets the literal and excluded flags but copies the rest of the definition into one
  // it owns.
  EXPECT_FALSE(nulo->EsLiteral());
  EXPECT_FALSE(nulo->Excluido());
  EXPECT_TRUE(nulo->OwnsDef());
  EXPECT_EQ(nulo->Secuencia(), "APIEnvio");
  EXPECT_EQ(nulo->AliasCampo(), "ID");
  EXPECT_EQ(nulo->AliasTabla(), "E");
  EXPECT_EQ(nulo->Indice(), 3);
  EXPECT_TRUE(nulo->EsIdentidad());
  EXPECT_TRUE(nulo->EsClavePrimaria());
  EXPECT_EQ(nulo->FuncionAgregacion(), faMaximo);

  fuente.AsStream().Write("xyz", 3);
  fuente.SetValorActual(TValor(7));
  // A filled source gives a clone with the value and a copy of the stream bytes. The clone is
  // marked changed.
  auto lleno = fuente.Clonar();
  EXPECT_FALSE(lleno->EsNulo());
  EXPECT_TRUE(lleno->FueCambiado());
  EXPECT_EQ(lleno->ValorActual(), TValor(7));
  ASSERT_NE(lleno->Stream(), nullptr);
  EXPECT_EQ(lleno->Stream()->Bytes(), (TBytes{'x', 'y', 'z'}));
  lleno->SetTabla("Otra");  // a fresh definition: the source is untouched
  EXPECT_EQ(fuente.Tabla(), "APIEnvio");
}

TEST(TORMColeccionCampos, FindsClonesCopiesAndTracksChanges) {
  TORMColeccionCampos lista;
  lista.SetSchema("S");
  // Agregar returns the new field's index and makes the collection its parent.
  EXPECT_EQ(lista.Agregar(Campo("APIEnvioID", tdInteger)), 0);
  EXPECT_EQ(lista.Agregar(Campo("Periodo", tdDate)), 1);
  EXPECT_EQ(lista[1]->Padre(), &lista);
  // Lookup by name ignores case. An unknown name gives null, and an index past the end throws
  // std::out_of_range.
  EXPECT_EQ(lista.CampoPorNombre("PERIODO"), lista[1]);
  EXPECT_EQ(lista.CampoPorNombre("Tipo"), nullptr);
  EXPECT_THROW(lista.GetORMCampo(2), std::out_of_range);
  EXPECT_FALSE(lista.FueronCambiados());
  EXPECT_FALSE(lista.TieneCamposAgregacion());

  lista[0]->SetAsInteger(9);
  EXPECT_TRUE(lista.FueronCambiados());
  // Clearing the collection's flag clears each field's change flag.
  lista.SetFueronCambiados(false);
  EXPECT_FALSE(lista[0]->FueCambiado());

  auto copia = lista.Clonar();
  EXPECT_EQ(copia->Schema(), "S");
  // The copy keeps the schema but does not generate keys, and its fields point back to the copy as
  // their parent.
  EXPECT_FALSE(copia->GenerarClave());
  EXPECT_EQ(copia->Count(), 2);
  EXPECT_EQ((*copia)[0]->Padre(), copia.get());
  EXPECT_EQ((*copia)[0]->AsInteger(), 9);
  EXPECT_TRUE((*copia)[1]->EsNulo());

  // CopiarValores by name, in any order of the source.
  TORMColeccionCampos fuente;
  fuente.Agregar(Campo("periodo", tdDate));
  fuente.Agregar(Campo("apienvioid", tdInteger));
  fuente[0]->SetAsDateTime(45000);
  fuente[1]->SetAsInteger(12);
  fuente[1]->SetEsNulo(true);
  // Values are matched by name in any case, and the null flag travels with them. Apienvioid comes
  // over null yet still reads "12", as null fields keep their old text.
  lista.CopiarValores(fuente);
  EXPECT_EQ(lista[1]->AsDateTime(), 45000);
  EXPECT_FALSE(lista[1]->EsNulo());
  EXPECT_TRUE(lista[0]->EsNulo());
  EXPECT_EQ(lista[0]->AsString(), "12");

  TORMColeccionCampos incompleta;
  incompleta.Agregar(Campo("Periodo", tdDate));
  // A source that lacks one of the destination's fields throws EORMError.
  EXPECT_THROW(lista.CopiarValores(incompleta), EORMError);

  lista.Agregar(std::make_unique<TORMCampo>("APIEnvio", "N", "", "", "", 0, 0, 0, 0, false, false,
                                            false, true, tdInteger, faCantidadFilas, TValor(),
                                            false));
  // A field with the faCantidadFilas aggregation makes the collection report aggregate fields.
  EXPECT_TRUE(lista.TieneCamposAgregacion());
}

TEST(TORMColeccionCampos, EnumeratorWalksEveryFieldOnce) {
  TORMColeccionCampos lista;
  // An empty collection's enumerator ends at once.
  auto vacio = lista.GetEnumerator();
  EXPECT_FALSE(vacio->MoveNext());
  lista.Agregar(Campo("A", tdInteger));
  lista.Agregar(Campo("B", tdInteger));
  auto e = lista.GetEnumerator();
  std::string nombres;
  while (e->MoveNext()) nombres += e->Current()->Nombre();
  EXPECT_EQ(nombres, "AB");
  EXPECT_FALSE(e->MoveNext());
  // Past the end, MoveNext keeps returning false and Current stays on the last field.
  EXPECT_EQ(e->Current()->Nombre(), "B");  // stays on the last one
  nombres.clear();
  // The range-for walks the fields in the same order as the enumerator.
  for (TORMCampo* c : lista) nombres += c->Nombre();
  EXPECT_EQ(nombres, "AB");
}

}  // namespace
}  // namespace velmora::orm
