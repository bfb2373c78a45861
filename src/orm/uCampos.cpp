/*
 * Implements the field model: definitions, fields that hold a value together with the EsNulo and
 * FueCambiado flags, and ordered field lists that own their fields. The typed setters all go
 * through SetValorActual, which also applies the rule that turns an empty text in a numeric column
 * into 0. Clonar, at both the field and the list level, builds fields with fresh definitions, so
 * clones are cut loose from any shared prototype. CopiarValores matches fields by name and checks
 * every name before it writes anything.
 */
#include "orm/uCampos.h"

#include "core/TextUtils.h"

namespace velmora::orm {

namespace {

// Lowers only the bytes 'A' to 'Z'; any other byte, including the parts of a UTF-8 sequence, is
// left as it is, so an accented capital and its small letter do not match.
std::string MinusculasAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

}  // namespace

bool EsTipoNumerico(TORMTipoDato tipo) {
  return tipo == tdInteger || tipo == tdInt64 || tipo == tdNumeric || tipo == tdFloat;
}

// ---------------------------------------------------------------------------------------------
// TORMCampoDefinicion

TORMCampoDefinicion::TORMCampoDefinicion(
    std::string Tabla, std::string NombreCampo, std::string Secuencia, std::string AliasCampo,
    std::string AliasTabla, int32_t Indice, int32_t Longitud, int32_t Precision, int32_t Escala,
    bool EsIdentidad, bool EsClavePrimaria, bool EsClaveForanea, bool AceptaNull,
    TORMTipoDato TipoDato, TORMFuncionAgregacion FuncionAgregacion, TValor ValorPorDefecto)
    : FNombre(std::move(NombreCampo)),
      FTabla(std::move(Tabla)),
      FAliasTabla(std::move(AliasTabla)),
      FAliasCampo(std::move(AliasCampo)),
      FSecuencia(std::move(Secuencia)),
      FIndice(Indice),
      FLongitud(Longitud),
      FPrecision(Precision),
      FEscala(Escala),
      FEsIdentidad(EsIdentidad),
      FEsClavePrimaria(EsClavePrimaria),
      FEsClaveForanea(EsClaveForanea),
      FAceptaNull(AceptaNull),
      FTipoDato(TipoDato),
      FFuncionAgregacion(FuncionAgregacion),
      FValorPorDefecto(std::move(ValorPorDefecto)) {}

// The members not listed keep their in-class defaults; the default value is a text holding an
// empty string.
TORMCampoDefinicion::TORMCampoDefinicion(std::string Tabla, std::string NombreCampo,
                                         TORMTipoDato tipoDato)
    : FNombre(std::move(NombreCampo)),
      FTabla(std::move(Tabla)),
      FTipoDato(tipoDato),
      FValorPorDefecto(std::string()) {}

// ---------------------------------------------------------------------------------------------
// TORMCampo

TORMCampo::TORMCampo(std::string Tabla, std::string NombreCampo, std::string Secuencia,
                     std::string AliasCampo, std::string AliasTabla, int32_t Indice,
                     int32_t Longitud, int32_t Precision, int32_t Escala, bool EsIdentidad,
                     bool EsClavePrimaria, bool EsClaveForanea, bool AceptaNull,
                     TORMTipoDato TipoDato, TORMFuncionAgregacion FuncionAgregacion,
                     TValor ValorPorDefecto, bool esLiteral)
    : FOwnsDef(true),
      FLiteral(esLiteral),
      FDefinicionPropia(std::make_unique<TORMCampoDefinicion>(
          std::move(Tabla), std::move(NombreCampo), std::move(Secuencia), std::move(AliasCampo),
          std::move(AliasTabla), Indice, Longitud, Precision, Escala, EsIdentidad, EsClavePrimaria,
          EsClaveForanea, AceptaNull, TipoDato, FuncionAgregacion, std::move(ValorPorDefecto))),
      FDefinicion(FDefinicionPropia.get()) {
  // Starts from the definition's default; for a numeric type whose default is an empty text, the
  // next call replaces it with 0.
  FValorActual = FDefinicion->ValorPorDefecto();
  AplicarReglaTextoVacio();
}

TORMCampo::TORMCampo(std::string Tabla, std::string NombreCampo, bool literal,
                     TORMTipoDato tipoDato)
    : FOwnsDef(true),
      FLiteral(literal),
      FDefinicionPropia(std::make_unique<TORMCampoDefinicion>(std::move(Tabla),
                                                              std::move(NombreCampo), tipoDato)),
      FDefinicion(FDefinicionPropia.get()) {}

// The definition is only pointed to and not copied; FDefinicionPropia stays empty, so destroying
// the field leaves def alive.
TORMCampo::TORMCampo(TORMCampoDefinicion* def) : FOwnsDef(false), FDefinicion(def) {
  if (def == nullptr) throw EORMError("A field needs a definition");
}

TORMCampo::~TORMCampo() = default;

std::unique_ptr<TORMCampo> TORMCampo::Clonar() const {
  // The new field starts null and unchanged, with parameter index -1, no parameter name and no
  // Padre, because none of these is passed on.
  auto copia = std::make_unique<TORMCampo>(
      Tabla(), Nombre(), Secuencia(), AliasCampo(), AliasTabla(), Indice(), Longitud(), Precision(),
      Escala(), EsIdentidad(), EsClavePrimaria(), EsClaveForanea(), AceptaNull(), TipoDato(),
      FuncionAgregacion(), ValorPorDefecto(), false);
  // A null source is not copied, so the clone keeps the definition's default value. A non-null
  // source goes through SetValorActual, which marks the clone changed.
  if (!FEsNulo) {
    copia->SetValorActual(FValorActual);
    // The bytes are copied into a new stream, so the clone and the source never share one.
    if (FBlobField) copia->FBlobField = std::make_unique<TMemoryStream>(FBlobField->Bytes());
  }
  copia->SetEsNulo(FEsNulo);
  return copia;
}

void TORMCampo::SetEsNulo(bool v) {
  // Only a real transition marks the field changed; calling SetEsNulo(true) on a field that is
  // already null leaves FueCambiado as it was.
  if (v != FEsNulo) FFueCambiado = true;
  FEsNulo = v;
}

void TORMCampo::SetValorActual(const TValor& valor) {
  // While the field is null, even a value equal to the stored one is written, so the field becomes
  // non-null and changed.
  if (FEsNulo || FValorActual != valor) {
    FEsNulo = false;
    FFueCambiado = true;
    FValorActual = valor;
  }
  // Runs even when nothing was stored. Example: SetAsString("") on a tdInteger field stores the
  // empty text, marks the field changed, and then replaces the text with 0.
  AplicarReglaTextoVacio();
}

void TORMCampo::AplicarReglaTextoVacio() {
  // The type comes from the definition, so a shared definition decides the rule for every field
  // that uses it.
  if (FValorActual.EsTextoVacio() && EsTipoNumerico(TipoDato())) FValorActual = TValor::FromByte(0);
}

// While the field is null, the numeric reads answer 0 without looking at the stored value.
int32_t TORMCampo::AsInteger() const { return FEsNulo ? 0 : FValorActual.AsInteger(FormatoORM()); }

int64_t TORMCampo::AsInt64() const { return FEsNulo ? 0 : FValorActual.AsInt64(FormatoORM()); }

double TORMCampo::AsFloat() const { return FEsNulo ? 0 : FValorActual.AsDouble(FormatoORM()); }

long double TORMCampo::AsExtended() const {
  return FEsNulo ? 0 : static_cast<long double>(FValorActual.AsDouble(FormatoORM()));
}

TDateTime TORMCampo::AsDateTime() const {
  return FEsNulo ? 0 : FValorActual.AsDateTime(FormatoORM());
}

bool TORMCampo::AsBoolean() const { return FValorActual.AsBoolean(FormatoORM()); }

std::string TORMCampo::AsString() const { return FValorActual.AsString(FormatoORM()); }

void TORMCampo::SetAsInteger(int32_t v) { SetValorActual(TValor(v)); }
void TORMCampo::SetAsInt64(int64_t v) { SetValorActual(TValor(v)); }
void TORMCampo::SetAsFloat(double v) { SetValorActual(TValor(v)); }
// The long double is narrowed to double before it is stored, so precision beyond double is lost.
void TORMCampo::SetAsExtended(long double v) { SetValorActual(TValor(static_cast<double>(v))); }
void TORMCampo::SetAsDateTime(TDateTime v) { SetValorActual(TValor::FromDateTime(v)); }
void TORMCampo::SetAsBoolean(bool v) { SetValorActual(TValor(v)); }

void TORMCampo::SetAsString(const std::string& v) {
  // A negative Longitud is treated as 0. Example: with Longitud 3, the text "abcdef" is stored as
  // "abc".
  if (Longitud() != 0)
    SetValorActual(TValor(Utf8Left(v, static_cast<size_t>(Longitud() < 0 ? 0 : Longitud()))));
  else
    SetValorActual(TValor(v));
}

TMemoryStream& TORMCampo::AsStream() {
  if (!FBlobField) FBlobField = std::make_unique<TMemoryStream>();
  // Marks the field changed even when the caller only reads the stream. FValorActual is not
  // touched.
  FFueCambiado = true;
  FEsNulo = false;
  return *FBlobField;
}

void TORMCampo::SetAsStream(std::unique_ptr<TMemoryStream> stream) {
  FBlobField = std::move(stream);
  // Passing no stream frees the old one and makes the field null, and also changed if it was not
  // null before.
  SetEsNulo(FBlobField == nullptr);
}

// ---------------------------------------------------------------------------------------------
// TORMColeccionCampos

int TORMColeccionCampos::Agregar(std::unique_ptr<TORMCampo> Campo) {
  // Checked before SetPadre, so a null pointer is rejected and the list is left as it was.
  if (!Campo) throw EORMError("Cannot add a missing field to a field list");
  Campo->SetPadre(this);
  FCampos.push_back(std::move(Campo));
  // The new field is last, so its index is Count() - 1 after the push.
  return Count() - 1;
}

TORMCampo* TORMColeccionCampos::GetORMCampo(int index) const {
  if (index < 0 || index >= Count())
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  return FCampos[static_cast<size_t>(index)].get();
}

void TORMColeccionCampos::SetDOrmCampo(int index, std::unique_ptr<TORMCampo> Value) {
  // The result is thrown away; the call is made only so a bad index throws out_of_range before
  // Value is checked.
  GetORMCampo(index);  // range check
  if (!Value) throw EORMError("Cannot put a missing field into a field list");
  Value->SetPadre(this);
  FCampos[static_cast<size_t>(index)] = std::move(Value);
}

TORMCampo* TORMColeccionCampos::CampoPorNombre(const std::string& sCampo) const {
  // Linear scan that lowers every name on each call; with duplicate names, the first one in list
  // order wins.
  const std::string buscado = MinusculasAscii(sCampo);
  for (const auto& c : FCampos)
    if (MinusculasAscii(c->Nombre()) == buscado) return c.get();
  return nullptr;
}

std::unique_ptr<TORMColeccionCampos> TORMColeccionCampos::Clonar() const {
  auto copia = std::make_unique<TORMColeccionCampos>();
  // Agregar makes the copy the Padre of each clone. GenerarClave is not copied and stays false.
  for (const auto& c : FCampos) copia->Agregar(c->Clonar());
  copia->SetSchema(FSchema);
  return copia;
}

void TORMColeccionCampos::CopiarValores(const TORMColeccionCampos& Campos) {
  // First pass: find every source field before writing anything, so a missing name throws while
  // this list is still unchanged.
  std::vector<const TORMCampo*> origen;
  origen.reserve(FCampos.size());
  for (const auto& c : FCampos) {
    const TORMCampo* o = Campos.CampoPorNombre(c->Nombre());
    if (o == nullptr) throw EORMError("Field '" + c->Nombre() + "' not found in the source list");
    origen.push_back(o);
  }
  for (size_t i = 0; i < FCampos.size(); ++i) {
    // The value comes first because SetValorActual clears EsNulo; the following SetEsNulo brings
    // back the source's null state. The value stored in a null source is still copied over.
    FCampos[i]->SetValorActual(origen[i]->ValorActual());
    FCampos[i]->SetEsNulo(origen[i]->EsNulo());
  }
}

bool TORMColeccionCampos::FueronCambiados() const {
  for (const auto& c : FCampos)
    if (c->FueCambiado()) return true;
  return false;
}

void TORMColeccionCampos::SetFueronCambiados(bool v) {
  for (const auto& c : FCampos) c->SetFueCambiado(v);
}

bool TORMColeccionCampos::TieneCamposAgregacion() const {
  for (const auto& c : FCampos)
    if (c->FuncionAgregacion() != faNinguna) return true;
  return false;
}

std::unique_ptr<TORMCamposEnumerator> TORMColeccionCampos::GetEnumerator() {
  return std::make_unique<TORMCamposEnumerator>(this);
}

bool TORMCamposEnumerator::MoveNext() {
  // The index starts at -1, so the first MoveNext moves to 0. On an empty list it answers false,
  // and GetCurrent would then throw out_of_range for -1.
  if (nCampoIndex + 1 < FColeccion->Count()) {
    ++nCampoIndex;
    return true;
  }
  return false;
}

}  // namespace velmora::orm
