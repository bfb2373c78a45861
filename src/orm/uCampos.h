// The field model of the persistence framework. A field definition (TORMCampoDefinicion)
// describes one column: name, table, aliases, generator, sizes, key flags, declared type and
// aggregate. A field (TORMCampo) carries the current value of one column, with the flags that
// drive saving: EsNulo (the value is null) and FueCambiado (the value changed since the flag was
// last cleared). An entity holds one row as an ordered field list (TORMColeccionCampos): the
// n-th field is read from the n-th column of a result row.
//
// Ownership: a field either owns its definition or shares one owned elsewhere (the fields of
// the entities of a collection share the definitions of the collection's prototype list); a
// field list owns its fields and is their Padre; a field with no Padre is standalone and belongs
// to whoever holds it (a query item takes such a field over, see uExpresiones). Large byte
// values live in a stream the field owns.
//
// Typed reads and writes convert through the tagged value (uValor) in the locale given by
// FormatoORM(), which the program sets once at start-up to the user's locale.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "orm/uDataAccess.h"
#include "orm/uValor.h"

namespace velmora::orm {

// Failures of the framework's own rules (misuse of a statement, a missing field).
class EORMError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Declared type of a column.
enum TORMTipoDato {
  tdDesconocido,
  tdInteger,
  tdInt64,
  tdNumeric,
  tdFloat,
  tdString,
  tdDate,
  tdTime,
  tdDateTime,
  tdBlobText,
  tdBlobBinary,
  tdBoolean,
  tdTimeStamp,
};

// Aggregate applied to a column of a select list.
enum TORMFuncionAgregacion {
  faNinguna,
  faCantidad,
  faCantidadFilas,
  faCantidadSinDuplicados,
  faMaximo,
  faMinimo,
  faSuma,
  faSumaSinDuplicados,
  faPromedio,
  faPromedioSinDuplicados,
};

// Whether a type holds numbers (integer, 64-bit integer, numeric or float).
bool EsTipoNumerico(TORMTipoDato tipo);

class TORMCampoDefinicion {
 public:
  // Every attribute from its argument.
  TORMCampoDefinicion(std::string Tabla, std::string NombreCampo, std::string Secuencia,
                      std::string AliasCampo, std::string AliasTabla, int32_t Indice,
                      int32_t Longitud, int32_t Precision, int32_t Escala, bool EsIdentidad,
                      bool EsClavePrimaria, bool EsClaveForanea, bool AceptaNull,
                      TORMTipoDato TipoDato, TORMFuncionAgregacion FuncionAgregacion,
                      TValor ValorPorDefecto);
  // Name, table and type; empty texts, zero numbers, false flags, no aggregate, the empty text
  // as default.
  TORMCampoDefinicion(std::string Tabla, std::string NombreCampo, TORMTipoDato tipoDato);

  const std::string& Nombre() const { return FNombre; }
  const std::string& Tabla() const { return FTabla; }
  void SetTabla(std::string tabla) { FTabla = std::move(tabla); }
  const std::string& AliasTabla() const { return FAliasTabla; }
  const std::string& AliasCampo() const { return FAliasCampo; }
  const std::string& Secuencia() const { return FSecuencia; }
  int32_t Indice() const { return FIndice; }
  int32_t Longitud() const { return FLongitud; }
  int32_t Precision() const { return FPrecision; }
  int32_t Escala() const { return FEscala; }
  bool EsIdentidad() const { return FEsIdentidad; }
  void SetEsIdentidad(bool v) { FEsIdentidad = v; }
  bool EsClavePrimaria() const { return FEsClavePrimaria; }
  bool EsClaveForanea() const { return FEsClaveForanea; }
  bool AceptaNull() const { return FAceptaNull; }
  TORMTipoDato TipoDato() const { return FTipoDato; }
  TORMFuncionAgregacion FuncionAgregacion() const { return FFuncionAgregacion; }
  const TValor& ValorPorDefecto() const { return FValorPorDefecto; }
  void SetValorPorDefecto(TValor v) { FValorPorDefecto = std::move(v); }
  // Carried with the definition; no generation or loading step consults it.
  bool Excluido() const { return FExcluido; }
  void SetExcluido(bool v) { FExcluido = v; }

