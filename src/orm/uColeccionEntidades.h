// The base of every collection of entities of one class. A collection keeps a prototype field
// list describing the columns, its query parts (condition, ordering, grouping, having filter,
// default joins), loads matching rows as entities, saves and deletes its entities in one
// transaction, runs aggregate queries, updates or deletes rows in bulk, and offers in-memory
// services: pick lists, sorting, sums, a CSV export and an in-memory table.
//
// A concrete collection fills the prototype in its constructor (every item shares the
// prototype's field definitions) and overrides CrearEntidad and CrearNuevaConexionEntidad.
//
// Failures of statements are recorded on the wrapper's manager: loading and aggregates then
// read no rows (and answer 0), Guardar, EliminarPendientes, EliminarTodosFisico and Actualizar
// answer false; the bulk Eliminar answers true regardless.
//
// Ownership: the collection owns its items, the removed entities, its expressions, its
// prototype, the kept select and the in-memory table, and its wrapper when it made it and the
// wrapper is not public. Thread safety: one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "orm/fb/uFDMemTable.h"
#include "orm/uEntidades.h"

namespace velmora::orm {

class TORMColeccionEntidades {
 public:
  TORMColeccionEntidades();
  virtual ~TORMColeccionEntidades();
  TORMColeccionEntidades(const TORMColeccionEntidades&) = delete;
  TORMColeccionEntidades& operator=(const TORMColeccionEntidades&) = delete;

  int Count() const { return static_cast<int>(FItems.size()); }
  TORMEntidadBase* GetItem(int index) const { return FItems.at(static_cast<size_t>(index)).get(); }
  int IndexOf(const TORMEntidadBase* Item) const;

  TORMColeccionCampos& ORMCampos() { return *FCampos; }
  // Stores a clone of `campos` as the prototype.
  void SetORMCampos(const TORMColeccionCampos& campos);
  const std::string& Schema() const { return FCampos->Schema(); }
  void SetSchema(const std::string& s) { FCampos->SetSchema(s); }
  // Sets EsNueva of every item.
  void SetEsNueva(bool v);

  TORMEntidadConexion* Conexion();
  void SetConexion(TORMEntidadConexion* ConexionEntidad);
  void AsignarConexion(TORMEntidadConexion* ConexionEntidad) { SetConexion(ConexionEntidad); }

  // Each made empty on first read; the setters destroy the former one.
  TExpresionCondicion& Condicion();
  void SetCondicion(std::unique_ptr<TExpresionCondicion> v) { FCondicion = std::move(v); }
  TExpresionOrdenamiento& Orden();
  void SetOrden(std::unique_ptr<TExpresionOrdenamiento> v) { FOrden = std::move(v); }
  TExpresionAgrupamiento& Agrupamiento();
  void SetAgrupamiento(std::unique_ptr<TExpresionAgrupamiento> v) { FAgrupamiento = std::move(v); }
  TExpresionCondicion& CondicionAgrupamiento();
  void SetCondicionAgrupamiento(std::unique_ptr<TExpresionCondicion> v) {
    FFiltroHaving = std::move(v);
  }
  TExpresionRelacion* RelacionesDefault() const { return FRelacionesDefault.get(); }
  void SetRelacionesDefault(std::unique_ptr<TExpresionRelacion> v) {
    FRelacionesDefault = std::move(v);
  }

  const std::vector<std::unique_ptr<TORMEntidadBase>>& EntidadesEliminadas() const {
    return FEntidadesEliminadas;
  }
  const std::string& GetLastSQLStatement() const { return FLastSQLStatement; }

  // Loading. Each answers the item count afterwards; loading twice appends twice.
  virtual int ObtenerMuchos(TExpresionCondicion* Filtro, TExpresionOrdenamiento* Orden,
                            TExpresionAgrupamiento* Agrupamiento, TExpresionRelacion* Relaciones,
                            TExpresionCondicion* FiltroHaving, int32_t CantFilas, int32_t TamPagina,
                            int32_t NroPagina, bool SinDuplicados);
  virtual int ObtenerMuchos(int32_t CantFilas, int32_t TamPagina, int32_t NroPagina,
                            bool SinDuplicados);
  virtual int ObtenerTodos();

  // Runs a select over the prototype and keeps it for Bof/Eof/First/Last/Next; no entity is
  // made. The collection owns the answer.
  TSelectStatement* CrearSelectStatement(TExpresionCondicion* Filtro, TExpresionOrdenamiento* Orden,
                                         TExpresionAgrupamiento* Agrupamiento,
                                         TExpresionRelacion* Relaciones,
                                         TExpresionCondicion* FiltroHaving, int32_t CantFilas,
                                         int32_t TamPagina, int32_t NroPagina, bool SinDuplicados);
  TSelectStatement* CrearSelectStatement(int32_t CantFilas, bool SinDuplicados);
  bool Bof() const;
  bool Eof() const;
  void First();
  void Last();
  void Next();

