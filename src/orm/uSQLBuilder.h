// SQL statements as objects. A statement carries everything one command needs: the fields it
// reads or writes, its expressions (uExpresiones), paging, its named parameters, the SQL text
// once generated and, after execution, its result (the rows of a select, the rows touched).
// Entities and collections build statements; a generator manager (uSQLGeneratorManager) writes
// their text; a statement manager (uDataAccess) executes them.
//
// Parameters: AgregarParametro appends a parameter named "Param" + the count of parameters
// after the append, so a statement's parameters are Param1, Param2, ... and the parameters that
// the SQL writer adds for conditions continue the numbering in the same list.
//
// Ownership: the field lists are only referenced. A select owns its dataset. An expression that
// a statement creates on demand (reading Condicion and the like when there is none; its Tag is
// 1) is destroyed with the statement; the expressions it was given are destroyed with it only
// when LiberarExpresiones is true (a select's default; updates and deletes default to false).
// The parameter list is owned when the statement made it, borrowed when it was assigned.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "orm/uCampos.h"
#include "orm/uDataAccess.h"
#include "orm/uExpresiones.h"

namespace velmora::orm {

// An expression held by a statement: one it was given, or one it made on demand.
template <typename T>
class TExpresionDeSentencia {
 public:
  TExpresionDeSentencia() = default;
  explicit TExpresionDeSentencia(T* dada) : FDada(dada) {}
  TExpresionDeSentencia(const TExpresionDeSentencia&) = delete;
  TExpresionDeSentencia& operator=(const TExpresionDeSentencia&) = delete;
  ~TExpresionDeSentencia() { (void)FDada.release(); }  // the statement decides, see Liberar

  // The expression, made empty with Tag 1 when there is none.
  T& Obtener() {
    if (FDada) return *FDada;
    if (!FCreada) {
      FCreada = std::make_unique<T>();
      FCreada->Tag = 1;
    }
    return *FCreada;
  }
  // The expression without making one; none when there is none.
  T* Actual() const { return FDada ? FDada.get() : FCreada.get(); }
  // Destroys what the statement owns: the one made on demand always, the given one only when
  // `liberarDadas`.
  void Liberar(bool liberarDadas) {
    FCreada.reset();
    if (liberarDadas)
      FDada.reset();
    else
      (void)FDada.release();
  }

 private:
  std::unique_ptr<T> FDada;
  std::unique_ptr<T> FCreada;
};

// Names the last parameter of `params` "Param" followed by the count of parameters, and
// answers the name (the numbering every statement and condition parameter follows).
std::string NombrarUltimoParametro(TParams& params);

class TSQLStatement {
 public:
  TSQLStatement() = default;
  virtual ~TSQLStatement();
  TSQLStatement(const TSQLStatement&) = delete;
  TSQLStatement& operator=(const TSQLStatement&) = delete;

  // The parameter list, created empty (and owned) on first read.
  TParams& SQLParams();
  // Whether a parameter list exists yet (does not create one).
  bool TieneSQLParams() const { return FSQLParams != nullptr; }
  // Uses `params` without owning it (a list the statement made before is destroyed).
  void SetSQLParams(TParams* params);
  bool OwnSQLParams() const { return FOwnSQLParams; }

  const std::string& SQLStatement() const { return FSQLString; }
  void SetSQLStatement(std::string sql) { FSQLString = std::move(sql); }
  TORMEntidadBase* Entidad() const { return FEntidad; }
  void SetEntidad(TORMEntidadBase* entidad) { FEntidad = entidad; }

  // The statement's own SQL text: empty here; the four statements raise "No usar", as their
  // text comes only from a generator manager.
  virtual std::string ObtenerSQL() const;
  // Stores ObtenerSQL in SQLStatement.
  void PrepararSQL();

  // Appends an input (or input-output) parameter of the kind that `TipoParametro` declares,
  // holding `valor`; answers its name.
  std::string AgregarParametro(TORMTipoDato TipoParametro, const TValor& valor,
                               bool paramInputOutput = false);
  // The same with the whole stream from position 0 as a byte array; the kind is ftTypedBinary.
  std::string AgregarParametro(TORMTipoDato TipoParametro, const TMemoryStream& Stream,
                               bool paramInputOutput = false);

 private:
  TParam& NuevoParametro(bool paramInputOutput);