 private:
  std::string FNombre;
  std::string FTabla;
  std::string FAliasTabla;
  std::string FAliasCampo;
  std::string FSecuencia;
  // Kept for layout fidelity; generators use the field's own copies.
  std::string FParametroAsociado;
  int32_t FIndiceParametro = -1;
  int32_t FIndice = 0;
  int32_t FLongitud = 0;
  int32_t FPrecision = 0;
  int32_t FEscala = 0;
  bool FEsIdentidad = false;
  bool FEsClavePrimaria = false;
  bool FEsClaveForanea = false;
  bool FAceptaNull = false;
  TORMTipoDato FTipoDato = tdDesconocido;
  TORMFuncionAgregacion FFuncionAgregacion = faNinguna;
  TValor FValorPorDefecto;
  bool FExcluido = false;
};

class TORMColeccionCampos;

class TORMCampo {
 public:
  // Builds and owns a definition with these attributes. Null, unchanged, no parameter, no
  // parent; the current value is the default (an empty text in a numeric column becomes 0).
  TORMCampo(std::string Tabla, std::string NombreCampo, std::string Secuencia,
            std::string AliasCampo, std::string AliasTabla, int32_t Indice, int32_t Longitud,
            int32_t Precision, int32_t Escala, bool EsIdentidad, bool EsClavePrimaria,
            bool EsClaveForanea, bool AceptaNull, TORMTipoDato TipoDato,
            TORMFuncionAgregacion FuncionAgregacion, TValor ValorPorDefecto, bool esLiteral);
  // Builds and owns a short definition; null, unchanged, value unassigned.
  TORMCampo(std::string Tabla, std::string NombreCampo, bool literal, TORMTipoDato tipoDato);
  // Shares `def` without owning it (it must outlive the field); null, unchanged, unassigned.
  explicit TORMCampo(TORMCampoDefinicion* def);
  ~TORMCampo();
  TORMCampo(const TORMCampo&) = delete;
  TORMCampo& operator=(const TORMCampo&) = delete;

  // A new standalone field with a fresh copy of the definition (not literal, not excluded),
  // holding the source's value and stream when the source is not null, and its EsNulo.
  std::unique_ptr<TORMCampo> Clonar() const;

  TORMColeccionCampos* Padre() const { return FPadre; }
  void SetPadre(TORMColeccionCampos* padre) { FPadre = padre; }
  bool EsNulo() const { return FEsNulo; }
  // A different value marks the field changed; the stored value stays.
  void SetEsNulo(bool v);
  bool FueCambiado() const { return FFueCambiado; }
  void SetFueCambiado(bool v) { FFueCambiado = v; }
  bool EsLiteral() const { return FLiteral; }
  bool OwnsDef() const { return FOwnsDef; }
  const TORMCampoDefinicion& Definicion() const { return *FDefinicion; }
  TORMCampoDefinicion& Definicion() { return *FDefinicion; }
  int32_t IndiceParametro() const { return FIndiceParametro; }
  void SetIndiceParametro(int32_t v) { FIndiceParametro = v; }
  const std::string& ParametroAsociado() const { return FParametroAsociado; }
  void SetParametroAsociado(std::string v) { FParametroAsociado = std::move(v); }

  const TValor& ValorActual() const { return FValorActual; }
  // The assignment rule: a value of another kind, a different value, or any value while the
  // field is null is stored, clears EsNulo and marks the field changed; an equal value of the
  // same kind changes nothing. Then an empty text in a numeric column becomes the 8-bit 0.
  void SetValorActual(const TValor& valor);

  // Definition attributes. Tabla, EsIdentidad and Excluido write through to the definition, so
  // every field sharing it sees the change.
  const std::string& Nombre() const { return FDefinicion->Nombre(); }
  const std::string& Tabla() const { return FDefinicion->Tabla(); }
  void SetTabla(std::string tabla) { FDefinicion->SetTabla(std::move(tabla)); }
  const std::string& Secuencia() const { return FDefinicion->Secuencia(); }
  const std::string& AliasTabla() const { return FDefinicion->AliasTabla(); }
  const std::string& AliasCampo() const { return FDefinicion->AliasCampo(); }
  int32_t Indice() const { return FDefinicion->Indice(); }
  int32_t Longitud() const { return FDefinicion->Longitud(); }
  int32_t Precision() const { return FDefinicion->Precision(); }
  int32_t Escala() const { return FDefinicion->Escala(); }
  bool EsIdentidad() const { return FDefinicion->EsIdentidad(); }
  void SetEsIdentidad(bool v) { FDefinicion->SetEsIdentidad(v); }
  bool EsClavePrimaria() const { return FDefinicion->EsClavePrimaria(); }
  bool EsClaveForanea() const { return FDefinicion->EsClaveForanea(); }
  bool AceptaNull() const { return FDefinicion->AceptaNull(); }
  TORMTipoDato TipoDato() const { return FDefinicion->TipoDato(); }
  TORMFuncionAgregacion FuncionAgregacion() const { return FDefinicion->FuncionAgregacion(); }
  const TValor& ValorPorDefecto() const { return FDefinicion->ValorPorDefecto(); }
  bool Excluido() const { return FDefinicion->Excluido(); }
  void SetExcluido(bool v) { FDefinicion->SetExcluido(v); }

  // Typed reads: the numeric and date reads answer 0 while the field is null; AsBoolean and
  // AsString read the stored value whatever EsNulo says (an unassigned value reads as "").
  // Conversions that cannot be made raise EConversionError.
  int32_t AsInteger() const;
  int64_t AsInt64() const;
  double AsFloat() const;
  long double AsExtended() const;
  TDateTime AsDateTime() const;
  bool AsBoolean() const;
  std::string AsString() const;

