/*
 * Manages a collection of entities that share one prototype field list (FCampos). It loads rows
 * through select statements built from the condition, order, grouping and having expressions,
 * which are created the first time they are asked for. It saves changes and carries out pending
 * deletes and physical deletes, runs aggregate queries, and offers in-memory services such as
 * filling a combo, sorting, summing, CSV export and an in-memory dataset. FItems owns the
 * entities; a removed entity that is not new moves to FEntidadesEliminadas until Guardar or
 * EliminarPendientes deletes it in the database. Every statement is given
 * SetLiberarExpresiones(false), because the expressions passed to it belong to the collection or
 * the caller.
 */
#include "orm/uColeccionEntidades.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/DateTime.h"

namespace velmora::orm {

TORMColeccionEntidades::TORMColeccionEntidades()
    : FCampos(std::make_unique<TORMColeccionCampos>()) {}

TORMColeccionEntidades::~TORMColeccionEntidades() {
  FSelectStatement.reset();
  FDataSet.reset();
  FItems.clear();
  FEntidadesEliminadas.clear();
}

// Compares pointers and answers -1 when the item is not held.
int TORMColeccionEntidades::IndexOf(const TORMEntidadBase* Item) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == Item) return static_cast<int>(i);
  return -1;
}

void TORMColeccionEntidades::SetORMCampos(const TORMColeccionCampos& campos) {
  // The collection keeps clones, so later changes to the list passed in do not reach it.
  FCampos = campos.Clonar();
}

void TORMColeccionEntidades::SetEsNueva(bool v) {
  for (auto& e : FItems) e->SetEsNueva(v);
}

void TORMColeccionEntidades::Adoptar(TORMEntidadBase* entidad) {
  // Takes ownership of the raw pointer; the entity must not already be owned by anything else.
  FItems.emplace_back(entidad);
  entidad->FColeccion = this;
}

std::unique_ptr<TORMEntidadBase> TORMColeccionEntidades::Soltar(TORMEntidadBase* entidad) {
  auto it =
      std::find_if(FItems.begin(), FItems.end(), [&](const auto& p) { return p.get() == entidad; });
  // An entity that is not held gives a null pointer and leaves the list unchanged.
  if (it == FItems.end()) return nullptr;
  std::unique_ptr<TORMEntidadBase> owned = std::move(*it);
  FItems.erase(it);
  owned->FColeccion = nullptr;
  return owned;
}

TORMEntidadConexion* TORMColeccionEntidades::Conexion() {
  // Passes CrearNuevaConexionEntidad as the factory that Obtener may call when no connection is
  // set yet.
  return FEntidadConexion.Obtener([this] { return CrearNuevaConexionEntidad(); });
}

void TORMColeccionEntidades::SetConexion(TORMEntidadConexion* ConexionEntidad) {
  FEntidadConexion.Asignar(ConexionEntidad);
}

TExpresionCondicion& TORMColeccionEntidades::Condicion() {
  // Created on first use and then kept, so the reference stays valid. The overloads that read
  // FCondicion.get() pass null when the condition was never asked for.
  if (!FCondicion) FCondicion = std::make_unique<TExpresionCondicion>();
  return *FCondicion;
}
TExpresionOrdenamiento& TORMColeccionEntidades::Orden() {
  if (!FOrden) FOrden = std::make_unique<TExpresionOrdenamiento>();
  return *FOrden;
}
TExpresionAgrupamiento& TORMColeccionEntidades::Agrupamiento() {
  if (!FAgrupamiento) FAgrupamiento = std::make_unique<TExpresionAgrupamiento>();
  return *FAgrupamiento;
}
TExpresionCondicion& TORMColeccionEntidades::CondicionAgrupamiento() {
  if (!FFiltroHaving) FFiltroHaving = std::make_unique<TExpresionCondicion>();
  return *FFiltroHaving;
}

// ---------------------------------------------------------------------------------------------
// Loading

TORMEntidadBase* TORMColeccionEntidades::CrearEntidad() { return new TORMEntidadBase(this, false); }

