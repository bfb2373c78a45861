#include "history/uEnviosEnCurso.h"

#include <nettle/sha2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <thread>

#include "annex/uAnexosJSONObjects.h"
#include "annex/uMensajeJSON.h"
#include "core/FormatSettings.h"
#include "core/Platform.h"
#include "core/TextUtils.h"
#include "history/uAPIAnexosEntidades.h"
#include "history/uConexionHistorial.h"
#include "history/uObservacionesServicio.h"
#include "history/uTablasAdicionales.h"
#include "orm/fb/uFDQuery.h"

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "0"
#endif

namespace velmora::history {

using namespace velmora::orm;

namespace {

// Firebird's codes for a second writer of the same key (at once or just committed), for which
// the reservation chooses again.
constexpr intptr_t kViolacionUnica = 335544665;      // isc_unique_key_violation
constexpr intptr_t kDuplicado = 335544349;           // isc_no_dup
constexpr intptr_t kConflictoBloqueo = 335544345;    // isc_lock_conflict
constexpr intptr_t kBloqueoMutuo = 335544336;        // isc_deadlock
constexpr intptr_t kConflictoEscritura = 335544451;  // isc_update_conflict
constexpr int kIntentosReserva = 40;

// The transaction of one journal operation: rolled back unless committed, so that a failure
// never leaves it open on the shared connection.
class TTransaccion {
 public:
  explicit TTransaccion(TORMEntidadConexion& c) : c_(c) { c_.BeginTransaction(); }
  ~TTransaccion() {
    if (abierta_) {
      try {
        c_.RollBack();
      } catch (...) {
      }
    }
  }
  void Confirmar() {
    abierta_ = false;
    c_.Commit();
  }

 private:
  TORMEntidadConexion& c_;
  bool abierta_ = true;
};

// Parameters of the queries on "APIEnvio" (the extra tables have their own: uTablasAdicionales).
class TParametros {
 public:
  TParametros& Texto(const char* nombre, const std::string& v) {
    p_.CreateParam(TFieldType::ftString, nombre, TParamType::ptInput)
        .SetValue(TValor::FromString(v));
    return *this;
  }
  TParametros& Entero(const char* nombre, int32_t v) {
    p_.CreateParam(TFieldType::ftInteger, nombre, TParamType::ptInput)
        .SetValue(TValor::FromInteger(v));
    return *this;
  }
  TParametros& Fecha(const char* nombre, TDateTime v) {
    p_.CreateParam(TFieldType::ftDate, nombre, TParamType::ptInput)
        .SetValue(TValor::FromDateTime(v));
    return *this;
  }
  const TParams* P() const { return &p_; }

 private:
  TParams p_;
};

int32_t Entero(const TFDQuery& q, int columna) {
  if (q.IsNull(columna)) return 0;
  return q.AsVariant(columna).AsInteger(FormatSettings::Invariant());
}

// The start time as the journal's key: local time to the millisecond, as the user reads it.
std::string MomentoInicio() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm t{};
  localtime_r(&ts.tv_sec, &t);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, std::min(t.tm_sec, 59),
                static_cast<int>(ts.tv_nsec / 1000000));
  return buf;
}

bool EsConflicto(const EFBError& e) {
  for (intptr_t code :
       {kViolacionUnica, kDuplicado, kConflictoBloqueo, kBloqueoMutuo, kConflictoEscritura})
    if (e.HasCode(code)) return true;
  return false;
}

// The key that holds a rectification number in the journal: one per annex, period and number.
std::string ClaveReserva(const std::string& anexo, TDateTime periodo, int32_t version) {
  const DateParts d = DecodeDate(periodo);
  char fecha[48];
  std::snprintf(fecha, sizeof fecha, "%04d-%02d-%02d", d.year, d.month, d.day);
  return anexo + "|" + fecha + "|" + std::to_string(version);
}

// The start time of an entry ("2026-12-14T10:31:05.123") as a local moment, to the
// millisecond; 0 when the text is not one.
TDateTime MomentoDeInicio(const std::string& iniciado) {
  int an = 0, me = 0, di = 0, ho = 0, mi = 0, se = 0, ms = 0;
  if (std::sscanf(iniciado.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d", &an, &me, &di, &ho, &mi, &se,
                  &ms) < 6)
    return 0;
  TDateTime fecha = 0, hora = 0;
  if (!TryEncodeDate(an, me, di, fecha) || !TryEncodeTime(ho, mi, se, ms, hora)) return 0;
  return fecha + hora;
}

