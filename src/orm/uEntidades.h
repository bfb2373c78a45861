// The base of every persistent row class. An entity holds one table row as an ordered field
// list (its columns in order), knows whether the row is new, reads itself by key or by other
// columns, saves itself as an INSERT or as an UPDATE of the changed columns only, deletes
// itself, and carries associations: entities saved before it (whose keys it copies) and
// collections saved after it (whose items receive its key), all in one transaction.
//
// A concrete entity passes its table name to the constructor, overrides PersonalizarEntidad to
// declare its fields and CrearNuevaConexionEntidad to supply the connection wrapper, and calls
// Crear(Coleccion, ComoEntidadNueva) from its own constructor (the field declaration is a
// virtual call, which C++ dispatches to the concrete class only once the base is built).
//
// Failures of statements are recorded on the wrapper's manager and show as false answers. A save
// that fails (false, or an exception) leaves the entities it tried to save as they were before it.
//
// Ownership: an entity created in a collection belongs to it (create it with new and let the
// collection destroy it); a stand-alone entity belongs to its creator. An entity owns its field
// list, its associations and the objects they hold, and its wrapper when it made it and the
// wrapper is not public. Thread safety: one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "orm/uCampos.h"
#include "orm/uConexion.h"
#include "orm/uDatoCombo.h"
#include "orm/uExpresiones.h"
#include "orm/uSQLBuilder.h"

namespace velmora::orm {

class TORMColeccionEntidades;
class TORMEntidadBase;

// What a save changes in the entities it saves: their values, null and change flags and
// EsNueva. The save that owns the transaction notes them first and puts them back when that
// transaction rolls back, so that the entities still know they are unsaved and a retry saves
// everything again. Pending deletions of a collection are not part of it.
class TEstadoPrevioGuardado {
 public:
  // Notes the entity, its associated entities and the items of its associated collections.
  void Anotar(TORMEntidadBase& entidad);
  // Notes every item of the collection (and what each saves with it).
  void Anotar(TORMColeccionEntidades& coleccion);
  void Restaurar();

 private:
  struct TCampoPrevio {
    TORMCampo* campo;
    TValor valor;
    bool esNulo;
    bool cambiado;
  };
  struct TEntidadPrevia {
    TORMEntidadBase* entidad;
    bool esNueva;
    std::vector<TCampoPrevio> campos;
  };
  std::vector<TEntidadPrevia> FEntidades;
};

// A save of `guardado` (an entity or a collection) in its own transaction, or in the one open:
// `pasos` writes and answers whether everything went well. The save that owns the transaction
// notes the state first and puts it back when the transaction rolls back or a step throws; a save
// inside a transaction someone else owns leaves the putting back to that owner, which alone knows
// whether everything rolls back.
template <class Guardado, class Pasos>
bool GuardarEnTransaccion(TORMEntidadConexion& conexion, Guardado& guardado, Pasos&& pasos) {
  const bool propia = !conexion.EnTransaccion();
  TEstadoPrevioGuardado previo;
  if (propia) previo.Anotar(guardado);
  TTransaccionPropia transaccion(conexion);
  bool ok = false;
  try {
    ok = transaccion.Terminar(pasos());
  } catch (...) {
    if (propia) previo.Restaurar();
    throw;
  }
  if (!ok && propia) previo.Restaurar();
  return ok;
}

// One pair of associated columns: origin in the owning entity, destination in the associated
// entity or in each item of the associated collection.
struct TORMCamposRelacionados {
  int32_t CampoOrigen = 0;
  int32_t CampoDestino = 0;
};

class TORMEntidadAsociada {
 public:
  explicit TORMEntidadAsociada(std::unique_ptr<TORMEntidadBase> unaEntidad);
  explicit TORMEntidadAsociada(std::unique_ptr<TORMColeccionEntidades> unaColeccion);
  ~TORMEntidadAsociada();
  void AgregarCamposRelacionados(int32_t nCampoOrigen, int32_t nCampoDestino);
  const TORMCamposRelacionados& GetCamposRelacionados(int index) const {
    return FCamposRelacionados.at(static_cast<size_t>(index));
  }
  int CantidadRelaciones() const { return static_cast<int>(FCamposRelacionados.size()); }
  TORMEntidadBase* Entidad() const { return FEntidad.get(); }
  TORMColeccionEntidades* ColeccionEntidades() const { return FColeccion.get(); }