void TORMColeccionEntidades::CargarEntidades(TDataSet& datos) {
  if (!datos.Active()) datos.Open();
  for (datos.First(); !datos.Eof(); datos.Next()) {
    // The loop never appends to FItems itself; CrearEntidad hands the collection to the entity's
    // constructor.
    TORMEntidadBase* entidad = CrearEntidad();
    entidad->SetEsNueva(false);
    entidad->AsignarCamposDesdeDataSet(datos);
    // Assigning the fields from the dataset marks them changed; clearing the flag keeps loaded
    // rows from looking modified to Guardar.
    entidad->ORMCampos().SetFueronCambiados(false);
    entidad->SetConexion(Conexion());
  }
}

int TORMColeccionEntidades::ObtenerMuchos(TExpresionCondicion* Filtro,
                                          TExpresionOrdenamiento* Orden,
                                          TExpresionAgrupamiento* Agrupamiento,
                                          TExpresionRelacion* Relaciones,
                                          TExpresionCondicion* FiltroHaving, int32_t CantFilas,
                                          int32_t TamPagina, int32_t NroPagina,
                                          bool SinDuplicados) {
  // Automatic grouping: when a field aggregates and no grouping is given, every non-aggregate
  // field becomes a group key. Example: Cliente with faNinguna and Importe with faSuma group by a
  // clone of Cliente. The keys are added only to an empty grouping and stay on the collection for
  // later calls.
  if (!Agrupamiento && FCampos->TieneCamposAgregacion()) {
    Agrupamiento = &this->Agrupamiento();
    if (Agrupamiento->Count() == 0)
      for (TORMCampo* campo : *FCampos)
        if (campo->FuncionAgregacion() == faNinguna) Agrupamiento->Agregar(campo->Clonar());
  }
  // A null argument falls back to the default relations, which may themselves be null.
  if (!Relaciones) Relaciones = FRelacionesDefault.get();
  TSelectStatement select(FCampos.get(), Filtro, Orden, Agrupamiento, FiltroHaving, Relaciones,
                          CantFilas, TamPagina, NroPagina, SinDuplicados);
  select.SetLiberarExpresiones(false);
  TORMEntidadConexion* conexion = Conexion();
  // Loads only when there is a connection, the select reports success and data is present;
  // otherwise FItems is left untouched.
  if (conexion && conexion->SQLManager().EjecutarSelect(select) && select.Datos())
    CargarEntidades(*select.Datos());
  // Recorded even when there was no connection or the select failed.
  FLastSQLStatement = select.SQLStatement();
  // Answers the size of the whole collection, not only the number of rows just loaded.
  return Count();
}

int TORMColeccionEntidades::ObtenerMuchos(int32_t CantFilas, int32_t TamPagina, int32_t NroPagina,
                                          bool SinDuplicados) {
  return ObtenerMuchos(FCondicion.get(), FOrden.get(), FAgrupamiento.get(),
                       FRelacionesDefault.get(), FFiltroHaving.get(), CantFilas, TamPagina,
                       NroPagina, SinDuplicados);
}

int TORMColeccionEntidades::ObtenerTodos() {
  TExpresionRelacion ninguna;
  // An empty relation object, not a null pointer, is passed, so the default relations are skipped.
  // No filter, order or paging is applied either.
  return ObtenerMuchos(nullptr, nullptr, nullptr, &ninguna, nullptr, 0, 0, 0, false);
}

TSelectStatement* TORMColeccionEntidades::CrearSelectStatement(
    TExpresionCondicion* Filtro, TExpresionOrdenamiento* Orden,
    TExpresionAgrupamiento* Agrupamiento, TExpresionRelacion* Relaciones,
    TExpresionCondicion* FiltroHaving, int32_t CantFilas, int32_t TamPagina, int32_t NroPagina,
    bool SinDuplicados) {
  if (!Relaciones) Relaciones = FRelacionesDefault.get();
  // Replaces and frees the previous statement and its data. The rows are not turned into entities;
  // the cursor methods below walk them.
  FSelectStatement = std::make_unique<TSelectStatement>(FCampos.get(), Filtro, Orden, Agrupamiento,
                                                        FiltroHaving, Relaciones, CantFilas,
                                                        TamPagina, NroPagina, SinDuplicados);
  FSelectStatement->SetLiberarExpresiones(false);
  if (TORMEntidadConexion* conexion = Conexion())
    conexion->SQLManager().EjecutarSelect(*FSelectStatement);
  FLastSQLStatement = FSelectStatement->SQLStatement();
  return FSelectStatement.get();
}