  // Typed writes, all through SetValorActual. AsString keeps only the first Longitud
  // characters when Longitud is not 0.
  void SetAsInteger(int32_t v);
  void SetAsInt64(int64_t v);
  void SetAsFloat(double v);
  void SetAsExtended(long double v);
  void SetAsDateTime(TDateTime v);
  void SetAsBoolean(bool v);
  void SetAsString(const std::string& v);

  // The field's byte stream, created empty when there is none. Reading it marks the field
  // changed and not null.
  TMemoryStream& AsStream();
  // Replaces the stream (the old one is freed); EsNulo becomes true exactly when none is given.
  void SetAsStream(std::unique_ptr<TMemoryStream> stream);
  // The stream without creating it or touching the flags; none when there is none.
  const TMemoryStream* Stream() const { return FBlobField.get(); }

 private:
  void AplicarReglaTextoVacio();

  TORMColeccionCampos* FPadre = nullptr;
  bool FEsNulo = true;
  bool FFueCambiado = false;
  bool FCampoDateComoString = false;
  bool FOwnsDef = false;
  bool FLiteral = false;
  TValor FValorActual;
  std::unique_ptr<TMemoryStream> FBlobField;
  std::unique_ptr<TORMCampoDefinicion> FDefinicionPropia;  // set when FOwnsDef
  TORMCampoDefinicion* FDefinicion = nullptr;
  int32_t FIndiceParametro = -1;
  std::string FParametroAsociado;
};

class TORMCamposEnumerator;

// An ordered list of fields that owns them and is their Padre.
class TORMColeccionCampos {
 public:
  TORMColeccionCampos() = default;
  TORMColeccionCampos(const TORMColeccionCampos&) = delete;
  TORMColeccionCampos& operator=(const TORMColeccionCampos&) = delete;

  // Takes the field over, makes the list its Padre, appends it and answers its index.
  int Agregar(std::unique_ptr<TORMCampo> Campo);
  int Count() const { return static_cast<int>(FCampos.size()); }
  // Field by position; throws std::out_of_range past the end.
  TORMCampo* GetORMCampo(int index) const;
  TORMCampo* operator[](int index) const { return GetORMCampo(index); }
  // Replaces the field at that position (the old one is destroyed); the list becomes its Padre.
  void SetDOrmCampo(int index, std::unique_ptr<TORMCampo> Value);
  // First field whose Nombre equals sCampo without regard to ASCII letter case; none if absent.
  TORMCampo* CampoPorNombre(const std::string& sCampo) const;
  // Clones of every field in order, and the same Schema; GenerarClave false.
  std::unique_ptr<TORMColeccionCampos> Clonar() const;
  // For each own field: the namesake's value through SetValorActual, then its EsNulo. A field
  // without a namesake in `Campos` raises EORMError before anything is copied.
  void CopiarValores(const TORMColeccionCampos& Campos);
  // Whether any field has FueCambiado / sets FueCambiado of every field.
  bool FueronCambiados() const;
  void SetFueronCambiados(bool v);
  bool TieneCamposAgregacion() const;
  // The caller owns the enumerator.
  std::unique_ptr<TORMCamposEnumerator> GetEnumerator();

  const std::string& Schema() const { return FSchema; }
  void SetSchema(std::string schema) { FSchema = std::move(schema); }
  bool GenerarClave() const { return FGenerarClave; }
  void SetGenerarClave(bool v) { FGenerarClave = v; }

  // Range-for over the fields (as TORMCampo*).
  class const_iterator {
   public:
    explicit const_iterator(std::vector<std::unique_ptr<TORMCampo>>::const_iterator it) : FIt(it) {}
    TORMCampo* operator*() const { return FIt->get(); }
    const_iterator& operator++() {
      ++FIt;
      return *this;
    }
    bool operator!=(const const_iterator& o) const { return FIt != o.FIt; }

   private:
    std::vector<std::unique_ptr<TORMCampo>>::const_iterator FIt;
  };
  const_iterator begin() const { return const_iterator(FCampos.begin()); }
  const_iterator end() const { return const_iterator(FCampos.end()); }

 private:
  std::string FSchema;
  bool FGenerarClave = false;
  std::vector<std::unique_ptr<TORMCampo>> FCampos;
};

// Walks a field list: positioned before the first field until MoveNext.
class TORMCamposEnumerator {
 public:
  explicit TORMCamposEnumerator(TORMColeccionCampos* ColeccionCampos)
      : FColeccion(ColeccionCampos) {}
  // Advances and answers true while a next field exists; else answers false and stays.
  bool MoveNext();
  TORMCampo* GetCurrent() const { return FColeccion->GetORMCampo(nCampoIndex); }
  TORMCampo* Current() const { return GetCurrent(); }

 private:
  int32_t nCampoIndex = -1;
  TORMColeccionCampos* FColeccion;
};

}  // namespace velmora::orm