  std::unique_ptr<TParams> FParamsPropios;
  TParams* FSQLParams = nullptr;
  std::string FSQLString;
  TORMEntidadBase* FEntidad = nullptr;
  bool FOwnSQLParams = false;
};

class TSelectStatement : public TSQLStatement {
 public:
  TSelectStatement(TORMColeccionCampos* Campos, TExpresionCondicion* Condicion,
                   TExpresionOrdenamiento* Orden, TExpresionAgrupamiento* Agrupamiento,
                   TExpresionCondicion* FiltroHaving, TExpresionRelacion* Relaciones,
                   int32_t CantFilas, int32_t TamPagina, int32_t NroPagina, bool SinDuplicados);
  TSelectStatement(TORMColeccionCampos* Campos, int32_t CantFilas, int32_t TamPagina,
                   int32_t NroPagina, bool SinDuplicados);
  explicit TSelectStatement(TORMColeccionCampos* Campos);
  ~TSelectStatement() override;

  std::string ObtenerSQL() const override;

  bool SinDuplicados() const { return FSinDuplicados; }
  void SetSinDuplicados(bool v) { FSinDuplicados = v; }
  int32_t CantidadFilas() const { return FCantFilas; }
  void SetCantidadFilas(int32_t v) { FCantFilas = v; }
  int32_t TamPagina() const { return FTamPagina; }
  void SetTamPagina(int32_t v) { FTamPagina = v; }
  int32_t NroPagina() const { return FNroPagina; }
  void SetNroPagina(int32_t v) { FNroPagina = v; }
  // Counts the rows of Datos on the first read (from the first row to the end, then back to
  // the first) and keeps the count; 0 without a dataset.
  int32_t RecordCount();
  TORMColeccionCampos* ColeccionCampos() const { return FColeccionCampos; }

  // Each made empty (Tag 1) on first read when the statement has none.
  TExpresionCondicion& Condicion() { return FCondicion.Obtener(); }
  TExpresionOrdenamiento& Orden() { return FOrden.Obtener(); }
  TExpresionAgrupamiento& Agrupamiento() { return FAgrupamiento.Obtener(); }
  TExpresionCondicion& FiltroHaving() { return FFiltroHaving.Obtener(); }
  TExpresionRelacion& Relaciones() { return FRelaciones.Obtener(); }
  // The same without making them.
  TExpresionCondicion* CondicionActual() const { return FCondicion.Actual(); }
  TExpresionOrdenamiento* OrdenActual() const { return FOrden.Actual(); }
  TExpresionAgrupamiento* AgrupamientoActual() const { return FAgrupamiento.Actual(); }
  TExpresionCondicion* FiltroHavingActual() const { return FFiltroHaving.Actual(); }
  TExpresionRelacion* RelacionesActual() const { return FRelaciones.Actual(); }

  bool LiberarExpresiones() const { return FLiberarExpresiones; }
  void SetLiberarExpresiones(bool v) { FLiberarExpresiones = v; }

  // The result after execution (owned); none before.
  TDataSet* Datos() const { return FDataSet.get(); }
  void SetDatos(std::unique_ptr<TDataSet> datos);

  bool EjecutarExiste() const { return FEjecutarExiste; }
  void SetEjecutarExiste(bool v) { FEjecutarExiste = v; }

 private:
  bool FSinDuplicados = false;
  int32_t FCantFilas = 0;
  int32_t FTamPagina = 0;
  int32_t FNroPagina = 0;
  int32_t FRecordCount = -1;
  TORMColeccionCampos* FColeccionCampos = nullptr;
  TExpresionDeSentencia<TExpresionCondicion> FCondicion;
  TExpresionDeSentencia<TExpresionOrdenamiento> FOrden;
  TExpresionDeSentencia<TExpresionAgrupamiento> FAgrupamiento;
  TExpresionDeSentencia<TExpresionCondicion> FFiltroHaving;
  TExpresionDeSentencia<TExpresionRelacion> FRelaciones;
  bool FLiberarExpresiones = true;
  std::unique_ptr<TDataSet> FDataSet;
  bool FEjecutarExiste = false;
};

// One identity column of an insert: which parameter carries it, which field it is, and the
// SQL that yields the generator's next value.
class TORMGenerador {
 public:
  TORMGenerador() = default;
  TORMGenerador(int32_t indiceParametro, std::string generador, int32_t indiceCampo)
      : IndiceParametro(indiceParametro),
        Generador(std::move(generador)),
        IndiceCampo(indiceCampo) {}

