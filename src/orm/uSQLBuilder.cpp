/*
 * Implements the statement objects: a lazily created or borrowed parameter list, typed parameter
 * appends named in sequence, select constructors that delegate to the full one, destructors that
 * free expressions by ownership, a cached row count, and a bounds-checked generator list. The four
 * concrete ObtenerSQL overrides refuse to produce text.
 */
#include "orm/uSQLBuilder.h"

#include <stdexcept>

#include "core/TextUtils.h"

namespace velmora::orm {

namespace {

// Texts longer than this go as memo parameters.
constexpr size_t kMaxCaracteresString = 8000;

// Every concrete ObtenerSQL calls this, so PrepararSQL on a select, insert, update or delete
// throws EORMError.
[[noreturn]] void NoUsar() { throw EORMError("No usar"); }

}  // namespace

// The list must not be empty, since the last item is Count() - 1. Example: with two parameters
// already present, one more is appended, Count becomes 3, and item 2 is named "Param3".
std::string NombrarUltimoParametro(TParams& params) {
  std::string nombre = "Param" + std::to_string(params.Count());
  params.Items(params.Count() - 1).SetName(nombre);
  return nombre;
}

// ---------------------------------------------------------------------------------------------
// TSQLStatement

TSQLStatement::~TSQLStatement() = default;

// The first read creates the list and marks it as owned; later reads return the same list.
TParams& TSQLStatement::SQLParams() {
  if (FSQLParams == nullptr) {
    FParamsPropios = std::make_unique<TParams>();
    FSQLParams = FParamsPropios.get();
    FOwnSQLParams = true;
  }
  return *FSQLParams;
}

// Passing the list already in use does nothing, so handing the owned list back does not destroy
// it. Any other value, null included, drops the owned list, and the next SQLParams read makes a
// fresh one.
void TSQLStatement::SetSQLParams(TParams* params) {
  if (params == FSQLParams) return;
  FParamsPropios.reset();
  FSQLParams = params;
  FOwnSQLParams = false;
}

std::string TSQLStatement::ObtenerSQL() const { return std::string(); }

void TSQLStatement::PrepararSQL() { FSQLString = ObtenerSQL(); }

// Every append goes through SQLParams, so the list is created if there is none yet.
TParam& TSQLStatement::NuevoParametro(bool paramInputOutput) {
  TParam& p = SQLParams().Add();
  p.SetParamType(paramInputOutput ? TParamType::ptInputOutput : TParamType::ptInput);
  return p;
}

// The declared kind chooses the field type. For tdInteger, an Int64 value becomes ftLargeint. For
// tdString, 8000 characters as measured by Utf8Length stay ftString, while 8001 becomes ftMemo.
std::string TSQLStatement::AgregarParametro(TORMTipoDato TipoParametro, const TValor& valor,
                                            bool paramInputOutput) {
  TParam& p = NuevoParametro(paramInputOutput);
  switch (TipoParametro) {
    case tdInteger:
      p.SetDataType(valor.Tipo() == TTipoValor::vtInt64 ? TFieldType::ftLargeint
                                                        : TFieldType::ftInteger);
      break;
    case tdNumeric: p.SetDataType(TFieldType::ftBCD); break;
    case tdFloat: p.SetDataType(TFieldType::ftFloat); break;
    case tdString:
      p.SetDataType(Utf8Length(valor.AsString(FormatoORM())) <= kMaxCaracteresString
                        ? TFieldType::ftString
                        : TFieldType::ftMemo);
      break;
    case tdDate: p.SetDataType(TFieldType::ftDate); break;
    case tdTime: p.SetDataType(TFieldType::ftTime); break;
    case tdDateTime: p.SetDataType(TFieldType::ftDateTime); break;
    case tdBlobText: p.SetDataType(TFieldType::ftMemo); break;
    case tdBlobBinary: p.SetDataType(TFieldType::ftBlob); break;
    case tdBoolean: p.SetDataType(TFieldType::ftBoolean); break;
    case tdTimeStamp: p.SetDataType(TFieldType::ftTimeStamp); break;
    case tdDesconocido:
    case tdInt64: break;  // the kind follows the value
  }
  p.SetValue(valor);
  return NombrarUltimoParametro(SQLParams());
}

// The declared kind is ignored; the stream's bytes always go in as ftTypedBinary.
std::string TSQLStatement::AgregarParametro(TORMTipoDato /*TipoParametro*/,
                                            const TMemoryStream& Stream, bool paramInputOutput) {
  TParam& p = NuevoParametro(paramInputOutput);
  p.LoadFromStream(Stream, TFieldType::ftTypedBinary);
  return NombrarUltimoParametro(SQLParams());
}

// ---------------------------------------------------------------------------------------------
// TSelectStatement

TSelectStatement::TSelectStatement(TORMColeccionCampos* Campos, TExpresionCondicion* Condicion,
                                   TExpresionOrdenamiento* Orden,
                                   TExpresionAgrupamiento* Agrupamiento,
                                   TExpresionCondicion* FiltroHaving,
                                   TExpresionRelacion* Relaciones, int32_t CantFilas,
                                   int32_t TamPagina, int32_t NroPagina, bool SinDuplicados)
    : FSinDuplicados(SinDuplicados),
      FCantFilas(CantFilas),
      FTamPagina(TamPagina),
      FNroPagina(NroPagina),
      FColeccionCampos(Campos),
      FCondicion(Condicion),
      FOrden(Orden),
      FAgrupamiento(Agrupamiento),
      FFiltroHaving(FiltroHaving),
      FRelaciones(Relaciones) {}

// All five expressions start as none, so each one is made empty on first read and destroyed with
// the statement.
TSelectStatement::TSelectStatement(TORMColeccionCampos* Campos, int32_t CantFilas,
                                   int32_t TamPagina, int32_t NroPagina, bool SinDuplicados)
    : TSelectStatement(Campos, nullptr, nullptr, nullptr, nullptr, nullptr, CantFilas, TamPagina,
                       NroPagina, SinDuplicados) {}

// All counts are 0 and duplicates are allowed.
TSelectStatement::TSelectStatement(TORMColeccionCampos* Campos)
    : TSelectStatement(Campos, 0, 0, 0, false) {}

// The dataset goes first. Then, for each of the five expressions, the one made on demand is
// destroyed, and a given one only when FLiberarExpresiones is set.
TSelectStatement::~TSelectStatement() {
  FDataSet.reset();
  FCondicion.Liberar(FLiberarExpresiones);
  FOrden.Liberar(FLiberarExpresiones);
  FAgrupamiento.Liberar(FLiberarExpresiones);
  FFiltroHaving.Liberar(FLiberarExpresiones);
  FRelaciones.Liberar(FLiberarExpresiones);
}

std::string TSelectStatement::ObtenerSQL() const { NoUsar(); }

// A new dataset invalidates the cached count; -1 marks it as not counted yet.
void TSelectStatement::SetDatos(std::unique_ptr<TDataSet> datos) {
  FDataSet = std::move(datos);
  FRecordCount = -1;
}

// An inactive dataset is opened and walked once, and the cursor is left on the first row. Example:
// three rows give n = 3, which is cached, so rows added later are not seen until SetDatos runs
// again.
int32_t TSelectStatement::RecordCount() {
  if (FRecordCount >= 0) return FRecordCount;
  if (!FDataSet) return 0;
  if (!FDataSet->Active()) FDataSet->Open();
  int32_t n = 0;
  FDataSet->First();
  while (!FDataSet->Eof()) {
    ++n;
    FDataSet->Next();
  }
  FDataSet->First();
  FRecordCount = n;
  return n;
}

// ---------------------------------------------------------------------------------------------
// Generators and the other statements

int TORMColeccionGenerador::Agregar(std::unique_ptr<TORMGenerador> generador) {
  // A null generator is rejected; the answer is the new item's position, so adding to a list of
  // two returns 2.
  if (!generador) throw EORMError("Cannot add a missing generator");
  FItems.push_back(std::move(generador));
  return Count() - 1;
}

TORMGenerador* TORMColeccionGenerador::GetGenerador(int index) const {
  if (index < 0 || index >= Count())
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  return FItems[static_cast<size_t>(index)].get();
}

void TORMColeccionGenerador::SetGenerador(int index, std::unique_ptr<TORMGenerador> Value) {
  // The bounds check comes before the null check, so a bad index reports out_of_range even with a
  // null Value; the replaced generator is destroyed.
  GetGenerador(index);  // range check
  if (!Value) throw EORMError("Cannot put a missing generator into a list");
  FItems[static_cast<size_t>(index)] = std::move(Value);
}

// The generator list exists from construction, so Generadores() can dereference it without a
// check.
TInsertStatement::TInsertStatement(TORMColeccionCampos* Campos)
    : FCampos(Campos), FGeneradores(std::make_unique<TORMColeccionGenerador>()) {}

std::string TInsertStatement::ObtenerSQL() const { NoUsar(); }

TUpdateStatement::TUpdateStatement(TORMColeccionCampos* Campos, TExpresionCondicion* Condicion,
                                   TExpresionCondicion* FiltroHaving,
                                   TExpresionRelacion* Relaciones)
    : FCampos(Campos),
      FCondicion(Condicion),
      FFiltroHaving(FiltroHaving),
      FRelaciones(Relaciones) {}

TUpdateStatement::TUpdateStatement(TORMColeccionCampos* Campos)
    : TUpdateStatement(Campos, nullptr, nullptr, nullptr) {}

TUpdateStatement::~TUpdateStatement() {
  FCondicion.Liberar(FLiberarExpresiones);
  FFiltroHaving.Liberar(FLiberarExpresiones);
  FRelaciones.Liberar(FLiberarExpresiones);
}

std::string TUpdateStatement::ObtenerSQL() const { NoUsar(); }

TDeleteStatement::TDeleteStatement(std::string Schema, std::string Tabla,
                                   TExpresionCondicion* Condicion,
                                   TExpresionCondicion* FiltroHaving,
                                   TExpresionRelacion* Relaciones)
    : FSchema(std::move(Schema)),
      FTabla(std::move(Tabla)),
      FCondicion(Condicion),
      FFiltroHaving(FiltroHaving),
      FRelaciones(Relaciones) {}

// The table and schema are kept as given; the three expressions start as none and are made on
// demand.
TDeleteStatement::TDeleteStatement(std::string Schema, std::string Tabla)
    : TDeleteStatement(std::move(Schema), std::move(Tabla), nullptr, nullptr, nullptr) {}

TDeleteStatement::~TDeleteStatement() {
  FCondicion.Liberar(FLiberarExpresiones);
  FFiltroHaving.Liberar(FLiberarExpresiones);
  FRelaciones.Liberar(FLiberarExpresiones);
}

std::string TDeleteStatement::ObtenerSQL() const { NoUsar(); }

}  // namespace velmora::orm