// The highest rectification number known for an annex and period. The journal is read first:
// a send confirmed in between (its record and the removal of its entry are one commit) is then
// seen in one of the two reads whatever the moment of that commit.
int32_t MayorRectificacion(TORMEntidadConexion& c, TDateTime periodo, const std::string& anexo) {
  int32_t mayor = TTablaEnCurso(c).MayorReservada(anexo, periodo);
  TParametros r;
  r.Texto("ANEXO", anexo).Fecha("PERIODO", periodo).Texto("TIPO", annex::kTipoEnvioRectificativa);
  auto registradas = c.ExecuteSQL(
      "SELECT COUNT(*), MAX(\"Version\") FROM \"APIEnvio\" WHERE \"Periodo\" = :PERIODO AND "
      "\"AnexoEnviado\" = :ANEXO AND \"Tipo\" = :TIPO",
      r.P());
  mayor = std::max({mayor, Entero(*registradas, 0), Entero(*registradas, 1)});
  return mayor;
}

bool Registrada(TORMEntidadConexion& c, TDateTime periodo, const std::string& anexo,
                int32_t version) {
  TParametros r;
  r.Texto("ANEXO", anexo)
      .Fecha("PERIODO", periodo)
      .Texto("TIPO", annex::kTipoEnvioRectificativa)
      .Entero("VERSION", version);
  auto registradas = c.ExecuteSQL(
      "SELECT COUNT(*) FROM \"APIEnvio\" WHERE \"Periodo\" = :PERIODO AND \"AnexoEnviado\" = "
      ":ANEXO AND \"Tipo\" = :TIPO AND \"Version\" = :VERSION",
      r.P());
  return Entero(*registradas, 0) > 0;
}

// Whether the number is in flight or (unless `soloEnCurso`) recorded.
bool Usada(TORMEntidadConexion& c, TDateTime periodo, const std::string& anexo, int32_t version,
           bool soloEnCurso = false) {
  if (TTablaEnCurso(c).ReservaTomada(ClaveReserva(anexo, periodo, version))) return true;
  return !soloEnCurso && Registrada(c, periodo, anexo, version);
}

TEnvioEnCurso DeFila(const TFilaEnCurso& f, const std::optional<TDetalleEnCurso>& detalle) {
  TEnvioEnCurso e;
  static_cast<TFilaEnCurso&>(e) = f;
  if (detalle) {
    e.Filas = detalle->Filas;
    e.ArchivoNombre = detalle->ArchivoNombre;
  }
  return e;
}

std::vector<TEnvioEnCurso> ConDetalles(TORMEntidadConexion& c,
                                       const std::vector<TFilaEnCurso>& filas) {
  std::vector<TEnvioEnCurso> envios;
  envios.reserve(filas.size());
  TTablaDetalleEnCurso detalles(c);
  for (const TFilaEnCurso& f : filas) envios.push_back(DeFila(f, detalles.Leer(f.Iniciado)));
  return envios;
}

ENumeroRectificacionUsado NumeroUsado(const std::string& anexo, int32_t version) {
  return ENumeroRectificacionUsado("La rectificativa " + std::to_string(version) + " de " +
                                   NombreVisibleAnexo(anexo) +
                                   " para ese período ya fue enviada o está en curso");
}

// What the recorder adds to the audit details of the caller: the OS account, the machine and
// the program.
TAuditoria AuditoriaDeEsteEquipo(const api::TAuditoriaEnvio& a) {
  TAuditoria r;
  r.ArchivoNombre = a.ArchivoNombre;
  r.UsuarioServicio = a.UsuarioServicio;
  r.ErroresAceptados = a.ErroresAceptados;
  r.AvisosAceptados = a.AvisosAceptados;
  r.UsuarioSistema = platform::AccountName();
  r.Equipo = platform::MachineName();
  r.VersionPrograma = VELMORA_VERSION;
  return r;
}

