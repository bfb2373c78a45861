/*
 * Reads the send history for the log window, the history view and the headless commands. It lists
 * recorded sends by period range, finds one by its key or by its operation id, and loads a send's
 * stored workbook and audit details. Reads of "APIEnvio" and "APIEnvioArchivo" rows go through
 * entities that hide database errors. A TVigiaFallos taken before such a read checks the
 * connection's kept exception afterwards and turns a silent failure into an error. The status
 * column packs the row count below a million and the status code above it; FilaDe, TextoResultado
 * and EmpaquetarFilas split and join it.
 */
#include "history/uHistorialEnvios.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "annex/uAnexosJSONObjects.h"
#include "core/FormatSettings.h"
#include "core/TextUtils.h"
#include "history/uAPIAnexosEntidades.h"
#include "history/uConexionHistorial.h"

namespace velmora::history {

using namespace velmora::orm;

namespace {
// The packing factor: a stored count of 3,000,042 means status code 3 with 42 rows.
constexpr int32_t kMillon = 1000000;

// The statement manager turns a database error into an empty or false answer and keeps the
// error. Whether the kept error changed during an operation tells a failure from "nothing
// there", even when the same failure repeats its message word for word (each failure is a new
// exception, and the one held here cannot be freed and its address reused meanwhile).
class TVigiaFallos {
 public:
  // Takes the baseline when it is built, so it must exist before the read it guards. With a null
  // connection there is no baseline, and Fallo always answers false.
  explicit TVigiaFallos(TORMEntidadConexion* conexion)
      : conexion_(conexion), antes_(conexion ? conexion->LastException() : nullptr) {}
  bool Fallo() const { return conexion_ && conexion_->LastException() != antes_; }
  // Call only after Fallo answered true, because that guarantees conexion_ is not null.
  std::string Mensaje() const {
    const std::string& m = conexion_->LastExceptionMessage();
    return m.empty() ? std::string("Error de la base de datos del historial") : m;
  }
  void Exigir() const {
    if (Fallo()) throw std::runtime_error(Mensaje());
  }

 private:
  TORMEntidadConexion* conexion_;
  std::exception_ptr antes_;
};

// For a stored 2,000,150 this gives FilasEnviadas 150, CodigoEstado 2 and Resultado "Proceso
// finalizado". Observaciones and Auditoria stay empty for the caller to fill.
TFilaEnvio FilaDe(const TAPIEnvio& e) {
  TFilaEnvio f;
  f.APIEnvioID = e.APIEnvioID();
  f.Periodo = e.Periodo();
  f.Tipo = e.Tipo();
  f.Version = e.Version();
  f.AnexoEnviado = e.AnexoEnviado();
  f.IdentificacionEnvio = e.IdentificacionEnvioRealizado();
  f.FilasEnviadas = e.CantFilasEnviadas() % kMillon;
  f.Momento = e.MomentoEnvio();
  f.Resultado = TextoResultado(e.CantFilasEnviadas());
  f.CodigoEstado = e.CantFilasEnviadas() / kMillon;
  return f;
}

// Day first, zero-padded, down to the minute, with no seconds.
std::string FechaHora(TDateTime v) {
  const DateParts d = DecodeDate(v);
  const TimeParts t = DecodeTime(v);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d", d.day, d.month, d.year, t.hour,
                t.minute);
  return buf;
}
}  // namespace

// Slashes are dropped before cutting, so "/a/b" becomes "ab"; the cut fits the 25-character
// "AnexoEnviado" column.
std::string NombreAnexoAlmacenado(const std::string& urlPath) {
  std::string sinBarras;
  for (char c : urlPath)
    if (c != '/') sinBarras.push_back(c);
  return Utf8Left(sinBarras, 25);
}

// Compares each catalogue path in its stored form, so a name stored cut to 25 characters still
// finds its entry; the first match wins.
std::string NombreVisibleAnexo(const std::string& anexoEnviado) {
  for (const annex::AnnexEntry& a : annex::Catalogue())
    if (NombreAnexoAlmacenado(a.path) == anexoEnviado) return a.caption;
  return anexoEnviado;
}

