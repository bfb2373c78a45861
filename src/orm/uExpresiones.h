// Query expressions: queries are described by objects, not by text. A condition expression
// (for WHERE, for HAVING and for the extra condition of a join) is an ordered list of items,
// each joined to the one before by AND or OR and possibly negated; items are comparisons,
// IN lists, LIKE patterns, IS NULL tests, IN sub-selections, or nested expressions (a
// parenthesised group). Relations are the joins of a statement; orderings and groupings name
// columns. The SQL text is written elsewhere (uFBGeneratorManager).
//
// Ownership:
//   - a query item holds its fields through TCampoConsulta: a field with a Padre (taken from an
//     entity or a prototype list) is only referenced; a standalone field passes to the item and
//     is destroyed with it;
//   - TExpresionAgrupamiento owns every field it holds;
//   - the lists (conditions, IN values, relations, orderings) own their items; a relation owns
//     both sides and its extra condition;
//   - a sub-selection owns the expressions it is given (condition, joins, grouping, having).
// Tag is 0 for an expression made by its constructor; a statement writes 1 into an expression
// it creates on demand (uSQLBuilder).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orm/uCampos.h"

namespace velmora::orm {

enum TOperadorCondicion { ocNinguno, ocOperadorAND, ocOperadorOR };
enum TORMTipoComparacion { tcIgual, tcDistinto, tcMenor, tcMenorIgual, tcMayor, tcMayorIgual };
enum TORMTipoRelacion { trAmbas, trIzquierda, trDerecha };
enum TORMTipoOrden { toAscendente, toDescendente };

// A field held by a query item: owned when it is standalone, referenced when a list holds it.
class TCampoConsulta {
 public:
  TCampoConsulta() = default;
  // Owned exactly when `campo` has no Padre.
  TCampoConsulta(TORMCampo* campo);
  // Owned (the field must be standalone).
  TCampoConsulta(std::unique_ptr<TORMCampo> campo);
  TCampoConsulta(TCampoConsulta&&) = default;
  TCampoConsulta& operator=(TCampoConsulta&&) = default;

  TORMCampo* get() const { return FCampo; }
  TORMCampo* operator->() const { return FCampo; }
  explicit operator bool() const { return FCampo != nullptr; }
  bool EsPropio() const { return FPropio != nullptr; }

 private:
  TORMCampo* FCampo = nullptr;
  std::unique_ptr<TORMCampo> FPropio;
};

// ---------------------------------------------------------------------------------------------
// Conditions

class TCondicion {
 public:
  virtual ~TCondicion() = default;
  // Renames table `entidad` to `reemplazo` in the fields of the item (exact comparison). The
  // table lives in the field's definition, so every field sharing it sees the new name.
  virtual void Reemplazar(const std::string& entidad, const std::string& reemplazo);

  TOperadorCondicion Operador() const { return FOperador; }
  void SetOperador(TOperadorCondicion v) { FOperador = v; }
  bool Negacion() const { return FNegacion; }
  void SetNegacion(bool v) { FNegacion = v; }

 private:
  TOperadorCondicion FOperador = ocNinguno;
  bool FNegacion = false;
};

// An owning list of conditions.
class TColeccionCondicion {
 public:
  int Agregar(std::unique_ptr<TCondicion> condicion);
  int Count() const { return static_cast<int>(FItems.size()); }
  // Item by position; throws std::out_of_range past the end.
  TCondicion* GetCondicion(int index) const;
  // Replaces the item at that position (the old one is destroyed).
  void SetCondicion(int index, std::unique_ptr<TCondicion> Value);

 private:
  std::vector<std::unique_ptr<TCondicion>> FItems;
};

class TExpresionCondicion : public TCondicion {
 public:
  TExpresionCondicion() = default;

  // Appends joined by AND (no joining word for the first item); answers the index.
  int Agregar(std::unique_ptr<TCondicion> Condicion, bool Negada = false);
  int AgregarConAND(std::unique_ptr<TCondicion> Condicion, bool Negada = false);
  // Appends joined by OR (no joining word for the first item).
  int AgregarConOR(std::unique_ptr<TCondicion> Condicion, bool Negada = false);
  // Appends a new empty sub-expression joined by `opCondicion` (none for the first item),
  // remembers its index as the last one added, and answers it for the caller to fill.
  TExpresionCondicion* NuevaExpresion(TOperadorCondicion opCondicion);
  int Count() const { return FCondiciones.Count(); }
  const TColeccionCondicion& Condiciones() const { return FCondiciones; }
  TColeccionCondicion& Condiciones() { return FCondiciones; }
  // The item at the index NuevaExpresion last stored (0 until then); none when absent.
  TCondicion* UltimaCondicionAgregada() const;
  void Reemplazar(const std::string& entidad, const std::string& reemplazo) override;