// The failure the framework kept after answering false, as an exception with the database's
// message.
std::runtime_error FalloDeLaBase(TORMEntidadConexion& c) {
  const std::string& m = c.LastExceptionMessage();
  return std::runtime_error(m.empty() ? "Error de la base de datos del historial" : m);
}

// One send into "APIEnvio" and "APIEnvioArchivo", with its audit details, and its journal entry
// out, inside the caller's transaction. Answers the new key.
int32_t Grabar(TORMEntidadConexion& c, const api::TDatosEnvio& datos, TDateTime momento,
               int32_t cantFilasEnviadas, TAuditoria auditoria) {
  TAPIEnvio envio(nullptr, true);
  envio.SetPeriodo(datos.Periodo);
  envio.SetTipo(datos.Tipo);
  envio.SetVersion(datos.Version);
  envio.SetIdentificacionEnvioRealizado(datos.OperationId);
  envio.SetCantFilasEnviadas(cantFilasEnviadas);
  envio.SetMomentoEnvio(momento);
  envio.SetAnexoEnviado(NombreAnexoAlmacenado(datos.URLMethod));
  TAPIEnvioArchivo* archivo = envio.ColeccionAPIEnvioArchivo().Agregar();
  archivo->SetArchivo(TBytes(datos.ArchivoBytes.begin(), datos.ArchivoBytes.end()));
  if (!envio.Guardar()) throw FalloDeLaBase(c);
  auditoria.APIEnvioID = envio.APIEnvioID();
  TTablaAuditoria(c).Insertar(auditoria);
  if (!datos.Iniciado.empty()) {
    TTablaEnCurso(c).Borrar(datos.Iniciado);
    TTablaDetalleEnCurso(c).Borrar(datos.Iniciado);
  }
  return auditoria.APIEnvioID;
}

}  // namespace

std::string SHA256Hex(std::string_view bytes) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
  uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&ctx, sizeof digest, digest);
  static const char* const kHex = "0123456789abcdef";
  std::string out;
  for (uint8_t b : digest) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

int32_t ProximaRectificacion(TDateTime periodo, const std::string& urlPath) {
  return ConMensajeDeLaBase([&] {
    TORMEntidadConexion& c = Conexion();
    TTransaccion t(c);
    const int32_t mayor = MayorRectificacion(c, periodo, NombreAnexoAlmacenado(urlPath));
    t.Confirmar();
    return mayor + 1;
  });
}

int32_t ObtenerProximaVersion(TDateTime periodo, const std::string& urlPath,
                              const std::string& tipoEnvio) {
  if (tipoEnvio == annex::kTipoEnvioRectificativa) return ProximaRectificacion(periodo, urlPath);
  return ConMensajeDeLaBase([&] {
    TParametros p;
    p.Texto("ANEXO", NombreAnexoAlmacenado(urlPath))
        .Fecha("PERIODO", periodo)
        .Texto("TIPO", Utf8Left(tipoEnvio, 15));
    // Compared as stored: the 27-character name of Vinculación y Control is kept cut to 25.
    auto q = Conexion().ExecuteSQL(
        "SELECT COUNT(*) FROM \"APIEnvio\" WHERE \"Periodo\" = :PERIODO AND \"AnexoEnviado\" = "
        ":ANEXO AND \"Tipo\" = :TIPO",
        p.P());
    return Entero(*q, 0) + 1;
  });
}

bool RectificacionUsada(TDateTime periodo, const std::string& urlPath, int32_t version) {
  return ConMensajeDeLaBase([&] {
    TORMEntidadConexion& c = Conexion();
    TTransaccion t(c);
    const bool usada = Usada(c, periodo, NombreAnexoAlmacenado(urlPath), version);
    t.Confirmar();
    return usada;
  });
}

int32_t OriginalesRegistrados(TDateTime periodo, const std::string& urlPath) {
  return ConMensajeDeLaBase([&] {
    TORMEntidadConexion& c = Conexion();
    const std::string anexo = NombreAnexoAlmacenado(urlPath);
    TParametros p;
    p.Texto("ANEXO", anexo).Fecha("PERIODO", periodo).Texto("TIPO", annex::kTipoEnvioOriginal);
    TTransaccion t(c);
    const int32_t enCurso = TTablaEnCurso(c).Contar(anexo, periodo, annex::kTipoEnvioOriginal);
    auto registrados = c.ExecuteSQL(
        "SELECT COUNT(*) FROM \"APIEnvio\" WHERE \"Periodo\" = :PERIODO AND \"AnexoEnviado\" = "
        ":ANEXO AND \"Tipo\" = :TIPO",
        p.P());
    t.Confirmar();
    return enCurso + Entero(*registrados, 0);
  });
}