// From 1,000,000 on, the code is the integer quotient: 4,000,010 gives code 4, "Proceso con
// errores", and code 7 gives the unknown-code text ending in "7".
std::string TextoResultado(int32_t valor) {
  if (valor < kMillon) return "Pendiente";
  const int32_t codigo = valor / kMillon;
  switch (codigo) {
    case 0: return "Pendiente";
    case 1: return "Procesando";
    case 2: return "Proceso finalizado";
    case 3: return "Finalizando con pendientes";
    case 4: return "Proceso con errores";
    default: return "Codigo de Respuesta desconocido  " + std::to_string(codigo);
  }
}

// Unsigned arithmetic makes an oversized code wrap rather than overflow a signed int. Filas
// 1,234,567 with code 2 keeps 234,567 and stores 2,234,567.
int32_t EmpaquetarFilas(int32_t filas, int32_t codigo) {
  return static_cast<int32_t>(static_cast<uint32_t>(filas % kMillon) +
                              static_cast<uint32_t>(codigo) * static_cast<uint32_t>(kMillon));
}

std::vector<TFilaEnvio> CargarEnviosRealizados(TDateTime desde, TDateTime hasta,
                                               std::string* error) {
  std::vector<TFilaEnvio> filas;
  TColeccionAPIEnvio coleccion;
  coleccion.Condicion().Agregar(std::make_unique<TCondicionComparacion>(
      TCampoConsulta(TFabricaCampoAPIEnvio::Periodo()), tcMayorIgual, TValor::FromDateTime(desde)));
  coleccion.Condicion().Agregar(std::make_unique<TCondicionComparacion>(
      TCampoConsulta(TFabricaCampoAPIEnvio::Periodo()), tcMenorIgual, TValor::FromDateTime(hasta)));
  coleccion.Orden().Agregar(TCampoConsulta(TFabricaCampoAPIEnvio::Periodo()), toAscendente);
  coleccion.Orden().Agregar(TCampoConsulta(TFabricaCampoAPIEnvio::Tipo()), toAscendente);
  coleccion.Orden().Agregar(TCampoConsulta(TFabricaCampoAPIEnvio::Version()), toAscendente);
  // Built after the conditions and the ordering but right before the load, so only the load's
  // failure is seen.
  const TVigiaFallos vigia(coleccion.Conexion());
  coleccion.ObtenerMuchos(0, 0, 0, false);
  // Given `error`, the caller gets the message and an empty list, which it can tell apart from an
  // empty range only through `error`.
  if (vigia.Fallo()) {
    if (!error) throw std::runtime_error(vigia.Mensaje());
    *error = vigia.Mensaje();
    return filas;
  }
  filas.reserve(static_cast<size_t>(coleccion.Count()));
  for (int i = 0; i < coleccion.Count(); ++i) filas.push_back(FilaDe(*coleccion.GetAPIEnvio(i)));
  return filas;
}

std::optional<TFilaEnvio> ObtenerEnvio(int32_t apiEnvioID) {
  // Taken before the entity is constructed, since the check right after construction shows that
  // the read happens there.
  const TVigiaFallos vigia(ConexionCompartida());
  TAPIEnvio e(apiEnvioID);
  // The entity answers a failed read as "not found"; the kept error tells the two apart.
  vigia.Exigir();
  if (e.EsNueva()) return std::nullopt;
  return FilaDe(e);
}

