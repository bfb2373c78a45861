/*
 * Implements the parts of a query: conditions (value and field comparisons, IN lists, LIKE, NULL
 * tests, sub-selections and nested expressions), joins between tables with an optional alias, and
 * ordering and grouping lists. Each list owns its items through unique_ptr, refuses a missing item
 * with EORMError and, except TORMCamposRelacion, throws std::out_of_range on an index outside
 * 0..Count()-1. Conditions reach their fields through TCampoConsulta, which owns a field only when
 * no list holds it. Reemplazar walks a condition tree and renames one table to another, which is
 * how a join with an alias makes its own condition refer to that alias.
 */
#include "orm/uExpresiones.h"

#include <stdexcept>

namespace velmora::orm {

namespace {

// The message carries the rejected index, so asking for item 5 of a three-item list throws "List
// index out of bounds (5)".
[[noreturn]] void FueraDeRango(int index) {
  throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

// Valid positions run from 0 to size()-1, so an empty list rejects every index, and a negative
// index is refused before the cast to size_t.
template <typename V>
void ControlarIndice(const V& v, int index) {
  if (index < 0 || static_cast<size_t>(index) >= v.size()) FueraDeRango(index);
}

// Renames only on an exact match of the table name. A null field is skipped, which lets callers
// pass the optional second field of a comparison without checking it first.
void ReemplazarTabla(TORMCampo* campo, const std::string& entidad, const std::string& reemplazo) {
  if (campo != nullptr && campo->Tabla() == entidad) campo->SetTabla(reemplazo);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TCampoConsulta

TCampoConsulta::TCampoConsulta(TORMCampo* campo) : FCampo(campo) {
  // A raw field with no parent becomes the condition's to destroy; one that a list holds is only
  // pointed at, so that list must outlive the condition.
  if (campo != nullptr && campo->Padre() == nullptr) FPropio.reset(campo);
}

// Releasing without deleting keeps FCampo pointing at the list's field while leaving the list as
// its only owner, so the field is never destroyed twice.
TCampoConsulta::TCampoConsulta(std::unique_ptr<TORMCampo> campo) : FCampo(campo.get()) {
  // A field that a list holds stays the list's, however it was handed over.
  if (campo != nullptr && campo->Padre() != nullptr)
    (void)campo.release();
  else
    FPropio = std::move(campo);
}

// ---------------------------------------------------------------------------------------------
// Conditions

void TCondicion::Reemplazar(const std::string&, const std::string&) {}

// The answer is the new item's position, Count()-1 after the push; a missing condition throws
// before the list changes.
int TColeccionCondicion::Agregar(std::unique_ptr<TCondicion> condicion) {
  if (!condicion) throw EORMError("Cannot add a missing condition");
  FItems.push_back(std::move(condicion));
  return Count() - 1;
}

TCondicion* TColeccionCondicion::GetCondicion(int index) const {
  ControlarIndice(FItems, index);
  return FItems[static_cast<size_t>(index)].get();
}

// The old condition at that position is destroyed by the assignment. The index is checked first,
// so an out-of-range index with a missing value throws std::out_of_range rather than EORMError.
void TColeccionCondicion::SetCondicion(int index, std::unique_ptr<TCondicion> Value) {
  ControlarIndice(FItems, index);
  if (!Value) throw EORMError("Cannot put a missing condition into a list");
  FItems[static_cast<size_t>(index)] = std::move(Value);
}

// The first condition of an expression always gets ocNinguno whatever op asks for, so the text
// never starts with AND or OR: Agregar(a) then AgregarConOR(b) leaves a with no operator and b
// with OR. The negation flag is stored on the condition itself.
int TExpresionCondicion::AgregarCon(std::unique_ptr<TCondicion> c, TOperadorCondicion op,
                                    bool negada) {
  if (!c) throw EORMError("Cannot add a missing condition");
  c->SetOperador(Count() > 0 ? op : ocNinguno);
  c->SetNegacion(negada);
  return FCondiciones.Agregar(std::move(c));
}

// Plain Agregar joins with AND, exactly as AgregarConAND does.
int TExpresionCondicion::Agregar(std::unique_ptr<TCondicion> Condicion, bool Negada) {
  return AgregarCon(std::move(Condicion), ocOperadorAND, Negada);
}

int TExpresionCondicion::AgregarConAND(std::unique_ptr<TCondicion> Condicion, bool Negada) {
  return AgregarCon(std::move(Condicion), ocOperadorAND, Negada);
}

int TExpresionCondicion::AgregarConOR(std::unique_ptr<TCondicion> Condicion, bool Negada) {
  return AgregarCon(std::move(Condicion), ocOperadorOR, Negada);
}

// The nested expression is added as one condition of this one, so it becomes a bracketed group
// joined by opCondicion. The returned pointer stays owned here and is valid only while it remains
// in the list; its position is kept for UltimaCondicionAgregada.
TExpresionCondicion* TExpresionCondicion::NuevaExpresion(TOperadorCondicion opCondicion) {
  auto nueva = std::make_unique<TExpresionCondicion>();
  TExpresionCondicion* p = nueva.get();
  FUltimaCondicionAgregadaIndex = AgregarCon(std::move(nueva), opCondicion, false);
  return p;
}

// Only NuevaExpresion updates the kept position, so the Agregar methods never change this answer.
// A position below zero or past the end gives nullptr instead of throwing.
TCondicion* TExpresionCondicion::UltimaCondicionAgregada() const {
  if (FUltimaCondicionAgregadaIndex < 0 || FUltimaCondicionAgregadaIndex >= Count()) return nullptr;
  return FCondiciones.GetCondicion(FUltimaCondicionAgregadaIndex);
}

// Nested expressions are conditions too, so this call reaches every level of the tree.
void TExpresionCondicion::Reemplazar(const std::string& entidad, const std::string& reemplazo) {
  for (int i = 0; i < Count(); ++i) FCondiciones.GetCondicion(i)->Reemplazar(entidad, reemplazo);
}

// A comparison against a value; esLiteral is kept as FUsarLiteral for whoever writes the SQL. A
// construction without a field throws.
TCondicionComparacion::TCondicionComparacion(TCampoConsulta Campo,
                                             TORMTipoComparacion TipoComparacion, TValor Valor,
                                             bool esLiteral)
    : FCampo(std::move(Campo)),
      FTipoComparacion(TipoComparacion),
      FValor(std::move(Valor)),
      FUsarLiteral(esLiteral) {
  if (!FCampo) throw EORMError("A comparison needs a field");
}

// A comparison of one column with another, as in a join condition; FValor is set to 0 on this
// path.
TCondicionComparacion::TCondicionComparacion(TCampoConsulta Campo,
                                             TORMTipoComparacion TipoComparacion,
                                             TCampoConsulta CampoValor)
    : FCampo(std::move(Campo)),
      FCampoValor(std::move(CampoValor)),
      FTipoComparacion(TipoComparacion),
      FValor(0) {
  if (!FCampo) throw EORMError("A comparison needs a field");
}

// The second side is built from a table and a column name with type tdDesconocido and handed over
// as a unique_ptr, so ownership follows the rule of the constructor at 275.
TCondicionComparacion::TCondicionComparacion(TCampoConsulta Campo,
                                             TORMTipoComparacion TipoComparacion,
                                             const std::string& Tabla,
                                             const std::string& NombreCampo)
    : TCondicionComparacion(
          std::move(Campo), TipoComparacion,
          TCampoConsulta(std::make_unique<TORMCampo>(Tabla, NombreCampo, false, tdDesconocido))) {}

// Both sides are renamed, so a column-to-column condition follows the alias on either side.
void TCondicionComparacion::Reemplazar(const std::string& entidad, const std::string& reemplazo) {
  ReemplazarTabla(FCampo.get(), entidad, reemplazo);
  ReemplazarTabla(FCampoValor.get(), entidad, reemplazo);
}

// Each value is boxed in a TORMItemInclusion; order and duplicates are kept, and the answer is the
// new position.
int TColeccionInclusion::Agregar(TValor Valor) {
  FItems.push_back(std::make_unique<TORMItemInclusion>(TORMItemInclusion{std::move(Valor)}));
  return Count() - 1;
}

const TValor& TColeccionInclusion::GetItemInclusion(int index) const {
  ControlarIndice(FItems, index);
  return FItems[static_cast<size_t>(index)]->FValor;
}

void TColeccionInclusion::SetItemInclusion(int index, TValor Value) {
  ControlarIndice(FItems, index);
  FItems[static_cast<size_t>(index)]->FValor = std::move(Value);
}

// The condition owns the value list only when ownsColeccionInclusion is true; otherwise the caller
// must keep the list alive for as long as the condition lives.
TCondicionInclusion::TCondicionInclusion(TCampoConsulta Campo, TColeccionInclusion* Lista,
                                         bool ownsColeccionInclusion)
    : FListaPropia(ownsColeccionInclusion ? Lista : nullptr),
      FCampo(std::move(Campo)),
      FLista(Lista) {
  if (!FCampo) throw EORMError("An inclusion needs a field");
  if (FLista == nullptr) throw EORMError("An inclusion needs a value list");
}

// Releasing into the owning constructor moves ownership of the list to the condition.
TCondicionInclusion::TCondicionInclusion(TCampoConsulta Campo,
                                         std::unique_ptr<TColeccionInclusion> Lista)
    : TCondicionInclusion(std::move(Campo), Lista.release(), true) {}

// Each integer becomes one list value in the given order, so an empty vector gives an empty IN
// list.
TCondicionInclusion::TCondicionInclusion(TCampoConsulta Campo, const std::vector<int32_t>& Lista)
    : TCondicionInclusion(std::move(Campo), std::make_unique<TColeccionInclusion>()) {
  for (int32_t v : Lista) FLista->Agregar(TValor(v));
}

TCondicionInclusion::TCondicionInclusion(TCampoConsulta Campo,
                                         const std::vector<std::string>& Lista)
    : TCondicionInclusion(std::move(Campo), std::make_unique<TColeccionInclusion>()) {
  for (const std::string& v : Lista) FLista->Agregar(TValor(v));
}

// Only the field is renamed; the listed values are data, not table names.
void TCondicionInclusion::Reemplazar(const std::string& entidad, const std::string& reemplazo) {
  ReemplazarTabla(FCampo.get(), entidad, reemplazo);
}

TCondicionLike::TCondicionLike(TCampoConsulta unCampo, std::string CadenaABuscar)
    : FCampo(std::move(unCampo)), FCadenaABuscar(std::move(CadenaABuscar)) {
  if (!FCampo) throw EORMError("A LIKE condition needs a field");
}

void TCondicionLike::Reemplazar(const std::string& entidad, const std::string& reemplazo) {
  ReemplazarTabla(FCampo.get(), entidad, reemplazo);
}

TCondicionNull::TCondicionNull(TCampoConsulta Campo) : FCampo(std::move(Campo)) {
  if (!FCampo) throw EORMError("A NULL test needs a field");
}

void TCondicionNull::Reemplazar(const std::string& entidad, const std::string& reemplazo) {
  ReemplazarTabla(FCampo.get(), entidad, reemplazo);
}

TCondicionSeleccion::TCondicionSeleccion(TCampoConsulta CampoSeleccion,
                                         TCampoConsulta CampoInclusion,
                                         std::unique_ptr<TExpresionCondicion> Condicion,
                                         std::unique_ptr<TExpresionRelacion> Relaciones,
                                         std::unique_ptr<TExpresionAgrupamiento> Agrupamiento,
                                         std::unique_ptr<TExpresionCondicion> FiltroHaving,
                                         bool SinDuplicados)
    : FCampoSeleccion(std::move(CampoSeleccion)),
      FCampoInclusion(std::move(CampoInclusion)),
      FCondicion(std::move(Condicion)),
      FRelaciones(std::move(Relaciones)),
      FAgrupamiento(std::move(Agrupamiento)),
      FFiltroHaving(std::move(FiltroHaving)),
      FSinDuplicados(SinDuplicados) {
  if (!FCampoSeleccion || !FCampoInclusion) throw EORMError("A sub-selection needs two fields");
}

TCondicionSeleccion::~TCondicionSeleccion() = default;

// Only the two linking fields are renamed; the inner condition, joins and HAVING filter of the
// sub-selection are left unchanged.
void TCondicionSeleccion::Reemplazar(const std::string& entidad, const std::string& reemplazo) {
  ReemplazarTabla(FCampoSeleccion.get(), entidad, reemplazo);
  ReemplazarTabla(FCampoInclusion.get(), entidad, reemplazo);
}

// ---------------------------------------------------------------------------------------------
// Relations

std::string TORMCamposRelacion::GetCampo(int index) const {
  // Unlike the other lists, an index out of range answers an empty string instead of throwing.
  if (index < 0 || index >= CantCampos()) return std::string();
  return FCampos[static_cast<size_t>(index)];
}

// An index out of range is ignored silently.
void TORMCamposRelacion::SetCampo(int index, std::string Value) {
  if (index < 0 || index >= CantCampos()) return;
  FCampos[static_cast<size_t>(index)] = std::move(Value);
}

// Columns are appended in order, and that order pairs them with the other side's columns.
int TORMCamposRelacion::Agregar(std::string campo) {
  FCampos.push_back(std::move(campo));
  return CantCampos() - 1;
}

// Both column lists are copied and the join starts with an empty condition expression.
TORMRelacion::TORMRelacion(const TORMCamposRelacion& CamposPrimarios,
                           const TORMCamposRelacion& CamposForaneos, TORMTipoRelacion TipoRelacion)
    : FCamposPrimario(std::make_unique<TORMCamposRelacion>(CamposPrimarios)),
      FCamposForaneo(std::make_unique<TORMCamposRelacion>(CamposForaneos)),
      FTipoRelacion(TipoRelacion),
      FCondicion(std::make_unique<TExpresionCondicion>()) {}

// A one-column join: each side gets a single column under its table.
TORMRelacion::TORMRelacion(const std::string& TablaPrimaria, const std::string& CampoPrimario,
                           const std::string& TablaForanea, const std::string& CampoForaneo,
                           TORMTipoRelacion TipoRelacion)
    : TORMRelacion(TORMCamposRelacion(TablaPrimaria, {CampoPrimario}),
                   TORMCamposRelacion(TablaForanea, {CampoForaneo}), TipoRelacion) {}

TORMRelacion::TORMRelacion(const TORMRelacionDefSimple& Relacion)
    : TORMRelacion(Relacion.CampoPrimario.Tabla, Relacion.CampoPrimario.Campo,
                   Relacion.CampoForaneo.Tabla, Relacion.CampoForaneo.Campo,
                   Relacion.TipoRelacion) {}

TORMRelacion::TORMRelacion(const TORMCampo& CampoPrimario, const TORMCampo& CampoForaneo,
                           TORMTipoRelacion TipoRelacion)
    : TORMRelacion(CampoPrimario.Tabla(), CampoPrimario.Nombre(), CampoForaneo.Tabla(),
                   CampoForaneo.Nombre(), TipoRelacion) {}

// The copy is built from the column lists and join type through the first constructor, so it
// starts with a new empty condition.
std::unique_ptr<TORMRelacion> TORMRelacion::Clonar() const {
  return std::make_unique<TORMRelacion>(*FCamposPrimario, *FCamposForaneo, FTipoRelacion);
}

// Keeps only the first column of each side; for a side with no columns GetCampo answers an empty
// name.
TORMRelacionDefSimple TORMRelacion::ObtenerDefinicion() const {
  TORMRelacionDefSimple d;
  d.CampoPrimario = {FCamposPrimario->Tabla(), FCamposPrimario->GetCampo(0)};
  d.CampoForaneo = {FCamposForaneo->Tabla(), FCamposForaneo->GetCampo(0)};
  d.TipoRelacion = FTipoRelacion;
  return d;
}

// With an alias set, the primary table is renamed to it inside the join's condition: primary table
// clientes with alias c turns clientes.id into c.id. An empty alias leaves the condition
// unchanged.
void TORMRelacion::ActualizarCondiciones() {
  if (!FAlias.empty()) FCondicion->Reemplazar(FCamposPrimario->Tabla(), FAlias);
}

TExpresionRelacion::TExpresionRelacion(const std::string& TablaPrimaria,
                                       const std::string& CampoPrimario,
                                       const std::string& TablaForanea,
                                       const std::string& CampoForaneo,
                                       TORMTipoRelacion TipoRelacion) {
  Agregar(std::make_unique<TORMRelacion>(TablaPrimaria, CampoPrimario, TablaForanea, CampoForaneo,
                                         TipoRelacion));
}

TExpresionRelacion::TExpresionRelacion(const std::string& Alias, const std::string& TablaPrimaria,
                                       const std::string& CampoPrimario,
                                       const std::string& TablaForanea,
                                       const std::string& CampoForaneo,
                                       TORMTipoRelacion TipoRelacion) {
  Agregar(Alias, TablaPrimaria, CampoPrimario, TablaForanea, CampoForaneo, TipoRelacion);
}

TExpresionRelacion::TExpresionRelacion(std::unique_ptr<TORMRelacion> Relacion) {
  Agregar(std::move(Relacion));
}

int TExpresionRelacion::Agregar(const std::string& AliasRelacion, const std::string& TablaPrimaria,
                                const std::string& CampoPrimario, const std::string& TablaForanea,
                                const std::string& CampoForaneo, TORMTipoRelacion TipoRelacion) {
  // The join is built first and given its alias before it enters the list.
  auto r = std::make_unique<TORMRelacion>(TablaPrimaria, CampoPrimario, TablaForanea, CampoForaneo,
                                          TipoRelacion);
  r->SetAlias(AliasRelacion);
  return Agregar(std::move(r));
}

int TExpresionRelacion::Agregar(std::unique_ptr<TORMRelacion> Relacion) {
  // Refuses a missing relation with EORMError before the list changes; the answer is the new
  // position, Count()-1.
  if (!Relacion) throw EORMError("Cannot add a missing relation");
  FItems.push_back(std::move(Relacion));
  return Count() - 1;
}

int TExpresionRelacion::Agregar(const std::string& Alias, std::unique_ptr<TORMRelacion> Relacion) {
  // The null check must come first because SetAlias dereferences the relation.
  if (!Relacion) throw EORMError("Cannot add a missing relation");
  Relacion->SetAlias(Alias);
  return Agregar(std::move(Relacion));
}

std::unique_ptr<TExpresionRelacion> TExpresionRelacion::Clonar() const {
  auto copia = std::make_unique<TExpresionRelacion>();
  // Each relation is copied through TORMRelacion::Clonar, in order.
  for (const auto& r : FItems) copia->Agregar(r->Clonar());
  return copia;
}

// An alias is matched first, and a join that has one is never found by its table name. The first
// match wins, so two joins of the same table without aliases always give the earlier one.
TORMRelacion* TExpresionRelacion::ObtenerRelacion(const std::string& tabla) const {
  for (const auto& r : FItems)
    if (r->Alias() == tabla || (r->Alias().empty() && r->CamposPrimario().Tabla() == tabla))
      return r.get();
  return nullptr;
}

void TExpresionRelacion::ActualizarCondiciones() {
  for (const auto& r : FItems) r->ActualizarCondiciones();
}

TORMRelacion* TExpresionRelacion::GetRelacion(int index) const {
  ControlarIndice(FItems, index);
  return FItems[static_cast<size_t>(index)].get();
}

void TExpresionRelacion::SetRelacion(int index, std::unique_ptr<TORMRelacion> Value) {
  // Checked like the condition list: the index before the missing value, and the replaced join is
  // destroyed.
  ControlarIndice(FItems, index);
  if (!Value) throw EORMError("Cannot put a missing relation into a list");
  FItems[static_cast<size_t>(index)] = std::move(Value);
}

// ---------------------------------------------------------------------------------------------
// Ordering and grouping

int TExpresionOrdenamiento::Agregar(TCampoConsulta Campo, TORMTipoOrden TipoOrden) {
  // A TCampoConsulta without a field is refused; the ordering takes over the field by moving it
  // in.
  if (!Campo) throw EORMError("An ordering needs a field");
  FItems.push_back(std::make_unique<TOrdenamiento>(std::move(Campo), TipoOrden));
  return Count() - 1;
}

TOrdenamiento* TExpresionOrdenamiento::GetOrdenamiento(int index) const {
  ControlarIndice(FItems, index);
  return FItems[static_cast<size_t>(index)].get();
}

void TExpresionOrdenamiento::SetOrdenamiento(int index, std::unique_ptr<TOrdenamiento> Value) {
  ControlarIndice(FItems, index);
  if (!Value) throw EORMError("Cannot put a missing ordering into a list");
  FItems[static_cast<size_t>(index)] = std::move(Value);
}

// The grouping list owns each field it receives.
int TExpresionAgrupamiento::Agregar(std::unique_ptr<TORMCampo> Campo) {
  if (!Campo) throw EORMError("A grouping needs a field");
  FItems.push_back(std::move(Campo));
  return Count() - 1;
}

TORMCampo* TExpresionAgrupamiento::GetAgrupamiento(int index) const {
  ControlarIndice(FItems, index);
  return FItems[static_cast<size_t>(index)].get();
}

void TExpresionAgrupamiento::SetAgrupamiento(int index, std::unique_ptr<TORMCampo> Value) {
  ControlarIndice(FItems, index);
  if (!Value) throw EORMError("Cannot put a missing field into a grouping");
  FItems[static_cast<size_t>(index)] = std::move(Value);
}

}  // namespace velmora::orm