TSelectStatement* TORMColeccionEntidades::CrearSelectStatement(int32_t CantFilas,
                                                               bool SinDuplicados) {
  return CrearSelectStatement(FCondicion.get(), FOrden.get(), FAgrupamiento.get(),
                              FRelacionesDefault.get(), FFiltroHaving.get(), CantFilas, 0, 0,
                              SinDuplicados);
}

namespace {
TDataSet* DatosAbiertos(const std::unique_ptr<TSelectStatement>& s) {
  // Null unless a statement exists, it has data, and that data is open.
  return s && s->Datos() && s->Datos()->Active() ? s->Datos() : nullptr;
}
}  // namespace

bool TORMColeccionEntidades::Bof() const {
  TDataSet* d = DatosAbiertos(FSelectStatement);
  // Without open data, Bof and Eof both answer true, so a loop that stops at Eof runs zero times.
  return !d || d->Bof();
}
bool TORMColeccionEntidades::Eof() const {
  TDataSet* d = DatosAbiertos(FSelectStatement);
  return !d || d->Eof();
}
void TORMColeccionEntidades::First() {
  if (TDataSet* d = DatosAbiertos(FSelectStatement)) d->First();
}
void TORMColeccionEntidades::Last() {
  if (TDataSet* d = DatosAbiertos(FSelectStatement)) d->Last();
}
void TORMColeccionEntidades::Next() {
  if (TDataSet* d = DatosAbiertos(FSelectStatement)) d->Next();
}

// ---------------------------------------------------------------------------------------------
// Saving and deleting

void TORMColeccionEntidades::Eliminar(int nItem) {
  // An index out of range is ignored.
  if (nItem < 0 || nItem >= Count()) return;
  std::unique_ptr<TORMEntidadBase> item = Soltar(FItems[static_cast<size_t>(nItem)].get());
  // An entity that is still new was never saved, so it is simply destroyed when item goes out of
  // scope. A saved one is queued, with the collection's connection, for deletion in the database.
  if (!item->EsNueva()) {
    item->SetConexion(Conexion());
    FEntidadesEliminadas.push_back(std::move(item));
  }
}

void TORMColeccionEntidades::Eliminar(TORMEntidadBase* Item) {
  const int i = IndexOf(Item);
  if (i >= 0) Eliminar(i);
}

void TORMColeccionEntidades::EliminarTodos() {
  // Walks backwards so the positions of the items not yet visited do not shift.
  for (int i = Count() - 1; i >= 0; --i) Eliminar(i);
}

bool TORMColeccionEntidades::PorCada(const std::vector<std::unique_ptr<TORMEntidadBase>>& entidades,
                                     TORMEntidadConexion* conexion, const std::string* schema,
                                     bool (TORMEntidadBase::*paso)()) {
  // Stops at the first step that fails; the entities before it have already been processed and the
  // rest are left untouched.
  for (const auto& e : entidades) {
    if (schema) e->SetSchema(*schema);
    e->SetConexion(conexion);
    if (!((*e).*paso)()) return false;
  }
  return true;
}

bool TORMColeccionEntidades::EliminarPendientes() {
  // On failure the queue is kept, so a later call can try again.
  if (!PorCada(FEntidadesEliminadas, Conexion(), nullptr, &TORMEntidadBase::Eliminar)) return false;
  FEntidadesEliminadas.clear();
  return true;
}