  int32_t Tag = 0;

 private:
  int AgregarCon(std::unique_ptr<TCondicion> c, TOperadorCondicion op, bool negada);

  TColeccionCondicion FCondiciones;
  int32_t FUltimaCondicionAgregadaIndex = 0;
};

// A column compared with a value, with another column, or with a literal SQL text.
class TCondicionComparacion : public TCondicion {
 public:
  // With a copy of `Valor`; when `esLiteral`, Valor is text written into the SQL unchanged.
  TCondicionComparacion(TCampoConsulta Campo, TORMTipoComparacion TipoComparacion, TValor Valor,
                        bool esLiteral = false);
  // With another column; Valor 0.
  TCondicionComparacion(TCampoConsulta Campo, TORMTipoComparacion TipoComparacion,
                        TCampoConsulta CampoValor);
  // With the column Tabla.NombreCampo, held by a new standalone field the condition owns.
  TCondicionComparacion(TCampoConsulta Campo, TORMTipoComparacion TipoComparacion,
                        const std::string& Tabla, const std::string& NombreCampo);
  // (Keeps two string literals from reading as a value and a literal flag.)
  TCondicionComparacion(TCampoConsulta Campo, TORMTipoComparacion TipoComparacion,
                        const char* Tabla, const char* NombreCampo)
      : TCondicionComparacion(std::move(Campo), TipoComparacion, std::string(Tabla),
                              std::string(NombreCampo)) {}

  TORMCampo* Campo() const { return FCampo.get(); }
  TORMCampo* CampoValor() const { return FCampoValor.get(); }
  TORMTipoComparacion TipoComparacion() const { return FTipoComparacion; }
  const TValor& Valor() const { return FValor; }
  bool UsarLiteral() const { return FUsarLiteral; }
  void Reemplazar(const std::string& entidad, const std::string& reemplazo) override;

 private:
  TCampoConsulta FCampo;
  TCampoConsulta FCampoValor;
  TORMTipoComparacion FTipoComparacion;
  TValor FValor;
  bool FUsarLiteral = false;
};

struct TORMItemInclusion {
  TValor FValor;
};

// An owning list of IN values.
class TColeccionInclusion {
 public:
  int Agregar(TValor Valor);
  int Count() const { return static_cast<int>(FItems.size()); }
  // Value by position; throws std::out_of_range past the end.
  const TValor& GetItemInclusion(int index) const;
  void SetItemInclusion(int index, TValor Value);

 private:
  std::vector<std::unique_ptr<TORMItemInclusion>> FItems;
};

// A column IN a list of values.
class TCondicionInclusion : public TCondicion {
 public:
  // Uses `Lista`; destroys it with the condition when `ownsColeccionInclusion`.
  TCondicionInclusion(TCampoConsulta Campo, TColeccionInclusion* Lista,
                      bool ownsColeccionInclusion);
  // Owns the given list.
  TCondicionInclusion(TCampoConsulta Campo, std::unique_ptr<TColeccionInclusion> Lista);
  // Copies every element, in order, into a list the condition owns.
  TCondicionInclusion(TCampoConsulta Campo, const std::vector<int32_t>& Lista);
  TCondicionInclusion(TCampoConsulta Campo, const std::vector<std::string>& Lista);

  TORMCampo* Campo() const { return FCampo.get(); }
  TColeccionInclusion* Lista() const { return FLista; }
  bool OwnsColeccionInclusion() const { return FListaPropia != nullptr; }
  void Reemplazar(const std::string& entidad, const std::string& reemplazo) override;

 private:
  std::unique_ptr<TColeccionInclusion> FListaPropia;  // set when the condition owns the list
  TCampoConsulta FCampo;
  TColeccionInclusion* FLista = nullptr;
};

// A column LIKE a pattern; the pattern carries its own wildcards.
class TCondicionLike : public TCondicion {
 public:
  TCondicionLike(TCampoConsulta unCampo, std::string CadenaABuscar);
  TORMCampo* Campo() const { return FCampo.get(); }
  const std::string& CadenaABuscar() const { return FCadenaABuscar; }
  void Reemplazar(const std::string& entidad, const std::string& reemplazo) override;

 private:
  TCampoConsulta FCampo;
  std::string FCadenaABuscar;
};

// A column IS NULL.
class TCondicionNull : public TCondicion {
 public:
  explicit TCondicionNull(TCampoConsulta Campo);
  TORMCampo* Campo() const { return FCampo.get(); }
  void Reemplazar(const std::string& entidad, const std::string& reemplazo) override;