  int32_t IndiceParametro = -1;
  std::string Generador;
  int32_t IndiceCampo = -1;
};

class TORMColeccionGenerador {
 public:
  int Agregar(std::unique_ptr<TORMGenerador> generador);
  int Count() const { return static_cast<int>(FItems.size()); }
  // Item by position; throws std::out_of_range past the end.
  TORMGenerador* GetGenerador(int index) const;
  void SetGenerador(int index, std::unique_ptr<TORMGenerador> Value);
  void Clear() { FItems.clear(); }

 private:
  std::vector<std::unique_ptr<TORMGenerador>> FItems;
};

class TInsertStatement : public TSQLStatement {
 public:
  explicit TInsertStatement(TORMColeccionCampos* Campos);
  std::string ObtenerSQL() const override;

  TORMColeccionCampos* Campos() const { return FCampos; }
  int32_t RegistrosInsertados() const { return FRegInsertados; }
  void SetRegistrosInsertados(int32_t v) { FRegInsertados = v; }
  TORMColeccionGenerador& Generadores() { return *FGeneradores; }

 private:
  TORMColeccionCampos* FCampos;
  int32_t FRegInsertados = 0;
  std::unique_ptr<TORMColeccionGenerador> FGeneradores;
};

class TUpdateStatement : public TSQLStatement {
 public:
  TUpdateStatement(TORMColeccionCampos* Campos, TExpresionCondicion* Condicion,
                   TExpresionCondicion* FiltroHaving, TExpresionRelacion* Relaciones);
  explicit TUpdateStatement(TORMColeccionCampos* Campos);
  ~TUpdateStatement() override;
  std::string ObtenerSQL() const override;

  TORMColeccionCampos* Campos() const { return FCampos; }
  TExpresionCondicion& Condicion() { return FCondicion.Obtener(); }
  TExpresionCondicion& FiltroHaving() { return FFiltroHaving.Obtener(); }
  TExpresionRelacion& Relaciones() { return FRelaciones.Obtener(); }
  bool LiberarExpresiones() const { return FLiberarExpresiones; }
  void SetLiberarExpresiones(bool v) { FLiberarExpresiones = v; }
  int32_t RegistrosActualizados() const { return FRegActualizados; }
  void SetRegistrosActualizados(int32_t v) { FRegActualizados = v; }

 private:
  TORMColeccionCampos* FCampos;
  TExpresionDeSentencia<TExpresionCondicion> FCondicion;
  TExpresionDeSentencia<TExpresionCondicion> FFiltroHaving;
  TExpresionDeSentencia<TExpresionRelacion> FRelaciones;
  bool FLiberarExpresiones = false;
  int32_t FRegActualizados = 0;
};

class TDeleteStatement : public TSQLStatement {
 public:
  TDeleteStatement(std::string Schema, std::string Tabla, TExpresionCondicion* Condicion,
                   TExpresionCondicion* FiltroHaving, TExpresionRelacion* Relaciones);
  TDeleteStatement(std::string Schema, std::string Tabla);
  ~TDeleteStatement() override;
  std::string ObtenerSQL() const override;

  const std::string& Schema() const { return FSchema; }
  void SetSchema(std::string v) { FSchema = std::move(v); }
  const std::string& Tabla() const { return FTabla; }
  void SetTabla(std::string v) { FTabla = std::move(v); }
  TExpresionCondicion& Condicion() { return FCondicion.Obtener(); }
  TExpresionCondicion& FiltroHaving() { return FFiltroHaving.Obtener(); }
  TExpresionRelacion& Relaciones() { return FRelaciones.Obtener(); }
  bool LiberarExpresiones() const { return FLiberarExpresiones; }
  void SetLiberarExpresiones(bool v) { FLiberarExpresiones = v; }
  int32_t RegistrosEliminados() const { return FRegEliminados; }
  void SetRegistrosEliminados(int32_t v) { FRegEliminados = v; }

 private:
  std::string FSchema;
  std::string FTabla;
  TExpresionDeSentencia<TExpresionCondicion> FCondicion;
  TExpresionDeSentencia<TExpresionCondicion> FFiltroHaving;
  TExpresionDeSentencia<TExpresionRelacion> FRelaciones;
  bool FLiberarExpresiones = false;
  int32_t FRegEliminados = 0;
};

}  // namespace velmora::orm