bool TORMColeccionEntidades::Guardar() {
  TORMEntidadConexion* conexion = Conexion();
  if (!conexion) return false;
  // Pending deletes run before saves, and each entity gets the collection's Schema and connection.
  // The queue is emptied only when both passes succeed.
  return GuardarEnTransaccion(*conexion, *this, [&] {
    const std::string schema = Schema();
    const bool ok = PorCada(FEntidadesEliminadas, conexion, &schema, &TORMEntidadBase::Eliminar) &&
                    PorCada(FItems, conexion, &schema, &TORMEntidadBase::Guardar);
    if (ok) FEntidadesEliminadas.clear();
    return ok;
  });
}

bool TORMColeccionEntidades::EliminarTodosFisico() {
  TORMEntidadConexion* conexion = Conexion();
  if (!conexion) return false;
  TTransaccionPropia transaccion(*conexion);
  // The outcome of the deletes goes to Terminar, and its answer decides whether FItems is emptied.
  const bool ok =
      transaccion.Terminar(PorCada(FItems, conexion, nullptr, &TORMEntidadBase::Eliminar));
  // Deleted entities are dropped from memory; they do not pass through FEntidadesEliminadas.
  if (ok) FItems.clear();
  return ok;
}

bool TORMColeccionEntidades::Actualizar(TExpresionCondicion* Condicion,
                                        TExpresionCondicion* FiltroHaving) {
  // A null argument means the collection's own condition and having filter, created empty when
  // needed.
  if (!Condicion) Condicion = &this->Condicion();
  if (!FiltroHaving) FiltroHaving = &CondicionAgrupamiento();
  TUpdateStatement update(FCampos.get(), Condicion, FiltroHaving, nullptr);
  update.SetLiberarExpresiones(false);
  TORMEntidadConexion* conexion = Conexion();
  if (!conexion || !conexion->SQLManager().EjecutarUpdate(update)) return false;
  // Success means at least one row was updated, or no SQL was generated. Example: a statement that
  // matched 0 rows answers false.
  return update.RegistrosActualizados() > 0 || update.SQLStatement().empty();
}

bool TORMColeccionEntidades::Eliminar(TExpresionCondicion* Condicion,
                                      TExpresionCondicion* FiltroHaving) {
  if (!Condicion) Condicion = &this->Condicion();
  if (!FiltroHaving) FiltroHaving = &CondicionAgrupamiento();
  // The table name comes from the first prototype field; with an empty prototype it is the empty
  // string.
  const std::string tabla = FCampos->Count() > 0 ? FCampos->GetORMCampo(0)->Tabla() : std::string();
  TDeleteStatement del(Schema(), tabla, Condicion, FiltroHaving, nullptr);
  del.SetLiberarExpresiones(false);
  if (TORMEntidadConexion* conexion = Conexion()) conexion->SQLManager().EjecutarDelete(del);
  return true;
}

void TORMColeccionEntidades::Excluir(const std::vector<int>& campos) {
  // Writes through to the shared definitions. An invalid index throws out_of_range after the
  // earlier indexes have already been marked.
  for (int i : campos) FCampos->GetORMCampo(i)->SetExcluido(true);
}

// ---------------------------------------------------------------------------------------------
// Aggregates

TValor TORMColeccionEntidades::EjecutarFuncionAgregacion(
    const TORMCampo& campo, TORMFuncionAgregacion fx, TORMTipoDato tipo,
    TExpresionCondicion* Filtro, TExpresionAgrupamiento* Agrupamiento,
    TExpresionRelacion* Relaciones, TExpresionCondicion* FiltroHaving, int32_t CantFilas,
    int32_t TamPagina, int32_t NroPagina, bool SinDuplicados) {
  (void)TamPagina;
  (void)NroPagina;
  // A one-field temporary list: the field is aliased "EjecutarFuncionAgregacion", accepts null and
  // carries fx. TamPagina and NroPagina are not used; 0 is passed for both.
  TORMColeccionCampos lista;
  lista.SetSchema(Schema());
  lista.Agregar(std::make_unique<TORMCampo>(
      campo.Tabla(), campo.Nombre(), "", "EjecutarFuncionAgregacion", "", 0, 0, 0, 0, false, false,
      false, true, tipo, fx, TValor(), campo.EsLiteral()));
  TSelectStatement select(&lista, Filtro, nullptr, Agrupamiento, FiltroHaving, Relaciones,
                          CantFilas, 0, 0, SinDuplicados);
  select.SetLiberarExpresiones(false);
  TORMEntidadConexion* conexion = Conexion();
  // An int32 0 is the answer for no connection, a failed select, no rows, or any type not listed
  // below.
  if (!conexion || !conexion->SQLManager().EjecutarSelect(select)) return TValor(int32_t{0});
  TDataSet* datos = select.Datos();
  if (!datos || datos->Eof()) return TValor(int32_t{0});
  // The requested type picks how the first column is read. Example: tdInt64 or tdString falls to
  // the default case and answers 0.
  switch (tipo) {
    case tdInteger: return TValor(datos->AsInteger(0));
    case tdNumeric:
    case tdFloat: return TValor(datos->AsFloat(0));
    case tdDate:
    case tdDateTime: return TValor::FromDateTime(datos->AsDateTime(0));
    default: return TValor(int32_t{0});
  }
}