 private:
  TCampoConsulta FCampo;
};

class TExpresionRelacion;
class TExpresionAgrupamiento;

// A column IN a sub-select of one column. The condition owns the expressions it is given (any
// may be none): the SQL writer only borrows them for a temporary select.
class TCondicionSeleccion : public TCondicion {
 public:
  TCondicionSeleccion(TCampoConsulta CampoSeleccion, TCampoConsulta CampoInclusion,
                      std::unique_ptr<TExpresionCondicion> Condicion,
                      std::unique_ptr<TExpresionRelacion> Relaciones,
                      std::unique_ptr<TExpresionAgrupamiento> Agrupamiento,
                      std::unique_ptr<TExpresionCondicion> FiltroHaving, bool SinDuplicados);
  ~TCondicionSeleccion() override;

  // The single column of the sub-select.
  TORMCampo* CampoSeleccion() const { return FCampoSeleccion.get(); }
  // The column tested.
  TORMCampo* CampoInclusion() const { return FCampoInclusion.get(); }
  TExpresionCondicion* Condicion() const { return FCondicion.get(); }
  TExpresionRelacion* Relaciones() const { return FRelaciones.get(); }
  TExpresionAgrupamiento* Agrupamiento() const { return FAgrupamiento.get(); }
  TExpresionCondicion* FiltroHaving() const { return FFiltroHaving.get(); }
  bool SinDuplicados() const { return FSinDuplicados; }
  void Reemplazar(const std::string& entidad, const std::string& reemplazo) override;

 private:
  TCampoConsulta FCampoSeleccion;
  TCampoConsulta FCampoInclusion;
  std::unique_ptr<TExpresionCondicion> FCondicion;
  std::unique_ptr<TExpresionRelacion> FRelaciones;
  std::unique_ptr<TExpresionAgrupamiento> FAgrupamiento;
  std::unique_ptr<TExpresionCondicion> FFiltroHaving;
  bool FSinDuplicados = false;
};

// ---------------------------------------------------------------------------------------------
// Relations

struct TCampoDef {
  std::string Tabla;
  std::string Campo;
};

struct TORMRelacionDefSimple {
  TCampoDef CampoPrimario;
  TCampoDef CampoForaneo;
  TORMTipoRelacion TipoRelacion = trAmbas;
};

// One side of a join: a table and its columns, paired by position with the other side.
class TORMCamposRelacion {
 public:
  TORMCamposRelacion() = default;
  TORMCamposRelacion(std::string tabla, std::vector<std::string> campos)
      : FTabla(std::move(tabla)), FCampos(std::move(campos)) {}

  const std::string& Tabla() const { return FTabla; }
  void SetTabla(std::string tabla) { FTabla = std::move(tabla); }
  int CantCampos() const { return static_cast<int>(FCampos.size()); }
  // The empty text past the end.
  std::string GetCampo(int index) const;
  // Nothing past the end.
  void SetCampo(int index, std::string Value);
  int Agregar(std::string campo);

 private:
  std::string FTabla;
  std::vector<std::string> FCampos;
};

// One join: the primary side is the table brought in, the foreign side a table already in the
// statement. The extra condition is ANDed to the ON clause.
class TORMRelacion {
 public:
  TORMRelacion(const std::string& TablaPrimaria, const std::string& CampoPrimario,
               const std::string& TablaForanea, const std::string& CampoForaneo,
               TORMTipoRelacion TipoRelacion);
  explicit TORMRelacion(const TORMRelacionDefSimple& Relacion);
  // Uses each field's Tabla and Nombre; the fields stay with the caller.
  TORMRelacion(const TORMCampo& CampoPrimario, const TORMCampo& CampoForaneo,
               TORMTipoRelacion TipoRelacion);
  // Several columns per side, from copies of both.
  TORMRelacion(const TORMCamposRelacion& CamposPrimarios, const TORMCamposRelacion& CamposForaneos,
               TORMTipoRelacion TipoRelacion);

  // Copies of both sides and the join kind; no alias, empty extra condition, empty schema.
  std::unique_ptr<TORMRelacion> Clonar() const;
  // The first column of each side.
  TORMRelacionDefSimple ObtenerDefinicion() const;
  // With an alias: renames the primary table to the alias in the extra condition.
  void ActualizarCondiciones();

