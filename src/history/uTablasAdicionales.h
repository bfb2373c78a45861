// The one way to reach the history's extra tables (declared in uEsquemaAdicional): per table, a
// struct for its row and a class whose functions insert, select and delete it, with the SQL
// text, the parameters and the reading of the columns in one place. Nobody else writes SQL for
// these tables.
//
// Each function runs on the connection it is given, inside whatever transaction the caller
// holds (or committed on its own when there is none), and lets the database's error (EFBError)
// through: the callers decide which conflicts they retry and turn the rest into their messages.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "orm/uConexion.h"

namespace velmora::history {

using orm::TORMEntidadConexion;

// The history's shared connection; raises std::runtime_error when it is not open.
TORMEntidadConexion& Conexion();

// Runs `f`, turning the database's error into std::runtime_error with its message, as the
// history's operations raise it.
template <class F>
auto ConMensajeDeLaBase(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const orm::EFBError& e) {
    throw std::runtime_error(e.what());
  }
}

// ---- "APIEnvioEnCurso": the journal of sends in flight -----------------------------------------

struct TFilaEnCurso {
  std::string Iniciado;  // the key: local start time, "2026-12-14T10:31:05.123"
  TDateTime Periodo = 0;
  std::string AnexoEnviado;  // as "APIEnvio" stores it ("anexo_d")
  std::string Tipo;
  int32_t Version = 0;
  std::string Reserva;  // annex|period|number of a rectification; empty (null) for an original
  std::string SHA256;
  std::string Equipo;
  std::string Usuario;
  std::string OperationId;  // empty (null) until the service gave one that was not recorded
};

class TTablaEnCurso {
 public:
  explicit TTablaEnCurso(TORMEntidadConexion& c) : c_(c) {}
  void Insertar(const TFilaEnCurso& fila, const std::string& archivo);
  // Oldest first; the second form only those of one annex and period.
  std::vector<TFilaEnCurso> Listar();
  std::vector<TFilaEnCurso> Listar(const std::string& anexo, TDateTime periodo);
  std::optional<TFilaEnCurso> Leer(const std::string& iniciado);
  // The workbook kept with the entry ("" when there is none).
  std::string Archivo(const std::string& iniciado);
  bool Borrar(const std::string& iniciado);
  bool AnotarOperacion(const std::string& iniciado, const std::string& operationId);
  // The highest rectification number reserved for that annex and period (0: none).
  int32_t MayorReservada(const std::string& anexo, TDateTime periodo);
  bool ReservaTomada(const std::string& reserva);
  int32_t Contar(const std::string& anexo, TDateTime periodo, const std::string& tipo);

 private:
  TORMEntidadConexion& c_;
};

// ---- "APIEnvioEnCursoDetalle": what a send in flight carries beyond the journal's columns ------

struct TDetalleEnCurso {
  std::string Iniciado;  // the journal entry's key
  int32_t Filas = 0;     // rows in the message that was journaled
  std::string ArchivoNombre;
  std::string UsuarioServicio;
  std::string VersionPrograma;
  int32_t ErroresAceptados = 0;
  int32_t AvisosAceptados = 0;
};

class TTablaDetalleEnCurso {
 public:
  explicit TTablaDetalleEnCurso(TORMEntidadConexion& c) : c_(c) {}
  // Replaces a row left with the same key by a program that removed only the journal entry.
  void Guardar(const TDetalleEnCurso& detalle);
  std::optional<TDetalleEnCurso> Leer(const std::string& iniciado);
  void Borrar(const std::string& iniciado);

 private:
  TORMEntidadConexion& c_;
};

// ---- "APIEnvioAuditoria": who sent a recorded send, from what, and how it was settled ----------

struct TAuditoria {
  int32_t APIEnvioID = 0;
  std::string ArchivoNombre;    // the workbook's file name, without its folder
  std::string UsuarioSistema;   // the OS account
  std::string Equipo;           // the machine
  std::string UsuarioServicio;  // the service user (e-mail)
  std::string VersionPrograma;
  int32_t ErroresAceptados = 0;
  int32_t AvisosAceptados = 0;
  // A settled send: how ("verificado": the id was checked with the service; "sin verificar"),
  // when and by whom (OS account); empty for a send recorded from the service's answer.
  std::string Regularizacion;
  std::optional<TDateTime> RegularizadoEl;
  std::string RegularizadoPor;
};

inline constexpr const char* kRegularizacionVerificada = "verificado";
inline constexpr const char* kRegularizacionSinVerificar = "sin verificar";

class TTablaAuditoria {
 public:
  explicit TTablaAuditoria(TORMEntidadConexion& c) : c_(c) {}
  void Insertar(const TAuditoria& auditoria);
  std::optional<TAuditoria> Leer(int32_t apiEnvioID);
  // Those of the sends whose period lies in [desde, hasta], by APIEnvioID.
  std::map<int32_t, TAuditoria> LeerPeriodos(TDateTime desde, TDateTime hasta);

 private:
  TORMEntidadConexion& c_;
};

// ---- "APIEnvioObservacion": the service's answer at the last answered status query ------------

struct TObservacionesServicio {
  int32_t APIEnvioID = 0;
  TDateTime MomentoConsulta = 0;  // local time of the answer
  int32_t CodigoEstado = 0;       // the status code that answer gave
  std::vector<std::string> Lineas;
};

class TTablaObservaciones {
 public:
  explicit TTablaObservaciones(TORMEntidadConexion& c) : c_(c) {}
  // One statement: the row is replaced whole or not at all.
  void Guardar(const TObservacionesServicio& observaciones);
  std::optional<TObservacionesServicio> Leer(int32_t apiEnvioID);
  std::map<int32_t, TObservacionesServicio> LeerPeriodos(TDateTime desde, TDateTime hasta);

 private:
  TORMEntidadConexion& c_;
};

// Lines to stored text and back: joined with line feeds (a line of listaErrores never holds
// one); no lines is no text.
std::string UnirLineas(const std::vector<std::string>& lineas);
std::vector<std::string> SepararLineas(const std::string& texto);

}  // namespace velmora::history