int32_t TORMColeccionEntidades::ObtenerCantidad() {
  return ObtenerCantidad(FCondicion.get(), FAgrupamiento.get(), FRelacionesDefault.get(),
                         FFiltroHaving.get(), 0, 0, 0, false);
}

int32_t TORMColeccionEntidades::ObtenerCantidad(TExpresionCondicion* Filtro,
                                                TExpresionAgrupamiento* Agrupamiento,
                                                TExpresionRelacion* Relaciones,
                                                TExpresionCondicion* FiltroHaving,
                                                int32_t CantFilas, int32_t TamPagina,
                                                int32_t NroPagina, bool SinDuplicados) {
  // An empty prototype answers 0 without running a query; otherwise the row count is taken on the
  // first field.
  if (FCampos->Count() == 0) return 0;
  return EjecutarFuncionAgregacion(*FCampos->GetORMCampo(0), faCantidadFilas, tdInteger, Filtro,
                                   Agrupamiento, Relaciones, FiltroHaving, CantFilas, TamPagina,
                                   NroPagina, SinDuplicados)
      .AsInteger(FormatSettings::Invariant());
}

long double TORMColeccionEntidades::AgregadoExtendido(int indiceCampo, TORMFuncionAgregacion fx) {
  // The field's own declared type picks how the result is read, so only integer, numeric, float,
  // date and datetime columns produce a value other than 0.
  const TORMCampo& campo = *FCampos->GetORMCampo(indiceCampo);
  return EjecutarFuncionAgregacion(campo, fx, campo.TipoDato(), FCondicion.get(),
                                   FAgrupamiento.get(), FRelacionesDefault.get(),
                                   FFiltroHaving.get(), 0, 0, 0, false)
      .AsDouble(FormatSettings::Invariant());
}

long double TORMColeccionEntidades::ObtenerMax(int i) { return AgregadoExtendido(i, faMaximo); }
long double TORMColeccionEntidades::ObtenerMin(int i) { return AgregadoExtendido(i, faMinimo); }
long double TORMColeccionEntidades::ObtenerSuma(int i) { return AgregadoExtendido(i, faSuma); }
long double TORMColeccionEntidades::ObtenerPromedio(int i) {
  return AgregadoExtendido(i, faPromedio);
}

long double TORMColeccionEntidades::ObtenerSuma(const TORMCampo& unCampo) {
  return EjecutarFuncionAgregacion(unCampo, faSuma, unCampo.TipoDato(), FCondicion.get(),
                                   FAgrupamiento.get(), FRelacionesDefault.get(),
                                   FFiltroHaving.get(), 0, 0, 0, false)
      .AsDouble(FormatSettings::Invariant());
}

long double TORMColeccionEntidades::ObtenerPromedio(const TORMCampo& unCampo) {
  return EjecutarFuncionAgregacion(unCampo, faPromedio, unCampo.TipoDato(), FCondicion.get(),
                                   FAgrupamiento.get(), FRelacionesDefault.get(),
                                   FFiltroHaving.get(), 0, 0, 0, false)
      .AsDouble(FormatSettings::Invariant());
}

