/*
 * Implements the persistent entity: a set of ORM fields bound to one table, read and written
 * through statements that its connection's SQL manager runs. An entity built from a collection
 * takes field definitions and schema from that collection and is adopted by it; one built without
 * a collection calls PersonalizarEntidad instead. A read builds a TSelectStatement and copies the
 * first result row into the fields by position. Guardar saves the associated parent entities, then
 * its own row (insert or update), then the associated collections, all inside
 * GuardarEnTransaccion. TEstadoPrevioGuardado records field values and new flags across an entity
 * and its associations so they can be put back; CargarCombo fills a pick list from two columns.
 */
#include "orm/uEntidades.h"

#include <algorithm>

#include "orm/uColeccionEntidades.h"

namespace velmora::orm {

// ---------------------------------------------------------------------------------------------
// Associations

TORMEntidadAsociada::TORMEntidadAsociada(std::unique_ptr<TORMEntidadBase> unaEntidad)
    : FEntidad(std::move(unaEntidad)) {}
// An association built this way holds a collection; the other constructor gives one that holds a
// single entity.
TORMEntidadAsociada::TORMEntidadAsociada(std::unique_ptr<TORMColeccionEntidades> unaColeccion)
    : FColeccion(std::move(unaColeccion)) {}
TORMEntidadAsociada::~TORMEntidadAsociada() = default;

void TORMEntidadAsociada::AgregarCamposRelacionados(int32_t nCampoOrigen, int32_t nCampoDestino) {
  // Pairs are kept in the order added, and GetCamposRelacionados(r) reads them back by that index.
  FCamposRelacionados.push_back(TORMCamposRelacionados{nCampoOrigen, nCampoDestino});
}

// ---------------------------------------------------------------------------------------------
// Construction

TORMEntidadBase::TORMEntidadBase(std::string Tabla) : FTabla(std::move(Tabla)) {}

TORMEntidadBase::TORMEntidadBase(TORMColeccionEntidades* Coleccion, bool ComoEntidadNueva) {
  // All setup happens in Crear.
  Crear(Coleccion, ComoEntidadNueva);
}

void TORMEntidadBase::Crear(TORMColeccionEntidades* Coleccion, bool ComoEntidadNueva) {
  FTag = 0;
  // Every entity starts with its own field collection, with key generation turned on.
  FCampos = std::make_unique<TORMColeccionCampos>();
  FCampos->SetGenerarClave(true);
  if (Coleccion) {
    TORMColeccionCampos& prototipo = Coleccion->ORMCampos();
    for (TORMCampo* campo : prototipo)
      FCampos->Agregar(std::make_unique<TORMCampo>(&campo->Definicion()));
    FCampos->SetSchema(prototipo.Schema());
    // The collection adopts the entity before FEsNueva and the connection are set.
    Coleccion->Adoptar(this);
  } else {
    PersonalizarEntidad();
  }
  FEsNueva = ComoEntidadNueva;
  // The collection's connection is taken only when there is a collection; otherwise the connection
  // is left to Conexion().
  if (Coleccion) FEntidadConexion.Asignar(Coleccion->Conexion());
}

TORMEntidadBase::~TORMEntidadBase() {
  // The associated objects go before the wrapper they borrow.
  FColeccionesAsociadas.clear();
  FEntidadesAsociadas.clear();
  FCampos.reset();
}

void TORMEntidadBase::SetORMCampos(std::unique_ptr<TORMColeccionCampos> campos) {
  FCampos = std::move(campos);
}

TORMEntidadConexion* TORMEntidadBase::Conexion() {
  // The factory lambda is passed so that CrearNuevaConexionEntidad runs only when Obtener calls
  // it.
  return FEntidadConexion.Obtener([this] { return CrearNuevaConexionEntidad(); });
}

void TORMEntidadBase::SetConexion(TORMEntidadConexion* ConexionEntidad) {
  FEntidadConexion.Asignar(ConexionEntidad);
}

void TORMEntidadBase::AsignarColeccion(TORMColeccionEntidades* unaColeccion) {
  // Moving to the same collection does nothing.
  if (unaColeccion == FColeccion) return;
  std::unique_ptr<TORMEntidadBase> self;
  // Soltar hands back ownership of this entity as a unique_ptr; the release calls below stop it
  // from deleting the entity when self leaves scope.
  if (FColeccion) self = FColeccion->Soltar(this);
  if (unaColeccion) {
    (void)self.release();
    unaColeccion->Adoptar(this);
  } else {
    (void)self.release();  // the caller owns a stand-alone entity
  }
}

void TORMEntidadBase::Excluir(const std::vector<int>& campos) {
  // Every index must be a valid field index for Campo.
  for (int i : campos) Campo(i)->SetExcluido(true);
}

// ---------------------------------------------------------------------------------------------
// Reading

bool TORMEntidadBase::LeerEntidad(const std::vector<int>& campos,
                                  const std::vector<TORMTipoComparacion>& condiciones,
                                  const std::vector<TValor>& valores) {
  TSelectStatement select(FCampos.get(), 1, 0, 0, false);
  select.SetEntidad(this);
  // campos, condiciones and valores are parallel: entry k pairs a field, a comparison and a value.
  // Each searched field also gets the search value, so a read that finds nothing leaves
  // LeerEntidad(id, 7) with id set to 7 and the entity marked new, ready to insert.
  for (size_t k = 0; k < campos.size(); ++k) {
    TORMCampo* campo = Campo(campos[k]);
    campo->SetValorActual(valores[k]);
    select.Condicion().Agregar(
        std::make_unique<TCondicionComparacion>(TCampoConsulta(campo), condiciones[k], valores[k]));
  }
  return AsignarCamposDesdeSeleccion(select);
}

bool TORMEntidadBase::LeerEntidad(int campo, const TValor& valor) {
  // A single field compared with equality.
  return LeerEntidad(std::vector<int>{campo}, std::vector<TORMTipoComparacion>{tcIgual},
                     std::vector<TValor>{valor});
}

bool TORMEntidadBase::LeerEntidad(const std::vector<int>& campos,
                                  const std::vector<TValor>& valores) {
  // One tcIgual for each field.
  return LeerEntidad(campos, std::vector<TORMTipoComparacion>(campos.size(), tcIgual), valores);
}

void TORMEntidadBase::AgregarCondicionesClave(TExpresionCondicion& condicion) {
  // Adds one equality per primary-key field, using its current value; when there are no key
  // fields, no condition is added.
  for (TORMCampo* campo : *FCampos)
    if (campo->EsClavePrimaria())
      condicion.Agregar(std::make_unique<TCondicionComparacion>(TCampoConsulta(campo), tcIgual,
                                                                campo->ValorActual()));
}

bool TORMEntidadBase::ObtenerEntidad() {
  TSelectStatement select(FCampos.get());
  select.SetEntidad(this);
  AgregarCondicionesClave(select.Condicion());
  return AsignarCamposDesdeSeleccion(select);
}

bool TORMEntidadBase::AsignarCamposDesdeSeleccion(TSelectStatement& select) {
  TORMEntidadConexion* conexion = Conexion();
  // Short-circuit: with no connection the select is never run and ok is false.
  const bool ok = conexion && conexion->SQLManager().EjecutarSelect(select);
  TDataSet* datos = select.Datos();
  // A failed select, a missing or closed dataset, or an empty result all count as not found:
  // change flags are cleared and the entity is marked new, so a later Guardar inserts it.
  if (!ok || !datos || !datos->Active() || datos->Eof()) {
    FCampos->SetFueronCambiados(false);
    FEsNueva = true;
    return false;
  }
  // Columns are copied by position up to the smaller of the two counts; fields past that keep
  // their values.
  const int n = std::min(FCampos->Count(), datos->FieldCount());
  for (int i = 0; i < n; ++i) {
    TORMCampo* campo = Campo(i);
    // Here null is checked before the blob case, so a null blob column marks the field null.
    // AsignarCamposDesdeDataSet checks the blob case first and loads whatever BlobBytes gives.
    if (datos->IsNull(i)) {
      campo->SetEsNulo(true);
    } else if (campo->TipoDato() == tdBlobBinary) {
      campo->AsStream().LoadFromBytes(datos->BlobBytes(i));
    } else {
      campo->SetValorActual(datos->AsVariant(i));
    }
  }
  // A successful read clears the change flags, so ActualizarEntidad has nothing to send until a
  // field is changed.
  FCampos->SetFueronCambiados(false);
  FEsNueva = false;
  return true;
}

void TORMEntidadBase::AsignarCamposDesdeDataSet(const TDataSet& ADataSet) {
  // Copies the current row of a dataset the caller has already positioned. Unlike the select path,
  // change flags are not touched.
  const int n = std::min(FCampos->Count(), ADataSet.FieldCount());
  for (int i = 0; i < n; ++i) {
    TORMCampo* campo = Campo(i);
    if (campo->TipoDato() == tdBlobBinary) {
      campo->AsStream().LoadFromBytes(ADataSet.BlobBytes(i));
    } else if (ADataSet.IsNull(i)) {
      campo->SetEsNulo(true);
    } else {
      campo->SetValorActual(ADataSet.AsVariant(i));
    }
  }
  FEsNueva = false;
}

// ---------------------------------------------------------------------------------------------
// Saving and deleting

bool TORMEntidadBase::InsertarEntidad() {
  TInsertStatement insert(FCampos.get());
  insert.SetEntidad(this);
  const bool ok =
      Conexion()->SQLManager().EjecutarInsert(insert) && insert.RegistrosInsertados() == 1;
  if (ok) FCampos->SetFueronCambiados(false);
  return ok;
}

bool TORMEntidadBase::ActualizarEntidad() {
  // With nothing changed, the update reports success without building a statement.
  if (!FCampos->FueronCambiados()) return true;
  TUpdateStatement update(FCampos.get());
  update.SetEntidad(this);
  AgregarCondicionesClave(update.Condicion());
  // Success needs one updated row, or an empty generated SQL text, which is also accepted.
  const bool ok = Conexion()->SQLManager().EjecutarUpdate(update) &&
                  (update.RegistrosActualizados() == 1 || update.SQLStatement().empty());
  if (ok) FCampos->SetFueronCambiados(false);
  return ok;
}

bool TORMEntidadBase::GuardarEntidadesAsociadas(TORMEntidadConexion* conexion) {
  // Parents are saved first with this entity's connection, so their keys exist before this row is
  // written.
  for (auto& asociada : FEntidadesAsociadas) {
    TORMEntidadBase* entidad = asociada->Entidad();
    entidad->SetConexion(conexion);
    if (!entidad->Guardar()) return false;
    // A parent's new key reaches this entity's foreign key.
    for (int r = 0; r < asociada->CantidadRelaciones(); ++r) {
      const auto& par = asociada->GetCamposRelacionados(r);
      // For the pair (origen 3, destino 0), the parent's field 0 is copied into this entity's
      // field 3.
      Campo(par.CampoOrigen)->SetValorActual(entidad->Campo(par.CampoDestino)->ValorActual());
    }
  }
  return true;
}

bool TORMEntidadBase::GuardarFila() {
  // An existing row is updated; a new one is inserted, and FEsNueva is cleared only when the
  // insert succeeds.
  if (!FEsNueva) return ActualizarEntidad();
  if (!InsertarEntidad()) return false;
  FEsNueva = false;
  return true;
}

bool TORMEntidadBase::GuardarColeccionesAsociadas(TORMEntidadConexion* conexion) {
  for (auto& asociada : FColeccionesAsociadas) {
    TORMColeccionEntidades* coleccion = asociada->ColeccionEntidades();
    // The copy runs the other way here: each item's CampoDestino receives this entity's
    // CampoOrigen. Because this runs after GuardarFila, a key set by the insert reaches the
    // children.
    for (int i = 0; i < coleccion->Count(); ++i)
      for (int r = 0; r < asociada->CantidadRelaciones(); ++r) {
        const auto& par = asociada->GetCamposRelacionados(r);
        coleccion->GetItem(i)
            ->Campo(par.CampoDestino)
            ->SetValorActual(Campo(par.CampoOrigen)->ValorActual());
      }
    coleccion->SetConexion(conexion);
    // The first collection that fails to save stops the rest.
    if (!coleccion->Guardar()) return false;
  }
  return true;
}

bool TORMEntidadBase::Guardar() {
  TORMEntidadConexion* conexion = Conexion();
  if (!conexion) return false;
  // The && chain stops at the first step that fails, and its result is what GuardarEnTransaccion
  // receives from the lambda.
  return GuardarEnTransaccion(*conexion, *this, [&] {
    return GuardarEntidadesAsociadas(conexion) && GuardarFila() &&
           GuardarColeccionesAsociadas(conexion);
  });
}

bool TORMEntidadBase::EliminarPendientesAsociados(TORMEntidadConexion* conexion) {
  // Pending deletions in the associated collections run before this row's delete, so child rows go
  // before the parent row.
  for (auto& asociada : FColeccionesAsociadas) {
    TORMColeccionEntidades* coleccion = asociada->ColeccionEntidades();
    coleccion->SetConexion(conexion);
    if (!coleccion->EliminarPendientes()) return false;
  }
  return true;
}

bool TORMEntidadBase::EliminarFila(TORMEntidadConexion* conexion) {
  // The delete is built from the schema and table alone, then narrowed by the key conditions.
  TDeleteStatement del(Schema(), FTabla);
  del.SetEntidad(this);
  AgregarCondicionesClave(del.Condicion());
  return conexion->SQLManager().EjecutarDelete(del);
}

bool TORMEntidadBase::Eliminar() {
  TORMEntidadConexion* conexion = Conexion();
  if (!conexion) return false;
  TTransaccionPropia transaccion(*conexion);
  // Terminar receives the combined result; a failed child deletion skips the row delete.
  return transaccion.Terminar(EliminarPendientesAsociados(conexion) && EliminarFila(conexion));
}

TORMEntidadBase* TORMEntidadBase::Clonar(TORMColeccionEntidades* Coleccion) {
  // With a collection the copy comes from CrearEntidad; otherwise it is a new stand-alone entity
  // marked new, returned as a raw pointer the caller owns.
  TORMEntidadBase* copia =
      Coleccion ? Coleccion->CrearEntidad() : new TORMEntidadBase(nullptr, true);
  copia->SetORMCampos(FCampos->Clonar());
  // The key-generation flag is copied explicitly after the fields are cloned.
  copia->FCampos->SetGenerarClave(FCampos->GenerarClave());
  copia->FTabla = FTabla;
  copia->FEsNueva = FEsNueva;
  copia->FEnEdicion = FEnEdicion;
  TORMEntidadConexion* conexion = FEntidadConexion.get();
  // The connection is shared only when ConexionPublica is true; otherwise the copy keeps whatever
  // connection it got at creation.
  if (conexion && conexion->ConexionPublica()) copia->SetConexion(conexion);
  return copia;
}

// ---------------------------------------------------------------------------------------------
// The state a failed save puts back

void TEstadoPrevioGuardado::Anotar(TORMEntidadBase& entidad) {
  // Records the new flag and, for each field, its value, null flag and changed flag.
  TEntidadPrevia previa{&entidad, entidad.FEsNueva, {}};
  previa.campos.reserve(static_cast<size_t>(entidad.FCampos->Count()));
  for (TORMCampo* campo : *entidad.FCampos)
    previa.campos.push_back({campo, campo->ValorActual(), campo->EsNulo(), campo->FueCambiado()});
  FEntidades.push_back(std::move(previa));
  // Recurses into associated entities and collections, so the record covers every entity Guardar
  // can touch.
  for (const auto& asociada : entidad.FEntidadesAsociadas) Anotar(*asociada->Entidad());
  for (const auto& asociada : entidad.FColeccionesAsociadas)
    Anotar(*asociada->ColeccionEntidades());
}

void TEstadoPrevioGuardado::Anotar(TORMColeccionEntidades& coleccion) {
  for (int i = 0; i < coleccion.Count(); ++i) Anotar(*coleccion.GetItem(i));
}

void TEstadoPrevioGuardado::Restaurar() {
  // The flags are applied after the value, so whatever SetValorActual does to them, the recorded
  // null and changed state is what remains.
  for (TEntidadPrevia& previa : FEntidades) {
    for (TCampoPrevio& c : previa.campos) {
      c.campo->SetValorActual(c.valor);
      c.campo->SetEsNulo(c.esNulo);
      c.campo->SetFueCambiado(c.cambiado);
    }
    previa.entidad->FEsNueva = previa.esNueva;
  }
}

// ---------------------------------------------------------------------------------------------
// Associations

int TORMEntidadBase::AgregarEntidadAsociada(std::unique_ptr<TORMEntidadBase> Entidad) {
  // The raw pointer is taken before the move, because Entidad is empty afterwards.
  TORMEntidadBase* e = Entidad.get();
  FEntidadesAsociadas.push_back(std::make_unique<TORMEntidadAsociada>(std::move(Entidad)));
  const int index = static_cast<int>(FEntidadesAsociadas.size()) - 1;
  // The associated entity is told its index in this list.
  e->SetEntidadAsociadaID(index);
  return index;
}

int TORMEntidadBase::AgregarColeccionAsociada(
    std::unique_ptr<TORMColeccionEntidades> ColeccionEntidades) {
  FColeccionesAsociadas.push_back(
      std::make_unique<TORMEntidadAsociada>(std::move(ColeccionEntidades)));
  return static_cast<int>(FColeccionesAsociadas.size()) - 1;
}

void TORMEntidadBase::AgregarCamposAsociadosEntidad(int n, int32_t origen, int32_t destino) {
  // at() throws std::out_of_range for an index that is not in the list.
  FEntidadesAsociadas.at(static_cast<size_t>(n))->AgregarCamposRelacionados(origen, destino);
}

void TORMEntidadBase::AgregarCamposAsociadosColeccion(int n, int32_t origen, int32_t destino) {
  FColeccionesAsociadas.at(static_cast<size_t>(n))->AgregarCamposRelacionados(origen, destino);
}

void TORMEntidadBase::EliminarEntidadAsociada(TORMEntidadBase* Entidad) {
  if (!Entidad) return;
  // Only the first association holding that entity is erased; a pointer not in the list changes
  // nothing.
  auto it = std::find_if(FEntidadesAsociadas.begin(), FEntidadesAsociadas.end(),
                         [&](const auto& a) { return a->Entidad() == Entidad; });
  if (it != FEntidadesAsociadas.end()) FEntidadesAsociadas.erase(it);
}

void TORMEntidadBase::EliminarColeccionAsociada(TORMColeccionEntidades* coleccion) {
  if (!coleccion) return;
  auto it = std::find_if(FColeccionesAsociadas.begin(), FColeccionesAsociadas.end(),
                         [&](const auto& a) { return a->ColeccionEntidades() == coleccion; });
  if (it != FColeccionesAsociadas.end()) FColeccionesAsociadas.erase(it);
}

// The base answers no relations, so CargarCombo adds no joins unless an override supplies them.
std::unique_ptr<TExpresionRelacion> TORMEntidadBase::GetRelacionesDefault(bool) { return nullptr; }

// ---------------------------------------------------------------------------------------------
// Pick lists

void TORMEntidadBase::CargarCombo(int dato, int descripcion, TItemsCombo& Items, bool SinDuplicados,
                                  bool reset) {
  // Overloads with no, one or two equality conditions all build the parallel lists and call the
  // full version.
  CargarCombo(dato, descripcion, std::vector<int>{}, {}, {}, Items, SinDuplicados, reset);
}

void TORMEntidadBase::CargarCombo(int dato, int descripcion, int c1, const TValor& v1,
                                  TItemsCombo& Items, bool SinDuplicados, bool reset) {
  CargarCombo(dato, descripcion, std::vector<int>{c1}, {tcIgual}, {v1}, Items, SinDuplicados,
              reset);
}

void TORMEntidadBase::CargarCombo(int dato, int descripcion, int c1, const TValor& v1, int c2,
                                  const TValor& v2, TItemsCombo& Items, bool SinDuplicados,
                                  bool reset) {
  CargarCombo(dato, descripcion, std::vector<int>{c1, c2}, {tcIgual, tcIgual}, {v1, v2}, Items,
              SinDuplicados, reset);
}

void TORMEntidadBase::CargarCombo(int IndiceCampoDato, int IndiceCampoDescripcion,
                                  const std::vector<int>& aIndiceCampoCondicion,
                                  const std::vector<TORMTipoComparacion>& aTipoCondicion,
                                  const std::vector<TValor>& aValorCondicion, TItemsCombo& Items,
                                  bool SinDuplicados, bool reset) {
  // A local two-field list: column 0 is the data and column 1 the description, matching
  // AsVariant(0) and AsString(1) below.
  TORMColeccionCampos lista;
  lista.SetSchema(Schema());
  lista.Agregar(Campo(IndiceCampoDato)->Clonar());
  lista.Agregar(Campo(IndiceCampoDescripcion)->Clonar());
  TSelectStatement select(&lista, 0, 0, 0, SinDuplicados);
  select.SetEntidad(this);
  select.Orden().Agregar(TCampoConsulta(Campo(IndiceCampoDescripcion)), toAscendente);
  for (size_t k = 0; k < aIndiceCampoCondicion.size(); ++k) {
    // A negative field index skips that slot's condition.
    if (aIndiceCampoCondicion[k] < 0) continue;
    select.Condicion().Agregar(std::make_unique<TCondicionComparacion>(
        TCampoConsulta(Campo(aIndiceCampoCondicion[k])), aTipoCondicion[k], aValorCondicion[k]));
  }
  if (auto relaciones = GetRelacionesDefault(false)) {
    for (int i = 0; i < relaciones->Count(); ++i)
      select.Relaciones().Agregar(relaciones->GetRelacion(i)->Clonar());
  }
  TORMEntidadConexion* conexion = Conexion();
  // With no connection or a failed select, the list is left as it was: no reset and no OnChange.
  if (!conexion || !conexion->SQLManager().EjecutarSelect(select)) return;
  // OnChange and Sorted are parked during the fill, so the handler is not reached part-way and
  // runs once at the end.
  auto onChange = std::move(Items.OnChange);
  Items.OnChange = nullptr;
  const bool sorted = Items.Sorted;
  Items.Sorted = false;
  // With reset false, the new items are appended after the existing ones.
  if (reset) Items.Clear();
  TDataSet* datos = select.Datos();
  for (datos->First(); !datos->Eof(); datos->Next())
    Items.Items.push_back({datos->AsString(1), new TDatoCombo(datos->AsVariant(0))});
  Items.Sorted = sorted;
  // The handler is put back and called only when one was set before the fill.
  if (onChange) {
    Items.OnChange = std::move(onChange);
    Items.OnChange();
  }
}

}  // namespace velmora::orm