void AnotarEnvioEnCurso(api::TDatosEnvio& envio, bool reservarProxima, bool aceptarRegistrado) {
  const std::string anexo = NombreAnexoAlmacenado(envio.URLMethod);
  const std::string tipo =
      reservarProxima ? std::string(annex::kTipoEnvioRectificativa) : Utf8Left(envio.Tipo, 15);
  const bool rectificativa = tipo == annex::kTipoEnvioRectificativa;
  TFilaEnCurso fila;
  fila.Periodo = envio.Periodo;
  fila.AnexoEnviado = anexo;
  fila.Tipo = tipo;
  fila.SHA256 = SHA256Hex(envio.ArchivoBytes);
  fila.Equipo = platform::MachineName();
  fila.Usuario = platform::AccountName();
  TDetalleEnCurso detalle;
  detalle.Filas = envio.Auditoria.Filas;
  detalle.ArchivoNombre = envio.Auditoria.ArchivoNombre;
  detalle.UsuarioServicio = envio.Auditoria.UsuarioServicio;
  detalle.VersionPrograma = VELMORA_VERSION;
  detalle.ErroresAceptados = envio.Auditoria.ErroresAceptados;
  detalle.AvisosAceptados = envio.Auditoria.AvisosAceptados;
  std::minstd_rand azar(static_cast<unsigned>(platform::ProcessId()));
  for (int intento = 1;; ++intento) {
    TORMEntidadConexion& c = Conexion();
    try {
      TTransaccion t(c);
      int32_t version = envio.Version;
      if (reservarProxima) {
        version = MayorRectificacion(c, envio.Periodo, anexo) + 1;
      } else if (rectificativa && Usada(c, envio.Periodo, anexo, version, aceptarRegistrado)) {
        throw NumeroUsado(anexo, version);
      }
      fila.Iniciado = MomentoInicio();
      fila.Version = version;
      fila.Reserva = rectificativa ? ClaveReserva(anexo, envio.Periodo, version) : std::string();
      TTablaEnCurso(c).Insertar(fila, envio.ArchivoBytes);
      detalle.Iniciado = fila.Iniciado;
      TTablaDetalleEnCurso(c).Guardar(detalle);
      // Read once more after the entry is in: a send of this number confirmed since the first
      // read (its entry gone, its record made) committed before this entry could be written,
      // so it shows now, and the number is taken again.
      if (rectificativa && !aceptarRegistrado && Registrada(c, envio.Periodo, anexo, version)) {
        if (!reservarProxima) throw NumeroUsado(anexo, version);
        if (intento >= kIntentosReserva)
          throw std::runtime_error("No se pudo reservar un número de rectificativa");
        continue;
      }
      t.Confirmar();
      envio.Tipo = tipo;
      envio.Version = version;
      envio.Iniciado = fila.Iniciado;
      return;
    } catch (const EFBError& e) {
      // Another sender took the same number (or the same millisecond) first: choose again; a
      // number given by the caller that another sender now holds is refused as in use.
      if (!EsConflicto(e) || intento >= kIntentosReserva) throw std::runtime_error(e.what());
      if (!reservarProxima && rectificativa &&
          ConMensajeDeLaBase([&] { return Usada(c, envio.Periodo, anexo, envio.Version, true); }))
        throw NumeroUsado(anexo, envio.Version);
      std::this_thread::sleep_for(std::chrono::milliseconds(1 + azar() % 20));
    }
  }
}

std::vector<TEnvioEnCurso> EnviosSinConfirmar() {
  return ConMensajeDeLaBase([&] {
    TORMEntidadConexion& c = Conexion();
    return ConDetalles(c, TTablaEnCurso(c).Listar());
  });
}

std::vector<TEnvioEnCurso> EnviosSinConfirmar(TDateTime periodo, const std::string& urlPath) {
  return ConMensajeDeLaBase([&] {
    TORMEntidadConexion& c = Conexion();
    return ConDetalles(c, TTablaEnCurso(c).Listar(NombreAnexoAlmacenado(urlPath), periodo));
  });
}