TValor TORMColeccionEntidades::ObtenerFuncionAgregacion(int indiceCampo, TORMFuncionAgregacion fx,
                                                        TORMTipoDato tipoCampo) {
  // Only the filter is passed on; grouping, relations and having are not applied, unlike in the
  // other aggregate helpers.
  return EjecutarFuncionAgregacion(*FCampos->GetORMCampo(indiceCampo), fx, tipoCampo,
                                   FCondicion.get(), nullptr, nullptr, nullptr, 0, 0, 0, false);
}

std::vector<int32_t> TORMColeccionEntidades::ObtenerLista(int indiceCampo, bool sinDuplicados) {
  std::vector<int32_t> lista;
  TORMColeccionCampos campos;
  campos.SetSchema(Schema());
  // A clone, so the temporary list owns a detached copy and the prototype keeps its Padre.
  campos.Agregar(FCampos->GetORMCampo(indiceCampo)->Clonar());
  TSelectStatement select(&campos, FCondicion.get(), FOrden.get(), FAgrupamiento.get(),
                          FFiltroHaving.get(), FRelacionesDefault.get(), 0, 0, 0, sinDuplicados);
  select.SetLiberarExpresiones(false);
  TORMEntidadConexion* conexion = Conexion();
  if (!conexion || !conexion->SQLManager().EjecutarSelect(select) || !select.Datos()) return lista;
  TDataSet* datos = select.Datos();
  // Each row's first column is read as an integer.
  for (datos->First(); !datos->Eof(); datos->Next()) lista.push_back(datos->AsInteger(0));
  return lista;
}

bool TORMColeccionEntidades::Existe() {
  if (FCampos->Count() == 0) return false;
  const TORMCampo& primero = *FCampos->GetORMCampo(0);
  TORMColeccionCampos lista;
  lista.SetSchema(Schema());
  lista.Agregar(
      std::make_unique<TORMCampo>(primero.Tabla(), primero.Nombre(), false, primero.TipoDato()));
  TSelectStatement select(&lista, FCondicion.get(), nullptr, FAgrupamiento.get(),
                          FFiltroHaving.get(), FRelacionesDefault.get(), 0, 0, 0, false);
  select.SetLiberarExpresiones(false);
  // The statement is flagged for an existence check. The answer is true only when the first row's
  // first column is non-null and equals 1.
  select.SetEjecutarExiste(true);
  TORMEntidadConexion* conexion = Conexion();
  if (!conexion || !conexion->SQLManager().EjecutarSelect(select) || !select.Datos()) return false;
  TDataSet* datos = select.Datos();
  return !datos->Eof() && !datos->IsNull(0) && datos->AsInteger(0) == 1;
}

// ---------------------------------------------------------------------------------------------
// In-memory services

void TORMColeccionEntidades::CargarCombo(int IndiceCampoDato, int IndiceCampoDescripcion,
                                         TItemsCombo& ItemsaCargar) {
  // OnChange and Sorted are taken off before Clear and the appends and restored afterwards; the
  // handler is then called once, so it sees only the filled list.
  auto onChange = std::move(ItemsaCargar.OnChange);
  ItemsaCargar.OnChange = nullptr;
  const bool sorted = ItemsaCargar.Sorted;
  ItemsaCargar.Sorted = false;
  ItemsaCargar.Clear();
  ItemsaCargar.Items.reserve(FItems.size());
  for (auto& e : FItems)
    ItemsaCargar.Items.push_back({e->Campo(IndiceCampoDescripcion)->AsString(),
                                  new TDatoCombo(e->Campo(IndiceCampoDato)->ValorActual())});
  ItemsaCargar.Sorted = sorted;
  if (onChange) {
    ItemsaCargar.OnChange = std::move(onChange);
    ItemsaCargar.OnChange();
  }
}

void TORMColeccionEntidades::Sort(int campo, TORMTipoOrden orden) {
  Sort(std::vector<int>{campo}, {orden});
}

