#include "history/uHistorialEnvios.h"

#include <memory>
#include <stdexcept>

#include "annex/uMensajeJSON.h"
#include "core/FormatSettings.h"
#include "core/TextUtils.h"
#include "history/uEnviosEnCurso.h"
#include "orm/fb/uFDQuery.h"
#include "history/uAPIAnexosEntidades.h"
#include "history/uConexionHistorial.h"
#include "history/uObservacionesServicio.h"

namespace velmora::history {

using namespace velmora::orm;

namespace {
constexpr int32_t kMillon = 1000000;

// The statement manager turns a database error into an empty or false answer and keeps the
// error. Whether the kept error changed during an operation tells a failure from "nothing
// there", even when the same failure repeats its message word for word (each failure is a new
// exception, and the one held here cannot be freed and its address reused meanwhile).
class TVigiaFallos {
 public:
  explicit TVigiaFallos(TORMEntidadConexion* conexion)
      : conexion_(conexion), antes_(conexion ? conexion->LastException() : nullptr) {}
  bool Fallo() const { return conexion_ && conexion_->LastException() != antes_; }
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

std::string SinBarras(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != '/') out.push_back(c);
  return out;
}
}  // namespace

std::string NombreAnexoAlmacenado(const std::string& urlPath) {
  return Utf8Left(SinBarras(urlPath), 25);
}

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

void TRegistroEnviosBD::IniciarEnvio(api::TDatosEnvio& envio) { AnotarEnvioEnCurso(envio, false); }

void TRegistroEnviosBD::RegistrarEnvio(const api::TDatosEnvio& datos) {
  TORMEntidadConexion* conexion = ConexionCompartida();
  if (!conexion) throw std::runtime_error("La base de datos del historial no está abierta");
  const std::string anexo = SinBarras(datos.URLMethod);
  conexion->BeginTransaction();
  try {
    TParams p;
    const auto param = [&p](TFieldType tipo, const char* nombre, TValor valor) {
      p.CreateParam(tipo, nombre, TParamType::ptInput).SetValue(std::move(valor));
    };
    param(TFieldType::ftString, "ID", TValor::FromString(Utf8Left(datos.OperationId, 30)));
    param(TFieldType::ftString, "ANEXO", TValor::FromString(Utf8Left(anexo, 25)));
    param(TFieldType::ftDate, "PERIODO", TValor::FromDateTime(datos.Periodo));
    param(TFieldType::ftString, "TIPO", TValor::FromString(Utf8Left(datos.Tipo, 15)));
    param(TFieldType::ftInteger, "VERSION", TValor::FromInteger(datos.Version));
    const auto ya = conexion->ExecuteSQL(
        "SELECT COUNT(*) FROM \"APIEnvio\" WHERE \"IdentificacionEnvioRealizado\" = :ID AND "
        "\"AnexoEnviado\" = :ANEXO AND \"Periodo\" = :PERIODO AND \"Tipo\" = :TIPO AND "
        "\"Version\" = :VERSION",
        &p);
    if (ya->AsVariant(0).AsInteger(FormatSettings::Invariant()) == 0) {
      TAPIEnvio envio(nullptr, true);
      envio.SetPeriodo(datos.Periodo);
      envio.SetTipo(datos.Tipo);
      envio.SetVersion(datos.Version);
      envio.SetIdentificacionEnvioRealizado(datos.OperationId);
      envio.SetCantFilasEnviadas(datos.Rows);
      envio.SetMomentoEnvio(AhoraLocal());
      envio.SetAnexoEnviado(anexo);
      TAPIEnvioArchivo* archivo = envio.ColeccionAPIEnvioArchivo().Agregar();
      archivo->SetArchivo(TBytes(datos.ArchivoBytes.begin(), datos.ArchivoBytes.end()));
      // The framework answers a failure with false and keeps the database's message.
      if (!envio.Guardar()) {
        const std::string& m = conexion->LastExceptionMessage();
        throw std::runtime_error(m.empty() ? "Error de la base de datos del historial" : m);
      }
    }
    if (!datos.Iniciado.empty()) {
      TParams q;
      q.CreateParam(TFieldType::ftString, "INICIADO", TParamType::ptInput)
          .SetValue(TValor::FromString(datos.Iniciado));
      conexion->ExecuteSQLScalar("DELETE FROM \"APIEnvioEnCurso\" WHERE \"Iniciado\" = :INICIADO",
                                 &q);
    }
    conexion->Commit();
  } catch (const EFBError& e) {
    conexion->RollBack();
    throw std::runtime_error(e.what());
  } catch (...) {
    conexion->RollBack();
    throw;
  }
}

void TRegistroEnviosBD::DescartarEnvio(const api::TDatosEnvio& envio) {
  if (!envio.Iniciado.empty()) DescartarEnvioEnCurso(envio.Iniciado);
}

void TRegistroEnviosBD::AnotarOperacion(const api::TDatosEnvio& envio) {
  if (!envio.Iniciado.empty()) AnotarOperacionEnCurso(envio.Iniciado, envio.OperationId);
}

bool TRegistroEnviosBD::ActualizarCodigoRespuesta(const std::string& idEnvio, int32_t codigo) {
  TORMEntidadConexion* conexion = ConexionCompartida();
  if (!conexion) throw std::runtime_error("La base de datos del historial no está abierta");
  int32_t clave = 0;
  try {
    TParams p;
    p.CreateParam(TFieldType::ftString, "ID", TParamType::ptInput)
        .SetValue(TValor::FromString(Utf8Left(idEnvio, 30)));
    const auto q = conexion->ExecuteSQL(
        "SELECT MIN(\"APIEnvioID\") FROM \"APIEnvio\" WHERE \"IdentificacionEnvioRealizado\" = :ID",
        &p);
    if (q->IsNull(0)) return false;
    clave = q->AsVariant(0).AsInteger(FormatSettings::Invariant());
  } catch (const EFBError& e) {
    throw std::runtime_error(e.what());
  }
  TAPIEnvio envio(clave);
  const auto fallo = [conexion] {
    const std::string& m = conexion->LastExceptionMessage();
    return std::runtime_error(m.empty() ? "Error de la base de datos del historial" : m);
  };
  if (envio.EsNueva()) throw fallo();  // found a moment ago: its read failed
  int32_t valor = envio.CantFilasEnviadas() % kMillon;
  // 32-bit arithmetic as the column holds it (a code above 2147 wraps, as it always did).
  valor = static_cast<int32_t>(static_cast<uint32_t>(valor) +
                               static_cast<uint32_t>(codigo) * static_cast<uint32_t>(kMillon));
  envio.SetCantFilasEnviadas(valor);
  if (!envio.Guardar()) throw fallo();
  return true;
}

void TRegistroEnviosBD::GuardarObservaciones(const std::string& idEnvio, int32_t codigo,
                                             const std::vector<std::string>& lineas) {
  const std::optional<int32_t> id = EnvioDeOperacion(idEnvio);
  if (!id) throw std::runtime_error("No hay un envío con el código de operación " + idEnvio);
  history::GuardarObservaciones({*id, AhoraLocal(), codigo, lineas});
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
  const TVigiaFallos vigia(coleccion.Conexion());
  coleccion.ObtenerMuchos(0, 0, 0, false);
  if (vigia.Fallo()) {
    if (!error) throw std::runtime_error(vigia.Mensaje());
    *error = vigia.Mensaje();
    return filas;
  }
  filas.reserve(static_cast<size_t>(coleccion.Count()));
  for (int i = 0; i < coleccion.Count(); ++i) {
    const TAPIEnvio& e = *coleccion.GetAPIEnvio(i);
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
    filas.push_back(std::move(f));
  }
  return filas;
}

int32_t ObtenerProximaVersion(TDateTime periodo, const std::string& urlPath,
                              const std::string& tipoEnvio) {
  if (tipoEnvio == annex::kTipoEnvioRectificativa) return ProximaRectificacion(periodo, urlPath);
  TColeccionAPIEnvio coleccion;
  coleccion.Condicion().Agregar(std::make_unique<TCondicionComparacion>(
      TCampoConsulta(TFabricaCampoAPIEnvio::Periodo()), tcIgual, TValor::FromDateTime(periodo)));
  // Compared as stored: the 27-character name of Vinculación y Control is kept cut to 25.
  coleccion.Condicion().Agregar(
      std::make_unique<TCondicionComparacion>(TCampoConsulta(TFabricaCampoAPIEnvio::AnexoEnviado()),
                                              tcIgual, TValor(NombreAnexoAlmacenado(urlPath))));
  coleccion.Condicion().Agregar(std::make_unique<TCondicionComparacion>(
      TCampoConsulta(TFabricaCampoAPIEnvio::Tipo()), tcIgual, TValor(Utf8Left(tipoEnvio, 15))));
  const TVigiaFallos vigia(coleccion.Conexion());
  const int32_t cantidad = coleccion.ObtenerCantidad();
  // A failed count is no count: proposing 1 would number a rectification twice.
  vigia.Exigir();
  return cantidad + 1;
}

std::optional<TBytes> ObtenerArchivoEnviado(int32_t apiEnvioID) {
  const TVigiaFallos vigia(ConexionCompartida());
  TAPIEnvioArchivo archivo(apiEnvioID);
  vigia.Exigir();
  if (archivo.EsNueva()) return std::nullopt;
  return archivo.Archivo();
}

}  // namespace velmora::history