std::optional<TFilaEnvio> EnvioConOperacion(const std::string& operationId) {
  const std::optional<int32_t> clave = ConMensajeDeLaBase([&]() -> std::optional<int32_t> {
    TParams p;
    p.CreateParam(TFieldType::ftString, "ID", TParamType::ptInput)
        .SetValue(TValor::FromString(Utf8Left(operationId, 30)));
    const auto q = Conexion().ExecuteSQL(
        "SELECT MIN(\"APIEnvioID\") FROM \"APIEnvio\" WHERE \"IdentificacionEnvioRealizado\" = :ID",
        &p);
    // MIN over no matching rows is NULL, which is the "no such operation" case; MIN also picks the
    // lowest key when several sends share the id.
    if (q->IsNull(0)) return std::nullopt;
    return q->AsVariant(0).AsInteger(FormatSettings::Invariant());
  });
  if (!clave) return std::nullopt;
  // A second read by key, so the row comes back in the same shape and with the same error handling
  // as ObtenerEnvio.
  return ObtenerEnvio(*clave);
}

std::string DescripcionEnvio(const TFilaEnvio& e) {
  const DateParts d = DecodeDate(e.Periodo);
  char periodo[16];
  // Only month and year of the period are shown.
  std::snprintf(periodo, sizeof periodo, "%02d/%04d", d.month, d.year);
  return "envío " + std::to_string(e.APIEnvioID) + " (" + NombreVisibleAnexo(e.AnexoEnviado) +
         ", período " + periodo + ")";
}

std::optional<TBytes> ObtenerArchivoEnviado(int32_t apiEnvioID) {
  const TVigiaFallos vigia(ConexionCompartida());
  TAPIEnvioArchivo archivo(apiEnvioID);
  // A send with no file row answers none, not empty bytes.
  vigia.Exigir();
  if (archivo.EsNueva()) return std::nullopt;
  return archivo.Archivo();
}

std::optional<TAuditoria> CargarAuditoria(int32_t apiEnvioID) {
  // Conexion() raises when the shared connection is not open, before any query runs.
  return ConMensajeDeLaBase([&] { return TTablaAuditoria(Conexion()).Leer(apiEnvioID); });
}

std::map<int32_t, TAuditoria> CargarAuditorias(TDateTime desde, TDateTime hasta) {
  return ConMensajeDeLaBase([&] { return TTablaAuditoria(Conexion()).LeerPeriodos(desde, hasta); });
}

std::vector<TLineaAuditoria> LineasAuditoria(const TAuditoria& a) {
  // Empty fields show as "-", so every label keeps a value.
  const auto oNada = [](const std::string& s) { return s.empty() ? std::string("-") : s; };
  std::vector<TLineaAuditoria> l;
  l.push_back({"Libro", oNada(a.ArchivoNombre)});
  l.push_back({"Usuario del servicio", oNada(a.UsuarioServicio)});
  l.push_back({"Enviado por", oNada(a.UsuarioSistema) + " en " + oNada(a.Equipo)});
  l.push_back({"Programa", "versión " + oNada(a.VersionPrograma)});
  std::string revision;
  // With 1 error and 2 warnings, this reads "enviado con 1 error y 2 avisos de la revisión
  // aceptados".
  if (a.ErroresAceptados == 0 && a.AvisosAceptados == 0) {
    revision = "sin errores ni avisos aceptados";
  } else {
    revision = "enviado con " + std::to_string(a.ErroresAceptados) +
               (a.ErroresAceptados == 1 ? " error" : " errores") + " y " +
               std::to_string(a.AvisosAceptados) + (a.AvisosAceptados == 1 ? " aviso" : " avisos") +
               " de la revisión aceptados";
  }
  l.push_back({"Revisión", revision});
  // The two settlement lines appear only when Regularizacion is set. Any value other than
  // kRegularizacionVerificada reads as unverified.
  if (!a.Regularizacion.empty()) {
    std::string valor = "registrado a mano";
    if (a.RegularizadoEl) valor += " el " + FechaHora(*a.RegularizadoEl);
    valor += a.Regularizacion == kRegularizacionVerificada
                 ? ", código verificado con el servicio"
                 : ", código sin verificar con el servicio";
    l.push_back({"Regularización", valor});
    l.push_back({"Regularizado por", oNada(a.RegularizadoPor)});
  }
  return l;
}

}  // namespace velmora::history