  // Removal from the collection: a stored item moves to EntidadesEliminadas (deleted from the
  // database by the next Guardar or EliminarPendientes), a new one is destroyed.
  void Eliminar(int nItem);
  void Eliminar(TORMEntidadBase* Item);
  void EliminarTodos();
  bool EliminarPendientes();
  virtual bool Guardar();
  bool EliminarTodosFisico();
  // Bulk update: the prototype fields marked changed become the SET part.
  bool Actualizar(TExpresionCondicion* Condicion = nullptr,
                  TExpresionCondicion* FiltroHaving = nullptr);
  // Bulk delete of the rows matching the condition (the collection's own when none is given).
  bool Eliminar(TExpresionCondicion* Condicion, TExpresionCondicion* FiltroHaving);
  void Excluir(const std::vector<int>& campos);

  // Aggregates (the items are not touched).
  int32_t ObtenerCantidad();
  int32_t ObtenerCantidad(TExpresionCondicion* Filtro, TExpresionAgrupamiento* Agrupamiento,
                          TExpresionRelacion* Relaciones, TExpresionCondicion* FiltroHaving,
                          int32_t CantFilas, int32_t TamPagina, int32_t NroPagina,
                          bool SinDuplicados);
  long double ObtenerMax(int indiceCampo);
  long double ObtenerMin(int indiceCampo);
  long double ObtenerSuma(int indiceCampo);
  long double ObtenerPromedio(int indiceCampo);
  long double ObtenerSuma(const TORMCampo& unCampo);
  long double ObtenerPromedio(const TORMCampo& unCampo);
  TValor ObtenerFuncionAgregacion(int indiceCampo, TORMFuncionAgregacion fxAgregacion,
                                  TORMTipoDato tipoCampo);
  std::vector<int32_t> ObtenerLista(int indiceCampo, bool sinDuplicados);
  // Whether the collection's query matches any row.
  bool Existe();

  // In-memory services.
  void CargarCombo(int IndiceCampoDato, int IndiceCampoDescripcion, TItemsCombo& ItemsaCargar);
  void Sort(int campo, TORMTipoOrden orden);
  void Sort(const std::vector<int>& campos, const std::vector<TORMTipoOrden>& ordenes);
  long double Sumar(int campo) const;
  // Writes the items as ";"-separated lines ending in "\r\n"; the header (field names) unless
  // appending to an existing file. Dates use `fs`'s date separator. Raises std::runtime_error
  // when the file cannot be written.
  void GuardarComoCSV(const std::string& nombreArchivo, bool agregarSiExiste,
                      const FormatSettings& fs);
  // The in-memory table of the items, made on first read and kept.
  TDataSet& AsDataSet();
  std::unique_ptr<TFDMemTable> CrearDataSetEnMemoria();

 protected:
  virtual void CargarEntidades(TDataSet& datos);
  // A new entity of the item class in this collection (base: a TORMEntidadBase, not new).
  virtual TORMEntidadBase* CrearEntidad();
  virtual TORMEntidadConexion* CrearNuevaConexionEntidad() { return nullptr; }

 private:
  friend class TORMEntidadBase;
  void Adoptar(TORMEntidadBase* entidad);
  std::unique_ptr<TORMEntidadBase> Soltar(TORMEntidadBase* entidad);
  TValor EjecutarFuncionAgregacion(const TORMCampo& campo, TORMFuncionAgregacion fx,
                                   TORMTipoDato tipo, TExpresionCondicion* Filtro,
                                   TExpresionAgrupamiento* Agrupamiento,
                                   TExpresionRelacion* Relaciones,
                                   TExpresionCondicion* FiltroHaving, int32_t CantFilas,
                                   int32_t TamPagina, int32_t NroPagina, bool SinDuplicados);
  long double AgregadoExtendido(int indiceCampo, TORMFuncionAgregacion fx);
  // Each entity in order gets `schema` (when given) and the wrapper, then runs `paso` (Guardar
  // or Eliminar); stops at the first failure and answers success.
  static bool PorCada(const std::vector<std::unique_ptr<TORMEntidadBase>>& entidades,
                      TORMEntidadConexion* conexion, const std::string* schema,
                      bool (TORMEntidadBase::*paso)());

  std::vector<std::unique_ptr<TORMEntidadBase>> FItems;
  std::vector<std::unique_ptr<TORMEntidadBase>> FEntidadesEliminadas;
  std::unique_ptr<TFDMemTable> FDataSet;
  TConexionEnUso FEntidadConexion;
  std::string FLastSQLStatement;
  std::unique_ptr<TExpresionRelacion> FRelacionesDefault;
  std::unique_ptr<TExpresionCondicion> FCondicion;
  std::unique_ptr<TExpresionOrdenamiento> FOrden;
  std::unique_ptr<TExpresionAgrupamiento> FAgrupamiento;
  std::unique_ptr<TExpresionCondicion> FFiltroHaving;
  std::vector<int> FCamposOrden;
  std::vector<TORMTipoOrden> FTiposOrden;
  std::unique_ptr<TORMColeccionCampos> FCampos;
  std::unique_ptr<TSelectStatement> FSelectStatement;
};

}  // namespace velmora::orm
