#include "history/uConexionHistorial.h"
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
#include "history/uHistorialEnvios.h"
#include "orm/fb/uFDQuery.h"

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

constexpr const char* kColumnas =
    "\"Iniciado\", \"Periodo\", \"AnexoEnviado\", \"Tipo\", \"Version\", \"SHA256\", \"Equipo\", "
    "\"Usuario\", \"IdentificacionEnvioRealizado\"";

TORMEntidadConexion& Conexion() {
  TORMEntidadConexion* c = ConexionCompartida();
  if (!c) throw std::runtime_error("La base de datos del historial no está abierta");
  return *c;
}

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
  TParametros& Nulo(const char* nombre) {
    p_.CreateParam(TFieldType::ftInteger, nombre, TParamType::ptInput).SetValue(TValor::Null());
    return *this;
  }
  TParametros& Fecha(const char* nombre, TDateTime v) {
    p_.CreateParam(TFieldType::ftDate, nombre, TParamType::ptInput)
        .SetValue(TValor::FromDateTime(v));
    return *this;
  }
  TParametros& Bytes(const char* nombre, const std::string& v) {
    p_.CreateParam(TFieldType::ftBlob, nombre, TParamType::ptInput)
        .SetValue(TValor::FromBytes(TBytes(v.begin(), v.end())));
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

std::string Texto(const TFDQuery& q, int columna) {
  if (q.IsNull(columna)) return {};
  return q.AsVariant(columna).AsString(FormatSettings::Invariant());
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

// The highest rectification number known for an annex and period. The journal is read first:
// a send confirmed in between (its record and the removal of its entry are one commit) is then
// seen in one of the two reads whatever the moment of that commit.
int32_t MayorRectificacion(TORMEntidadConexion& c, TDateTime periodo, const std::string& anexo) {
  TParametros p;
  p.Texto("ANEXO", anexo).Fecha("PERIODO", periodo);
  auto enCurso = c.ExecuteSQL(
      "SELECT MAX(\"Version\") FROM \"APIEnvioEnCurso\" WHERE \"AnexoEnviado\" = :ANEXO AND "
      "\"Periodo\" = :PERIODO AND \"Reserva\" IS NOT NULL",
      p.P());
  int32_t mayor = Entero(*enCurso, 0);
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
                int32_t version);

// Whether the number is in flight or (unless `soloEnCurso`) recorded.
bool Usada(TORMEntidadConexion& c, TDateTime periodo, const std::string& anexo, int32_t version,
           bool soloEnCurso = false) {
  TParametros p;
  p.Texto("RESERVA", ClaveReserva(anexo, periodo, version));
  auto enCurso = c.ExecuteSQL(
      "SELECT COUNT(*) FROM \"APIEnvioEnCurso\" WHERE \"Reserva\" = :RESERVA", p.P());
  if (Entero(*enCurso, 0) > 0) return true;
  return !soloEnCurso && Registrada(c, periodo, anexo, version);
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

std::vector<TEnvioEnCurso> Leer(TFDQuery& q) {
  std::vector<TEnvioEnCurso> filas;
  for (q.First(); !q.Eof(); q.Next()) {
    TEnvioEnCurso e;
    e.Iniciado = Texto(q, 0);
    e.Periodo = q.AsVariant(1).AsDateTime(FormatSettings::Invariant());
    e.AnexoEnviado = Texto(q, 2);
    e.Tipo = Texto(q, 3);
    e.Version = Entero(q, 4);
    e.SHA256 = Texto(q, 5);
    e.Equipo = Texto(q, 6);
    e.Usuario = Texto(q, 7);
    e.OperationId = Texto(q, 8);
    filas.push_back(std::move(e));
  }
  return filas;
}

ENumeroRectificacionUsado NumeroUsado(const std::string& anexo, int32_t version);

template <class F>
auto ConMensajeDeLaBase(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const EFBError& e) {
    throw std::runtime_error(e.what());
  }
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
    TParametros p;
    p.Texto("ANEXO", NombreAnexoAlmacenado(urlPath))
        .Fecha("PERIODO", periodo)
        .Texto("TIPO", annex::kTipoEnvioOriginal);
    TTransaccion t(c);
    auto enCurso = c.ExecuteSQL(
        "SELECT COUNT(*) FROM \"APIEnvioEnCurso\" WHERE \"AnexoEnviado\" = :ANEXO AND "
        "\"Periodo\" = :PERIODO AND \"Tipo\" = :TIPO",
        p.P());
    auto registrados = c.ExecuteSQL(
        "SELECT COUNT(*) FROM \"APIEnvio\" WHERE \"Periodo\" = :PERIODO AND \"AnexoEnviado\" = "
        ":ANEXO AND \"Tipo\" = :TIPO",
        p.P());
    t.Confirmar();
    return Entero(*enCurso, 0) + Entero(*registrados, 0);
  });
}