 private:
  std::vector<TORMCamposRelacionados> FCamposRelacionados;
  std::unique_ptr<TORMEntidadBase> FEntidad;
  std::unique_ptr<TORMColeccionEntidades> FColeccion;
};

class TORMEntidadBase {
 public:
  // A stand-alone or collection entity of no concrete class (runs Crear itself).
  TORMEntidadBase(TORMColeccionEntidades* Coleccion, bool ComoEntidadNueva);
  virtual ~TORMEntidadBase();
  TORMEntidadBase(const TORMEntidadBase&) = delete;
  TORMEntidadBase& operator=(const TORMEntidadBase&) = delete;

  const std::string& Tabla() const { return FTabla; }
  bool EsNueva() const { return FEsNueva; }
  void SetEsNueva(bool v) { FEsNueva = v; }
  TORMColeccionCampos& ORMCampos() { return *FCampos; }
  const TORMColeccionCampos& ORMCampos() const { return *FCampos; }
  // Replaces the field list (the entity owns the new one).
  void SetORMCampos(std::unique_ptr<TORMColeccionCampos> campos);
  bool EnEdicion() const { return FEnEdicion; }
  void SetEnEdicion(bool v) { FEnEdicion = v; }
  int32_t EntidadAsociadaID() const { return FEntidadAsociadaID; }
  void SetEntidadAsociadaID(int32_t v) { FEntidadAsociadaID = v; }
  int32_t Tag() const { return FTag; }
  void SetTag(int32_t v) { FTag = v; }
  const std::string& Schema() const { return FCampos->Schema(); }
  void SetSchema(const std::string& s) { FCampos->SetSchema(s); }
  bool GenerarClave() const { return FCampos->GenerarClave(); }
  void SetGenerarClave(bool v) { FCampos->SetGenerarClave(v); }
  TORMCampo* Campo(int index) const { return FCampos->GetORMCampo(index); }

  // The wrapper in use; made by CrearNuevaConexionEntidad (and owned) when there is none.
  TORMEntidadConexion* Conexion();
  // Uses `ConexionEntidad` without owning it.
  void SetConexion(TORMEntidadConexion* ConexionEntidad);
  void AsignarConexion(TORMEntidadConexion* ConexionEntidad) { SetConexion(ConexionEntidad); }

  TORMColeccionEntidades* Coleccion() const { return FColeccion; }
  // Moves the entity into that collection (which then owns it), out of its current one.
  void AsignarColeccion(TORMColeccionEntidades* unaColeccion);

  bool EsNulo(int indiceCampo) const { return Campo(indiceCampo)->EsNulo(); }
  void AsignarNulo(int indiceCampo) { Campo(indiceCampo)->SetEsNulo(true); }
  void Excluir(const std::vector<int>& campos);

  // Reads the first row whose columns compare with the values; the fields keep the searched
  // values. Answers whether a row was found.
  bool LeerEntidad(const std::vector<int>& campos,
                   const std::vector<TORMTipoComparacion>& condiciones,
                   const std::vector<TValor>& valores);
  bool LeerEntidad(int campo, const TValor& valor);
  bool LeerEntidad(const std::vector<int>& campos, const std::vector<TValor>& valores);
  // Reads the row whose primary key equals the entity's current key values.
  bool ObtenerEntidad();
  bool AsignarCamposDesdeSeleccion(TSelectStatement& select);
  void AsignarCamposDesdeDataSet(const TDataSet& ADataSet);

  virtual bool Guardar();
  virtual bool Eliminar();
  // A copy in `Coleccion` (which owns it) or, without one, a stand-alone copy the caller owns.
  virtual TORMEntidadBase* Clonar(TORMColeccionEntidades* Coleccion);
  virtual TORMEntidadBase* ClonarExacto(TORMColeccionEntidades* Coleccion) {
    return Clonar(Coleccion);
  }