namespace {
// -1, 0 or 1 comparing two current values: numbers and dates as numbers, the rest as text.
int CompararValores(const TORMCampo& a, const TORMCampo& b) {
  // The type of a decides for both values. Null numeric and date fields read as 0 and sort as 0;
  // text compares byte by byte and is case-sensitive.
  switch (a.TipoDato()) {
    case tdInteger:
    case tdInt64:
    case tdNumeric:
    case tdFloat:
    case tdDate:
    case tdTime:
    case tdDateTime:
    case tdTimeStamp:
    case tdBoolean: {
      const double x = a.AsFloat(), y = b.AsFloat();
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    default: {
      const std::string x = a.AsString(), y = b.AsString();
      return x < y ? -1 : (x > y ? 1 : 0);
    }
  }
}
}  // namespace

void TORMColeccionEntidades::Sort(const std::vector<int>& campos,
                                  const std::vector<TORMTipoOrden>& ordenes) {
  // The keys are kept even when there are too few items to sort.
  FCamposOrden = campos;
  FTiposOrden = ordenes;
  if (FItems.size() < 2) return;
  // Compares key by key until one differs. FTiposOrden needs at least as many entries as campos,
  // since it is indexed with the same k.
  auto comparar = [&](const TORMEntidadBase* x, const TORMEntidadBase* y) {
    for (size_t k = 0; k < FCamposOrden.size(); ++k) {
      int c = CompararValores(*x->Campo(FCamposOrden[k]), *y->Campo(FCamposOrden[k]));
      // Negating the result turns an ascending key into a descending one.
      if (FTiposOrden[k] == toDescendente) c = -c;
      if (c != 0) return c;
    }
    return 0;
  };
  // Quicksort over positions with the middle item as pivot (not stable), as users of the
  // collection expect items that compare equal to come out in no fixed order.
  std::function<void(int, int)> quick = [&](int lo, int hi) {
    while (lo < hi) {
      int i = lo, j = hi;
      // The pivot is held as an entity pointer; swapping unique_ptrs moves ownership but not the
      // objects, so it stays valid during partitioning.
      const TORMEntidadBase* pivot = FItems[static_cast<size_t>((lo + hi) / 2)].get();
      while (i <= j) {
        while (comparar(FItems[static_cast<size_t>(i)].get(), pivot) < 0) ++i;
        while (comparar(FItems[static_cast<size_t>(j)].get(), pivot) > 0) --j;
        if (i <= j) {
          std::swap(FItems[static_cast<size_t>(i)], FItems[static_cast<size_t>(j)]);
          ++i;
          --j;
        }
      }
      // Recurses into the smaller part and loops over the larger one, which keeps the recursion
      // depth logarithmic.
      if (j - lo < hi - i) {
        quick(lo, j);
        lo = i;
      } else {
        quick(i, hi);
        hi = j;
      }
    }
  };
  quick(0, static_cast<int>(FItems.size()) - 1);
}

long double TORMColeccionEntidades::Sumar(int campo) const {
  long double total = 0;
  // Null fields add 0, because AsFloat answers 0 for them.
  for (const auto& e : FItems) total += e->Campo(campo)->AsFloat();
  return total;
}

void TORMColeccionEntidades::GuardarComoCSV(const std::string& nombreArchivo, bool agregarSiExiste,
                                            const FormatSettings& fs) {
  // Checked before the stream is opened, because opening creates the file.
  const bool existia = std::filesystem::exists(nombreArchivo);
  std::ofstream out(nombreArchivo,
                    std::ios::binary | (agregarSiExiste ? std::ios::app : std::ios::trunc));
  if (!out) throw std::runtime_error("No se puede crear el archivo \"" + nombreArchivo + "\"");
  // The header of prototype field names, separated by ';', is written unless the data is being
  // appended to a file that already existed.
  if (!(existia && agregarSiExiste)) {
    std::string cabecera;
    for (int i = 0; i < FCampos->Count(); ++i)
      cabecera += (i ? ";" : "") + FCampos->GetORMCampo(i)->Nombre();
    out << cabecera << "\r\n";
  }
  // fs only affects the date separator; every other value is written through AsString, which uses
  // FormatoORM.
  const std::string& sep = fs.DateSeparator;
  for (const auto& e : FItems) {
    std::string linea;
    for (int i = 0; i < e->ORMCampos().Count(); ++i) {
      if (i > 0) linea += ";";
      const TORMCampo* c = e->Campo(i);
      if (c->TipoDato() == tdDate) {
        // A zero date, which includes a null field, leaves the cell empty. Otherwise the date is
        // written as year, month and day, for example yyyy/mm/dd when the separator is '/'.
        if (c->AsDateTime() != 0) {
          const DateParts d = DecodeDate(c->AsDateTime());
          char buf[32];
          std::snprintf(buf, sizeof buf, "%04d%s%02d%s%02d", d.year, sep.c_str(), d.month,
                        sep.c_str(), d.day);
          linea += buf;
        }
      } else {
        linea += c->AsString();
      }
    }
    out << linea << "\r\n";
  }
  // The stream state is checked once at the end, so any failed write surfaces here.
  if (!out) throw std::runtime_error("No se pudo escribir el archivo \"" + nombreArchivo + "\"");
}

TDataSet& TORMColeccionEntidades::AsDataSet() {
  // Built once and cached; changes to FItems made later do not reach it.
  if (!FDataSet) FDataSet = CrearDataSetEnMemoria();
  return *FDataSet;
}

std::unique_ptr<TFDMemTable> TORMColeccionEntidades::CrearDataSetEnMemoria() {
  auto tabla = std::make_unique<TFDMemTable>();
  for (TORMCampo* c : *FCampos) {
    // The alias is used when there is one, otherwise the field name.
    const std::string nombre = c->AliasCampo().empty() ? c->Nombre() : c->AliasCampo();
    TFieldType tipo = TFieldType::ftUnknown;
    int size = 0;
    switch (c->TipoDato()) {
      case tdDesconocido: tipo = TFieldType::ftUnknown; break;
      case tdInteger: tipo = TFieldType::ftInteger; break;
      case tdInt64: tipo = TFieldType::ftLargeint; break;
      // A numeric column with a scale above 11 becomes a string column; any other, for example one
      // with scale 2, becomes an integer column.
      case tdNumeric: tipo = c->Escala() > 11 ? TFieldType::ftString : TFieldType::ftInteger; break;
      case tdFloat: tipo = TFieldType::ftFloat; break;
      case tdString:
        tipo = TFieldType::ftString;
        // The declared length is used, or 1000 when it is 0.
        size = c->Longitud() ? c->Longitud() : 1000;
        break;
      case tdDate: tipo = TFieldType::ftDate; break;
      case tdTime: tipo = TFieldType::ftTime; break;
      case tdDateTime: tipo = TFieldType::ftDateTime; break;
      case tdBlobText: tipo = TFieldType::ftString; break;
      case tdBlobBinary: tipo = TFieldType::ftBytes; break;
      case tdBoolean: tipo = TFieldType::ftBoolean; break;
      case tdTimeStamp: tipo = TFieldType::ftTimeStamp; break;
    }
    tabla->AddFieldDef(nombre, tipo, size);
  }
  tabla->CreateDataSet();
  for (const auto& e : FItems) {
    tabla->Append();
    // Columns are matched by position, up to the smaller of the entity's field count and the
    // table's.
    for (int i = 0; i < e->ORMCampos().Count() && i < tabla->FieldCount(); ++i) {
      const TORMCampo* c = e->Campo(i);
      // Null fields are left unset in the appended row.
      if (c->EsNulo()) continue;
      // A binary blob that has a stream is stored as its bytes; in every other case the current
      // value is stored.
      if (c->TipoDato() == tdBlobBinary && c->Stream())
        tabla->SetFieldValue(i, TValor(c->Stream()->Bytes()));
      else
        tabla->SetFieldValue(i, c->ValorActual());
    }
    tabla->Post();
  }
  // Leaves the dataset on its first row.
  tabla->First();
  return tabla;
}

}  // namespace velmora::orm