std::optional<TEnvioEnCurso> EnvioSinConfirmar(const std::string& iniciado) {
  return ConMensajeDeLaBase([&]() -> std::optional<TEnvioEnCurso> {
    TORMEntidadConexion& c = Conexion();
    const auto fila = TTablaEnCurso(c).Leer(iniciado);
    if (!fila) return std::nullopt;
    return DeFila(*fila, TTablaDetalleEnCurso(c).Leer(iniciado));
  });
}

bool DescartarEnvioEnCurso(const std::string& iniciado) {
  return ConMensajeDeLaBase([&] {
    TORMEntidadConexion& c = Conexion();
    TTransaccion t(c);
    const bool habia = TTablaEnCurso(c).Borrar(iniciado);
    TTablaDetalleEnCurso(c).Borrar(iniciado);
    t.Confirmar();
    return habia;
  });
}

void AnotarOperacionEnCurso(const std::string& iniciado, const std::string& operationId) {
  ConMensajeDeLaBase([&] { TTablaEnCurso(Conexion()).AnotarOperacion(iniciado, operationId); });
}

bool ConfirmarEnvioEnCurso(const std::string& iniciado, const TRegularizacion& regularizacion) {
  if (regularizacion.OperationId.empty())
    throw std::invalid_argument("falta el código de operación");
  return ConMensajeDeLaBase([&] {
    TORMEntidadConexion& c = Conexion();
    TTransaccion t(c);
    TTablaEnCurso journal(c);
    const auto fila = journal.Leer(iniciado);
    if (!fila) return false;
    // Read inside the transaction that records: two settles of one id cannot both pass.
    if (const auto ya = EnvioConOperacion(regularizacion.OperationId))
      throw EOperacionYaRegistrada("El código de operación " + regularizacion.OperationId +
                                   " ya está registrado en el " + DescripcionEnvio(*ya) +
                                   "; el envío sin confirmar se conserva");
    const auto detalle = TTablaDetalleEnCurso(c).Leer(iniciado);
    api::TDatosEnvio envio;
    envio.Periodo = fila->Periodo;
    envio.URLMethod = fila->AnexoEnviado;
    envio.Tipo = fila->Tipo;
    envio.Version = fila->Version;
    envio.ArchivoBytes = journal.Archivo(iniciado);
    envio.OperationId = regularizacion.OperationId;
    envio.Iniciado = iniciado;
    // The audit details are the sender's, kept with the entry; the settle adds how, when and by
    // whom.
    TAuditoria auditoria;
    auditoria.UsuarioSistema = fila->Usuario;
    auditoria.Equipo = fila->Equipo;
    if (detalle) {
      auditoria.ArchivoNombre = detalle->ArchivoNombre;
      auditoria.UsuarioServicio = detalle->UsuarioServicio;
      auditoria.VersionPrograma = detalle->VersionPrograma;
      auditoria.ErroresAceptados = detalle->ErroresAceptados;
      auditoria.AvisosAceptados = detalle->AvisosAceptados;
    }
    auditoria.Regularizacion =
        regularizacion.Verificado ? kRegularizacionVerificada : kRegularizacionSinVerificar;
    auditoria.RegularizadoEl = AhoraLocal();
    auditoria.RegularizadoPor = platform::AccountName() + "@" + platform::MachineName();
    const int32_t empaquetado = EmpaquetarFilas(
        detalle ? detalle->Filas : 0, regularizacion.Verificado ? regularizacion.CodigoEstado : 0);
    const TDateTime inicio = MomentoDeInicio(iniciado);
    Grabar(c, envio, inicio != 0 ? inicio : AhoraLocal(), empaquetado, auditoria);
    t.Confirmar();
    return true;
  });
}

// ---- TRegistroEnviosBD

void TRegistroEnviosBD::IniciarEnvio(api::TDatosEnvio& envio) { AnotarEnvioEnCurso(envio, false); }