  int AgregarEntidadAsociada(std::unique_ptr<TORMEntidadBase> Entidad);
  int AgregarColeccionAsociada(std::unique_ptr<TORMColeccionEntidades> ColeccionEntidades);
  void AgregarCamposAsociadosEntidad(int nEntidadAsociada, int32_t nCampoOrigen,
                                     int32_t nCampoDestino);
  void AgregarCamposAsociadosColeccion(int nColeccionAsociada, int32_t nCampoOrigen,
                                       int32_t nCampoDestino);
  void EliminarEntidadAsociada(TORMEntidadBase* Entidad);
  void EliminarColeccionAsociada(TORMColeccionEntidades* coleccion);
  int CantidadEntidadesAsociadas() const { return static_cast<int>(FEntidadesAsociadas.size()); }
  int CantidadColeccionesAsociadas() const {
    return static_cast<int>(FColeccionesAsociadas.size());
  }

  // Fills `Items` with the distinct-or-not value/text pairs of the table, ordered by the text
  // column; a condition position below 0 means no condition. The values belong to the caller.
  void CargarCombo(int IndiceCampoDato, int IndiceCampoDescripcion, TItemsCombo& Items,
                   bool SinDuplicados, bool reset);
  void CargarCombo(int IndiceCampoDato, int IndiceCampoDescripcion, int IndiceCampoCondicion,
                   const TValor& ValorCondicion, TItemsCombo& Items, bool SinDuplicados,
                   bool reset);
  void CargarCombo(int IndiceCampoDato, int IndiceCampoDescripcion, int IndiceCampoCondicion1,
                   const TValor& ValorCondicion1, int IndiceCampoCondicion2,
                   const TValor& ValorCondicion2, TItemsCombo& Items, bool SinDuplicados,
                   bool reset);
  void CargarCombo(int IndiceCampoDato, int IndiceCampoDescripcion,
                   const std::vector<int>& aIndiceCampoCondicion,
                   const std::vector<TORMTipoComparacion>& aTipoCondicion,
                   const std::vector<TValor>& aValorCondicion, TItemsCombo& Items,
                   bool SinDuplicados, bool reset);

 protected:
  // For concrete classes: sets the table name; the concrete constructor then calls Crear.
  explicit TORMEntidadBase(std::string Tabla);
  // The body of construction: joins the collection, builds the field list (from the
  // collection's prototype, or by PersonalizarEntidad) and sets EsNueva.
  void Crear(TORMColeccionEntidades* Coleccion, bool ComoEntidadNueva);

  virtual bool InsertarEntidad();
  virtual bool ActualizarEntidad();
  // The wrapper for an entity that has none (base: none).
  virtual TORMEntidadConexion* CrearNuevaConexionEntidad() { return nullptr; }
  // Declares the fields of a stand-alone entity (base: nothing).
  virtual void PersonalizarEntidad() {}
  // Default joins for pick lists (base: none); the caller owns the answer.
  virtual std::unique_ptr<TExpresionRelacion> GetRelacionesDefault(bool OwnObjects);

  std::string FTabla;

 private:
  friend class TORMColeccionEntidades;
  friend class TEstadoPrevioGuardado;
  void AgregarCondicionesClave(TExpresionCondicion& condicion);
  // The steps of Guardar and Eliminar, each answering success and stopping at the first failure.
  bool GuardarEntidadesAsociadas(TORMEntidadConexion* conexion);
  bool GuardarFila();
  bool GuardarColeccionesAsociadas(TORMEntidadConexion* conexion);
  bool EliminarPendientesAsociados(TORMEntidadConexion* conexion);
  bool EliminarFila(TORMEntidadConexion* conexion);

  bool FEsNueva = true;
  std::unique_ptr<TORMColeccionCampos> FCampos;
  bool FEnEdicion = false;
  std::vector<std::unique_ptr<TORMEntidadAsociada>> FEntidadesAsociadas;
  std::vector<std::unique_ptr<TORMEntidadAsociada>> FColeccionesAsociadas;
  TConexionEnUso FEntidadConexion;
  int32_t FEntidadAsociadaID = 0;
  int32_t FTag = 0;
  TORMColeccionEntidades* FColeccion = nullptr;
};

}  // namespace velmora::orm