void AnotarEnvioEnCurso(api::TDatosEnvio& envio, bool reservarProxima, bool aceptarRegistrado) {
  const std::string anexo = NombreAnexoAlmacenado(envio.URLMethod);
  const std::string tipo =
      reservarProxima ? std::string(annex::kTipoEnvioRectificativa) : Utf8Left(envio.Tipo, 15);
  const bool rectificativa = tipo == annex::kTipoEnvioRectificativa;
  const std::string sha = SHA256Hex(envio.ArchivoBytes);
  const std::string equipo = Utf8Left(platform::MachineName(), 255);
  const std::string usuario = Utf8Left(platform::AccountName(), 255);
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
      const std::string iniciado = MomentoInicio();
      TParametros p;
      p.Texto("INICIADO", iniciado)
          .Fecha("PERIODO", envio.Periodo)
          .Texto("ANEXO", anexo)
          .Texto("TIPO", tipo)
          .Entero("VERSION", version);
      if (rectificativa) {
        p.Texto("RESERVA", ClaveReserva(anexo, envio.Periodo, version));
      } else {
        p.Nulo("RESERVA");
      }
      p.Texto("SHA", sha).Texto("EQUIPO", equipo).Texto("USUARIO", usuario);
      p.Bytes("ARCHIVO", envio.ArchivoBytes);
      c.ExecuteSQLScalar(
          "INSERT INTO \"APIEnvioEnCurso\" (\"Iniciado\", \"Periodo\", \"AnexoEnviado\", "
          "\"Tipo\", \"Version\", \"Reserva\", \"SHA256\", \"Equipo\", \"Usuario\", \"Archivo\") "
          "VALUES (:INICIADO, :PERIODO, :ANEXO, :TIPO, :VERSION, :RESERVA, :SHA, :EQUIPO, "
          ":USUARIO, :ARCHIVO)",
          p.P());
      // Read once more after the entry is in: a send of this number confirmed since the first
      // read (its entry gone, its record made) committed before this entry could be written,
      // so it shows now, and the number is taken again.
      if (rectificativa && !aceptarRegistrado &&
          Registrada(c, envio.Periodo, anexo, version)) {
        if (!reservarProxima) throw NumeroUsado(anexo, version);
        if (intento >= kIntentosReserva)
          throw std::runtime_error("No se pudo reservar un número de rectificativa");
        continue;
      }
      t.Confirmar();
      envio.Tipo = tipo;
      envio.Version = version;
      envio.Iniciado = iniciado;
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
    auto q = Conexion().ExecuteSQL(std::string("SELECT ") + kColumnas +
                                   " FROM \"APIEnvioEnCurso\" ORDER BY \"Iniciado\"");
    return Leer(*q);
  });
}

std::vector<TEnvioEnCurso> EnviosSinConfirmar(TDateTime periodo, const std::string& urlPath) {
  return ConMensajeDeLaBase([&] {
    TParametros p;
    p.Texto("ANEXO", NombreAnexoAlmacenado(urlPath)).Fecha("PERIODO", periodo);
    auto q = Conexion().ExecuteSQL(std::string("SELECT ") + kColumnas +
                                       " FROM \"APIEnvioEnCurso\" WHERE \"AnexoEnviado\" = :ANEXO "
                                       "AND \"Periodo\" = :PERIODO ORDER BY \"Iniciado\"",
                                   p.P());
    return Leer(*q);
  });
}

bool DescartarEnvioEnCurso(const std::string& iniciado) {
  return ConMensajeDeLaBase([&] {
    TParametros p;
    p.Texto("INICIADO", iniciado);
    return Conexion().ExecuteSQLScalar(
               "DELETE FROM \"APIEnvioEnCurso\" WHERE \"Iniciado\" = :INICIADO", p.P()) > 0;
  });
}

void AnotarOperacionEnCurso(const std::string& iniciado, const std::string& operationId) {
  ConMensajeDeLaBase([&] {
    TParametros p;
    p.Texto("ID", Utf8Left(operationId, 30)).Texto("INICIADO", iniciado);
    Conexion().ExecuteSQLScalar(
        "UPDATE \"APIEnvioEnCurso\" SET \"IdentificacionEnvioRealizado\" = :ID WHERE "
        "\"Iniciado\" = :INICIADO",
        p.P());
  });
}

bool ConfirmarEnvioEnCurso(const std::string& iniciado, const std::string& operationId) {
  if (operationId.empty()) throw std::invalid_argument("falta el código de operación");
  return ConMensajeDeLaBase([&] {
    TORMEntidadConexion& c = Conexion();
    TParametros p;
    p.Texto("INICIADO", iniciado);
    auto q = c.ExecuteSQL(
        "SELECT \"Periodo\", \"AnexoEnviado\", \"Tipo\", \"Version\", \"Archivo\" FROM "
        "\"APIEnvioEnCurso\" WHERE \"Iniciado\" = :INICIADO",
        p.P());
    if (q->RecordCount() == 0) return false;
    q->First();
    api::TDatosEnvio envio;
    envio.Periodo = q->AsVariant(0).AsDateTime(FormatSettings::Invariant());
    envio.URLMethod = Texto(*q, 1);
    envio.Tipo = Texto(*q, 2);
    envio.Version = Entero(*q, 3);
    const TBytes archivo = q->BlobBytes(4);
    envio.ArchivoBytes.assign(archivo.begin(), archivo.end());
    envio.OperationId = operationId;
    envio.Iniciado = iniciado;
    TRegistroEnviosBD().RegistrarEnvio(envio);
    return true;
  });
}

namespace {
ENumeroRectificacionUsado NumeroUsado(const std::string& anexo, int32_t version) {
  return ENumeroRectificacionUsado("La rectificativa " + std::to_string(version) + " de " +
                                   NombreVisibleAnexo(anexo) +
                                   " para ese período ya fue enviada o está en curso");
}
}  // namespace

std::string NombreVisibleAnexo(const std::string& anexoEnviado) {
  for (const annex::AnnexEntry& a : annex::Catalogue())
    if (NombreAnexoAlmacenado(a.path) == anexoEnviado) return a.caption;
  return anexoEnviado;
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