void TRegistroEnviosBD::RegistrarEnvio(const api::TDatosEnvio& datos) {
  ConMensajeDeLaBase([&] {
    TORMEntidadConexion& c = Conexion();
    TTransaccion t(c);
    TParametros p;
    p.Texto("ID", Utf8Left(datos.OperationId, 30))
        .Texto("ANEXO", NombreAnexoAlmacenado(datos.URLMethod))
        .Fecha("PERIODO", datos.Periodo)
        .Texto("TIPO", Utf8Left(datos.Tipo, 15))
        .Entero("VERSION", datos.Version);
    const auto ya = c.ExecuteSQL(
        "SELECT COUNT(*) FROM \"APIEnvio\" WHERE \"IdentificacionEnvioRealizado\" = :ID AND "
        "\"AnexoEnviado\" = :ANEXO AND \"Periodo\" = :PERIODO AND \"Tipo\" = :TIPO AND "
        "\"Version\" = :VERSION",
        p.P());
    if (Entero(*ya, 0) == 0) {
      // The details journaled with the entry are the send's own (the window journals them
      // before the log window sends); the exchange's, when the entry has none.
      api::TAuditoriaEnvio delEnvio = datos.Auditoria;
      if (!datos.Iniciado.empty()) {
        if (const auto d = TTablaDetalleEnCurso(c).Leer(datos.Iniciado)) {
          delEnvio.ArchivoNombre = d->ArchivoNombre;
          delEnvio.UsuarioServicio = d->UsuarioServicio;
          delEnvio.ErroresAceptados = d->ErroresAceptados;
          delEnvio.AvisosAceptados = d->AvisosAceptados;
        }
      }
      Grabar(c, datos, AhoraLocal(), datos.Rows, AuditoriaDeEsteEquipo(delEnvio));
    } else if (!datos.Iniciado.empty()) {
      TTablaEnCurso(c).Borrar(datos.Iniciado);
      TTablaDetalleEnCurso(c).Borrar(datos.Iniciado);
    }
    t.Confirmar();
  });
}

void TRegistroEnviosBD::DescartarEnvio(const api::TDatosEnvio& envio) {
  if (!envio.Iniciado.empty()) DescartarEnvioEnCurso(envio.Iniciado);
}

void TRegistroEnviosBD::AnotarOperacion(const api::TDatosEnvio& envio) {
  if (!envio.Iniciado.empty()) AnotarOperacionEnCurso(envio.Iniciado, envio.OperationId);
}

bool TRegistroEnviosBD::ActualizarCodigoRespuesta(const std::string& idEnvio, int32_t codigo) {
  TORMEntidadConexion& conexion = Conexion();
  const std::optional<TFilaEnvio> encontrado = EnvioConOperacion(idEnvio);
  if (!encontrado) return false;
  TAPIEnvio envio(encontrado->APIEnvioID);
  if (envio.EsNueva()) throw FalloDeLaBase(conexion);  // found a moment ago: its read failed
  envio.SetCantFilasEnviadas(EmpaquetarFilas(envio.CantFilasEnviadas(), codigo));
  if (!envio.Guardar()) throw FalloDeLaBase(conexion);
  return true;
}

void TRegistroEnviosBD::GuardarObservaciones(const std::string& idEnvio, int32_t codigo,
                                             const std::vector<std::string>& lineas) {
  const std::optional<int32_t> id = EnvioDeOperacion(idEnvio);
  if (!id) throw std::runtime_error("No hay un envío con el código de operación " + idEnvio);
  history::GuardarObservaciones({*id, AhoraLocal(), codigo, lineas});
}

std::string AvisoEnvioSinConfirmar(const TEnvioEnCurso& envio) {
  const DateParts periodo = DecodeDate(envio.Periodo);
  char per[16];
  std::snprintf(per, sizeof per, "%02d/%04d", periodo.month, periodo.year);
  // "2026-12-14T10:31:05.123" read as 14/12/2026 10:31.
  std::string inicio = envio.Iniciado;
  if (inicio.size() >= 16)
    inicio = inicio.substr(8, 2) + "/" + inicio.substr(5, 2) + "/" + inicio.substr(0, 4) + " " +
             inicio.substr(11, 5);
  return "El envío de " + NombreVisibleAnexo(envio.AnexoEnviado) + " del período " + per +
         " iniciado el " + inicio +
         " no llegó a confirmarse: el servicio pudo haberlo recibido. Verifique antes de volver "
         "a enviar.";
}

}  // namespace velmora::history