  const std::string& Alias() const { return FAlias; }
  void SetAlias(std::string alias) { FAlias = std::move(alias); }
  TORMCamposRelacion& CamposPrimario() { return *FCamposPrimario; }
  const TORMCamposRelacion& CamposPrimario() const { return *FCamposPrimario; }
  TORMCamposRelacion& CamposForaneo() { return *FCamposForaneo; }
  const TORMCamposRelacion& CamposForaneo() const { return *FCamposForaneo; }
  TORMTipoRelacion TipoRelacion() const { return FTipoRelacion; }
  void SetTipoRelacion(TORMTipoRelacion v) { FTipoRelacion = v; }
  TExpresionCondicion& Condicion() { return *FCondicion; }
  const TExpresionCondicion& Condicion() const { return *FCondicion; }
  const std::string& Schema() const { return FSchema; }
  void SetSchema(std::string schema) { FSchema = std::move(schema); }

 private:
  std::string FAlias;
  std::unique_ptr<TORMCamposRelacion> FCamposPrimario;
  std::unique_ptr<TORMCamposRelacion> FCamposForaneo;
  TORMTipoRelacion FTipoRelacion = trAmbas;
  std::unique_ptr<TExpresionCondicion> FCondicion;
  std::string FSchema;
};

// The joins of a statement, in order; owns them.
class TExpresionRelacion {
 public:
  TExpresionRelacion() = default;
  TExpresionRelacion(const std::string& TablaPrimaria, const std::string& CampoPrimario,
                     const std::string& TablaForanea, const std::string& CampoForaneo,
                     TORMTipoRelacion TipoRelacion);
  TExpresionRelacion(const std::string& Alias, const std::string& TablaPrimaria,
                     const std::string& CampoPrimario, const std::string& TablaForanea,
                     const std::string& CampoForaneo, TORMTipoRelacion TipoRelacion);
  explicit TExpresionRelacion(std::unique_ptr<TORMRelacion> Relacion);

  int Agregar(const std::string& AliasRelacion, const std::string& TablaPrimaria,
              const std::string& CampoPrimario, const std::string& TablaForanea,
              const std::string& CampoForaneo, TORMTipoRelacion TipoRelacion);
  int Agregar(std::unique_ptr<TORMRelacion> Relacion);
  int Agregar(const std::string& Alias, std::unique_ptr<TORMRelacion> Relacion);
  std::unique_ptr<TExpresionRelacion> Clonar() const;
  // The first relation whose Alias is `tabla`, or whose Alias is empty and whose primary table
  // is `tabla` (exact comparison); none when there is no such relation.
  TORMRelacion* ObtenerRelacion(const std::string& tabla) const;
  void ActualizarCondiciones();
  int Count() const { return static_cast<int>(FItems.size()); }
  // Item by position; throws std::out_of_range past the end.
  TORMRelacion* GetRelacion(int index) const;
  void SetRelacion(int index, std::unique_ptr<TORMRelacion> Value);

  int32_t Tag = 0;

 private:
  std::vector<std::unique_ptr<TORMRelacion>> FItems;
};

// ---------------------------------------------------------------------------------------------
// Ordering and grouping

class TOrdenamiento {
 public:
  TOrdenamiento(TCampoConsulta Campo, TORMTipoOrden TipoOrden)
      : FCampo(std::move(Campo)), FTipoOrden(TipoOrden) {}
  TORMCampo* Campo() const { return FCampo.get(); }
  TORMTipoOrden TipoOrden() const { return FTipoOrden; }
  void SetTipoOrden(TORMTipoOrden v) { FTipoOrden = v; }

 private:
  TCampoConsulta FCampo;
  TORMTipoOrden FTipoOrden;
};

// Sort columns in order of precedence; owns its items.
class TExpresionOrdenamiento {
 public:
  int Agregar(TCampoConsulta Campo, TORMTipoOrden TipoOrden);
  int Count() const { return static_cast<int>(FItems.size()); }
  TOrdenamiento* GetOrdenamiento(int index) const;
  void SetOrdenamiento(int index, std::unique_ptr<TOrdenamiento> Value);

  int32_t Tag = 0;

 private:
  std::vector<std::unique_ptr<TOrdenamiento>> FItems;
};

// Grouping columns in order; owns every field it holds (standalone fields or clones).
class TExpresionAgrupamiento {
 public:
  int Agregar(std::unique_ptr<TORMCampo> Campo);
  int Count() const { return static_cast<int>(FItems.size()); }
  TORMCampo* GetAgrupamiento(int index) const;
  void SetAgrupamiento(int index, std::unique_ptr<TORMCampo> Value);

  int32_t Tag = 0;

 private:
  std::vector<std::unique_ptr<TORMCampo>> FItems;
};

}  // namespace velmora::orm
