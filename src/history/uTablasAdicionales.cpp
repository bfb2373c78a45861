/*
 * Reads and writes the four added tables with hand-written SQL: the journal of sends in flight,
 * its detail rows, the audit rows and the service's observations. Each table class builds named
 * parameters with TParametros and runs one statement on its connection c_. TColumnas turns result
 * rows into structs by column position, so each select constant and its reader must list columns
 * in the same order. Null columns read back as empty text, 0 or none, and most optional text is
 * written as null when empty. Period-range reads join "APIEnvio" on APIEnvioID and return maps
 * keyed by it.
 */
#include "history/uTablasAdicionales.h"

#include <memory>

#include "core/FormatSettings.h"
#include "core/TextUtils.h"
#include "history/uConexionHistorial.h"
#include "orm/fb/uFDQuery.h"

namespace velmora::history {

using namespace velmora::orm;

namespace {

// A chainable builder: each call appends one named input parameter, whose name must match a
// ":NAME" in the statement it is passed to.
class TParametros {
 public:
  TParametros& Texto(const char* nombre, const std::string& v) {
    return Poner(TFieldType::ftString, nombre, TValor::FromString(v));
  }
  // Empty text is stored as null.
  TParametros& TextoONulo(const char* nombre, const std::string& v) {
    return v.empty() ? Poner(TFieldType::ftString, nombre, TValor::Null()) : Texto(nombre, v);
  }
  TParametros& Entero(const char* nombre, int32_t v) {
    return Poner(TFieldType::ftInteger, nombre, TValor::FromInteger(v));
  }
  TParametros& Fecha(const char* nombre, TDateTime v) {
    return Poner(TFieldType::ftDate, nombre, TValor::FromDateTime(v));
  }
  TParametros& Momento(const char* nombre, std::optional<TDateTime> v) {
    // An absent moment becomes a null timestamp.
    return Poner(TFieldType::ftTimeStamp, nombre, v ? TValor::FromDateTime(*v) : TValor::Null());
  }
  TParametros& Memo(const char* nombre, const std::string& v) {
    // Empty text becomes null, so an empty line list and a stored null both read back as no lines.
    return Poner(TFieldType::ftMemo, nombre, v.empty() ? TValor::Null() : TValor::FromString(v));
  }
  TParametros& Bytes(const char* nombre, const std::string& v) {
    // Unlike TextoONulo there is no null branch, so an empty file goes in as an empty byte value.
    return Poner(TFieldType::ftBlob, nombre, TValor::FromBytes(TBytes(v.begin(), v.end())));
  }
  // The pointer lives only as long as this builder, which each caller keeps in scope through the
  // statement.
  const TParams* P() const { return &p_; }

 private:
  TParametros& Poner(TFieldType tipo, const char* nombre, TValor v) {
    p_.CreateParam(tipo, nombre, TParamType::ptInput).SetValue(std::move(v));
    return *this;
  }
  TParams p_;
};

// The columns of the current row, read by position.
class TColumnas {
 public:
  // Keeps a reference to the query and reads whatever row the cursor is on at each call, so it
  // must not outlive the query.
  explicit TColumnas(const TFDQuery& q) : q_(q) {}
  std::string Texto(int i) const {
    return q_.IsNull(i) ? std::string() : q_.AsVariant(i).AsString(FormatSettings::Invariant());
  }
  int32_t Entero(int i) const {
    // Null answers 0, which cannot be told from a stored 0; FechaOpcional keeps that difference
    // for dates.
    return q_.IsNull(i) ? 0 : q_.AsVariant(i).AsInteger(FormatSettings::Invariant());
  }
  TDateTime Fecha(int i) const {
    return q_.IsNull(i) ? 0 : q_.AsVariant(i).AsDateTime(FormatSettings::Invariant());
  }
  std::optional<TDateTime> FechaOpcional(int i) const {
    if (q_.IsNull(i)) return std::nullopt;
    return Fecha(i);
  }
  std::string Bytes(int i) const {
    if (q_.IsNull(i)) return {};
    const TBytes b = q_.BlobBytes(i);
    return std::string(b.begin(), b.end());
  }

 private:
  const TFDQuery& q_;
};

// Calls `leer` once per row, from the first row to the end, in the query's order.
template <class TFila, class FLeer>
std::vector<TFila> Filas(TFDQuery& q, FLeer leer) {
  std::vector<TFila> filas;
  for (q.First(); !q.Eof(); q.Next()) filas.push_back(leer(TColumnas(q)));
  return filas;
}

template <class TFila, class FLeer>
std::optional<TFila> PrimeraFila(TFDQuery& q, FLeer leer) {
  // For aggregates like COUNT or MAX there is always one row. MAX over no rows is null, which
  // Entero reads as 0.
  if (q.RecordCount() == 0) return std::nullopt;
  q.First();
  return leer(TColumnas(q));
}

// ---- APIEnvioEnCurso

constexpr const char* kSelectEnCurso =
    "SELECT \"Iniciado\", \"Periodo\", \"AnexoEnviado\", \"Tipo\", \"Version\", \"Reserva\", "
    "\"SHA256\", \"Equipo\", \"Usuario\", \"IdentificacionEnvioRealizado\" "
    "FROM \"APIEnvioEnCurso\" ";

// Positions follow kSelectEnCurso: 0 is "Iniciado" and 9 is "IdentificacionEnvioRealizado", read
// into OperationId. The "Archivo" blob is not selected here; TTablaEnCurso::Archivo reads it on
// its own.
TFilaEnCurso LeerEnCurso(const TColumnas& c) {
  TFilaEnCurso f;
  f.Iniciado = c.Texto(0);
  f.Periodo = c.Fecha(1);
  f.AnexoEnviado = c.Texto(2);
  f.Tipo = c.Texto(3);
  f.Version = c.Entero(4);
  f.Reserva = c.Texto(5);
  f.SHA256 = c.Texto(6);
  f.Equipo = c.Texto(7);
  f.Usuario = c.Texto(8);
  f.OperationId = c.Texto(9);
  return f;
}

// ---- APIEnvioEnCursoDetalle

constexpr const char* kSelectDetalle =
    "SELECT \"Iniciado\", \"Filas\", \"ArchivoNombre\", \"UsuarioServicio\", "
    "\"VersionPrograma\", \"ErroresAceptados\", \"AvisosAceptados\" "
    "FROM \"APIEnvioEnCursoDetalle\" ";

// Positions follow kSelectDetalle, 0 "Iniciado" through 6 "AvisosAceptados".
TDetalleEnCurso LeerDetalle(const TColumnas& c) {
  TDetalleEnCurso d;
  d.Iniciado = c.Texto(0);
  d.Filas = c.Entero(1);
  d.ArchivoNombre = c.Texto(2);
  d.UsuarioServicio = c.Texto(3);
  d.VersionPrograma = c.Texto(4);
  d.ErroresAceptados = c.Entero(5);
  d.AvisosAceptados = c.Entero(6);
  return d;
}

// ---- APIEnvioAuditoria

constexpr const char* kSelectAuditoria =
    "SELECT a.\"APIEnvioID\", a.\"ArchivoNombre\", a.\"UsuarioSistema\", a.\"Equipo\", "
    "a.\"UsuarioServicio\", a.\"VersionPrograma\", a.\"ErroresAceptados\", "
    "a.\"AvisosAceptados\", a.\"Regularizacion\", a.\"RegularizadoEl\", a.\"RegularizadoPor\" "
    "FROM \"APIEnvioAuditoria\" a ";

// Positions follow kSelectAuditoria. "RegularizadoEl" keeps null as none, so an unsettled send
// shows no settlement time.
TAuditoria LeerAuditoria(const TColumnas& c) {
  TAuditoria a;
  a.APIEnvioID = c.Entero(0);
  a.ArchivoNombre = c.Texto(1);
  a.UsuarioSistema = c.Texto(2);
  a.Equipo = c.Texto(3);
  a.UsuarioServicio = c.Texto(4);
  a.VersionPrograma = c.Texto(5);
  a.ErroresAceptados = c.Entero(6);
  a.AvisosAceptados = c.Entero(7);
  a.Regularizacion = c.Texto(8);
  a.RegularizadoEl = c.FechaOpcional(9);
  a.RegularizadoPor = c.Texto(10);
  return a;
}

// ---- APIEnvioObservacion

constexpr const char* kSelectObservacion =
    "SELECT o.\"APIEnvioID\", o.\"MomentoConsulta\", o.\"CodigoEstado\", o.\"Lineas\" "
    "FROM \"APIEnvioObservacion\" o ";

TObservacionesServicio LeerObservacion(const TColumnas& c) {
  TObservacionesServicio o;
  o.APIEnvioID = c.Entero(0);
  o.MomentoConsulta = c.Fecha(1);
  o.CodigoEstado = c.Entero(2);
  // Splits the newline-joined text that Guardar stored back into lines.
  o.Lineas = SepararLineas(c.Texto(3));
  return o;
}

// Rows of a table keyed by APIEnvioID whose send's period lies in [desde, hasta].
constexpr const char* kDelPeriodo =
    "JOIN \"APIEnvio\" e ON e.\"APIEnvioID\" = %s.\"APIEnvioID\" "
    "WHERE e.\"Periodo\" >= :DESDE AND e.\"Periodo\" <= :HASTA";

// Replaces the single "%s" with the alias, so "a" gives `e."APIEnvioID" = a."APIEnvioID"`. The
// join is inner, so rows whose send is not in "APIEnvio" drop out.
std::string DelPeriodo(const char* alias) {
  std::string s = kDelPeriodo;
  s.replace(s.find("%s"), 2, alias);
  return s;
}

}  // namespace

TORMEntidadConexion& Conexion() {
  TORMEntidadConexion* c = ConexionCompartida();
  // Every table class reached through here fails with this message while the history is closed.
  if (!c) throw std::runtime_error("La base de datos del historial no está abierta");
  return *c;
}

// ---- APIEnvioEnCurso

void TTablaEnCurso::Insertar(const TFilaEnCurso& f, const std::string& archivo) {
  // An empty Reserva is written as null, so original sends don't collide on the unique key while a
  // rectification number can be taken only once. Equipo and Usuario are cut to the 255 width of
  // their columns, and the operation id to 30, or null when empty. A repeated "Iniciado" or
  // "Reserva" is refused by the table's keys.
  TParametros p;
  p.Texto("INICIADO", f.Iniciado)
      .Fecha("PERIODO", f.Periodo)
      .Texto("ANEXO", f.AnexoEnviado)
      .Texto("TIPO", f.Tipo)
      .Entero("VERSION", f.Version)
      .TextoONulo("RESERVA", f.Reserva)
      .Texto("SHA", f.SHA256)
      .Texto("EQUIPO", Utf8Left(f.Equipo, 255))
      .Texto("USUARIO", Utf8Left(f.Usuario, 255))
      .TextoONulo("ID", Utf8Left(f.OperationId, 30))
      .Bytes("ARCHIVO", archivo);
  c_.ExecuteSQLScalar(
      "INSERT INTO \"APIEnvioEnCurso\" (\"Iniciado\", \"Periodo\", \"AnexoEnviado\", \"Tipo\", "
      "\"Version\", \"Reserva\", \"SHA256\", \"Equipo\", \"Usuario\", "
      "\"IdentificacionEnvioRealizado\", \"Archivo\") VALUES (:INICIADO, :PERIODO, :ANEXO, "
      ":TIPO, :VERSION, :RESERVA, :SHA, :EQUIPO, :USUARIO, :ID, :ARCHIVO)",
      p.P());
}

std::vector<TFilaEnCurso> TTablaEnCurso::Listar() {
  // Ordered by the "Iniciado" text, with no filter.
  auto q = c_.ExecuteSQL(std::string(kSelectEnCurso) + "ORDER BY \"Iniciado\"");
  return Filas<TFilaEnCurso>(*q, LeerEnCurso);
}

std::vector<TFilaEnCurso> TTablaEnCurso::Listar(const std::string& anexo, TDateTime periodo) {
  TParametros p;
  p.Texto("ANEXO", anexo).Fecha("PERIODO", periodo);
  // Only the entries of that annex and period.
  auto q = c_.ExecuteSQL(std::string(kSelectEnCurso) +
                             "WHERE \"AnexoEnviado\" = :ANEXO AND \"Periodo\" = :PERIODO "
                             "ORDER BY \"Iniciado\"",
                         p.P());
  return Filas<TFilaEnCurso>(*q, LeerEnCurso);
}

std::optional<TFilaEnCurso> TTablaEnCurso::Leer(const std::string& iniciado) {
  TParametros p;
  p.Texto("INICIADO", iniciado);
  auto q = c_.ExecuteSQL(std::string(kSelectEnCurso) + "WHERE \"Iniciado\" = :INICIADO", p.P());
  return PrimeraFila<TFilaEnCurso>(*q, LeerEnCurso);
}

std::string TTablaEnCurso::Archivo(const std::string& iniciado) {
  TParametros p;
  p.Texto("INICIADO", iniciado);
  auto q = c_.ExecuteSQL(
      "SELECT \"Archivo\" FROM \"APIEnvioEnCurso\" WHERE \"Iniciado\" = :INICIADO", p.P());
  const auto archivo = PrimeraFila<std::string>(*q, [](const TColumnas& c) { return c.Bytes(0); });
  // An empty string stands for both a missing entry and an entry with no file.
  return archivo.value_or(std::string());
}

bool TTablaEnCurso::Borrar(const std::string& iniciado) {
  TParametros p;
  p.Texto("INICIADO", iniciado);
  // True when the statement reports at least one row removed.
  return c_.ExecuteSQLScalar("DELETE FROM \"APIEnvioEnCurso\" WHERE \"Iniciado\" = :INICIADO",
                             p.P()) > 0;
}

bool TTablaEnCurso::AnotarOperacion(const std::string& iniciado, const std::string& operationId) {
  TParametros p;
  // Cut to 30, the same cut EnvioConOperacion applies when looking the id up.
  p.Texto("ID", Utf8Left(operationId, 30)).Texto("INICIADO", iniciado);
  return c_.ExecuteSQLScalar(
             "UPDATE \"APIEnvioEnCurso\" SET \"IdentificacionEnvioRealizado\" = :ID WHERE "
             "\"Iniciado\" = :INICIADO",
             p.P()) > 0;
}

int32_t TTablaEnCurso::MayorReservada(const std::string& anexo, TDateTime periodo) {
  TParametros p;
  p.Texto("ANEXO", anexo).Fecha("PERIODO", periodo);
  // Only entries holding a reservation count. With none, the null MAX reads as 0, so the answer is
  // 0.
  auto q = c_.ExecuteSQL(
      "SELECT MAX(\"Version\") FROM \"APIEnvioEnCurso\" WHERE \"AnexoEnviado\" = :ANEXO AND "
      "\"Periodo\" = :PERIODO AND \"Reserva\" IS NOT NULL",
      p.P());
  return PrimeraFila<int32_t>(*q, [](const TColumnas& c) { return c.Entero(0); }).value_or(0);
}

bool TTablaEnCurso::ReservaTomada(const std::string& reserva) {
  TParametros p;
  p.Texto("RESERVA", reserva);
  auto q =
      c_.ExecuteSQL("SELECT COUNT(*) FROM \"APIEnvioEnCurso\" WHERE \"Reserva\" = :RESERVA", p.P());
  // Compares the full annex|period|number text that the unique key guards.
  return PrimeraFila<int32_t>(*q, [](const TColumnas& c) { return c.Entero(0); }).value_or(0) > 0;
}

int32_t TTablaEnCurso::Contar(const std::string& anexo, TDateTime periodo,
                              const std::string& tipo) {
  TParametros p;
  p.Texto("ANEXO", anexo).Fecha("PERIODO", periodo).Texto("TIPO", tipo);
  // Counts every entry of that annex, period and kind, reserved or not.
  auto q = c_.ExecuteSQL(
      "SELECT COUNT(*) FROM \"APIEnvioEnCurso\" WHERE \"AnexoEnviado\" = :ANEXO AND "
      "\"Periodo\" = :PERIODO AND \"Tipo\" = :TIPO",
      p.P());
  return PrimeraFila<int32_t>(*q, [](const TColumnas& c) { return c.Entero(0); }).value_or(0);
}

// ---- APIEnvioEnCursoDetalle

void TTablaDetalleEnCurso::Guardar(const TDetalleEnCurso& d) {
  TParametros p;
  // The cuts to 255, 255 and 40 match the column widths in the CREATE TABLE.
  p.Texto("INICIADO", d.Iniciado)
      .Entero("FILAS", d.Filas)
      .TextoONulo("ARCHIVO", Utf8Left(d.ArchivoNombre, 255))
      .TextoONulo("USUARIO", Utf8Left(d.UsuarioServicio, 255))
      .TextoONulo("VERSION", Utf8Left(d.VersionPrograma, 40))
      .Entero("ERRORES", d.ErroresAceptados)
      .Entero("AVISOS", d.AvisosAceptados);
  // UPDATE OR INSERT matching "Iniciado": saving the same entry again replaces its row rather than
  // failing on the primary key.
  c_.ExecuteSQLScalar(
      "UPDATE OR INSERT INTO \"APIEnvioEnCursoDetalle\" (\"Iniciado\", \"Filas\", "
      "\"ArchivoNombre\", \"UsuarioServicio\", \"VersionPrograma\", \"ErroresAceptados\", "
      "\"AvisosAceptados\") VALUES (:INICIADO, :FILAS, :ARCHIVO, :USUARIO, :VERSION, :ERRORES, "
      ":AVISOS) MATCHING (\"Iniciado\")",
      p.P());
}

std::optional<TDetalleEnCurso> TTablaDetalleEnCurso::Leer(const std::string& iniciado) {
  TParametros p;
  p.Texto("INICIADO", iniciado);
  auto q = c_.ExecuteSQL(std::string(kSelectDetalle) + "WHERE \"Iniciado\" = :INICIADO", p.P());
  return PrimeraFila<TDetalleEnCurso>(*q, LeerDetalle);
}

void TTablaDetalleEnCurso::Borrar(const std::string& iniciado) {
  TParametros p;
  p.Texto("INICIADO", iniciado);
  // Removing a row that is not there is not reported.
  c_.ExecuteSQLScalar("DELETE FROM \"APIEnvioEnCursoDetalle\" WHERE \"Iniciado\" = :INICIADO",
                      p.P());
}

// ---- APIEnvioAuditoria

void TTablaAuditoria::Insertar(const TAuditoria& a) {
  TParametros p;
  // A plain INSERT, so a second audit for the same APIEnvioID is refused by the primary key.
  // "Regularizacion" is cut to its column's 20.
  p.Entero("ID", a.APIEnvioID)
      .TextoONulo("ARCHIVO", Utf8Left(a.ArchivoNombre, 255))
      .TextoONulo("CUENTA", Utf8Left(a.UsuarioSistema, 255))
      .TextoONulo("EQUIPO", Utf8Left(a.Equipo, 255))
      .TextoONulo("USUARIO", Utf8Left(a.UsuarioServicio, 255))
      .TextoONulo("VERSION", Utf8Left(a.VersionPrograma, 40))
      .Entero("ERRORES", a.ErroresAceptados)
      .Entero("AVISOS", a.AvisosAceptados)
      .TextoONulo("REGULARIZACION", Utf8Left(a.Regularizacion, 20))
      .Momento("REGULARIZADO", a.RegularizadoEl)
      .TextoONulo("POR", Utf8Left(a.RegularizadoPor, 255));
  c_.ExecuteSQLScalar(
      "INSERT INTO \"APIEnvioAuditoria\" (\"APIEnvioID\", \"ArchivoNombre\", "
      "\"UsuarioSistema\", \"Equipo\", \"UsuarioServicio\", \"VersionPrograma\", "
      "\"ErroresAceptados\", \"AvisosAceptados\", \"Regularizacion\", \"RegularizadoEl\", "
      "\"RegularizadoPor\") VALUES (:ID, :ARCHIVO, :CUENTA, :EQUIPO, :USUARIO, :VERSION, "
      ":ERRORES, :AVISOS, :REGULARIZACION, :REGULARIZADO, :POR)",
      p.P());
}

std::optional<TAuditoria> TTablaAuditoria::Leer(int32_t apiEnvioID) {
  TParametros p;
  p.Entero("ID", apiEnvioID);
  auto q = c_.ExecuteSQL(std::string(kSelectAuditoria) + "WHERE a.\"APIEnvioID\" = :ID", p.P());
  return PrimeraFila<TAuditoria>(*q, LeerAuditoria);
}

std::map<int32_t, TAuditoria> TTablaAuditoria::LeerPeriodos(TDateTime desde, TDateTime hasta) {
  TParametros p;
  p.Fecha("DESDE", desde).Fecha("HASTA", hasta);
  auto q = c_.ExecuteSQL(std::string(kSelectAuditoria) + DelPeriodo("a"), p.P());
  std::map<int32_t, TAuditoria> porEnvio;
  // The primary key allows one audit per send; emplace would keep the first anyway.
  for (TAuditoria& a : Filas<TAuditoria>(*q, LeerAuditoria))
    porEnvio.emplace(a.APIEnvioID, std::move(a));
  return porEnvio;
}

// ---- APIEnvioObservacion

void TTablaObservaciones::Guardar(const TObservacionesServicio& o) {
  TParametros p;
  // MomentoConsulta always has a value here, so the timestamp is never null. Lines with no entries
  // are stored as null.
  p.Entero("ID", o.APIEnvioID)
      .Momento("MOMENTO", o.MomentoConsulta)
      .Entero("CODIGO", o.CodigoEstado)
      .Memo("LINEAS", UnirLineas(o.Lineas));
  // One statement: there is no moment in which a reader finds the send without its lines.
  c_.ExecuteSQLScalar(
      "UPDATE OR INSERT INTO \"APIEnvioObservacion\" "
      "(\"APIEnvioID\", \"MomentoConsulta\", \"CodigoEstado\", \"Lineas\") "
      "VALUES (:ID, :MOMENTO, :CODIGO, :LINEAS) MATCHING (\"APIEnvioID\")",
      p.P());
}

std::optional<TObservacionesServicio> TTablaObservaciones::Leer(int32_t apiEnvioID) {
  TParametros p;
  p.Entero("ID", apiEnvioID);
  auto q = c_.ExecuteSQL(std::string(kSelectObservacion) + "WHERE o.\"APIEnvioID\" = :ID", p.P());
  return PrimeraFila<TObservacionesServicio>(*q, LeerObservacion);
}

std::map<int32_t, TObservacionesServicio> TTablaObservaciones::LeerPeriodos(TDateTime desde,
                                                                            TDateTime hasta) {
  TParametros p;
  p.Fecha("DESDE", desde).Fecha("HASTA", hasta);
  // Same period join as the audits, under alias "o".
  auto q = c_.ExecuteSQL(std::string(kSelectObservacion) + DelPeriodo("o"), p.P());
  std::map<int32_t, TObservacionesServicio> porEnvio;
  for (TObservacionesServicio& o : Filas<TObservacionesServicio>(*q, LeerObservacion))
    porEnvio.emplace(o.APIEnvioID, std::move(o));
  return porEnvio;
}

// Joins with no trailing newline: {"a",""} becomes "a\n", which SepararLineas turns back into
// {"a",""}. A lone empty line becomes "", which Memo stores as null, so it reads back as no lines.
std::string UnirLineas(const std::vector<std::string>& lineas) {
  std::string texto;
  for (size_t i = 0; i < lineas.size(); ++i) {
    if (i) texto += '\n';
    texto += lineas[i];
  }
  return texto;
}

// Each newline splits: "x\n\ny" gives {"x","","y"}. A line that held a newline when saved comes
// back as two lines.
std::vector<std::string> SepararLineas(const std::string& texto) {
  std::vector<std::string> lineas;
  if (texto.empty()) return lineas;
  size_t inicio = 0;
  for (;;) {
    const size_t fin = texto.find('\n', inicio);
    lineas.push_back(
        texto.substr(inicio, fin == std::string::npos ? std::string::npos : fin - inicio));
    if (fin == std::string::npos) break;
    inicio = fin + 1;
  }
  return lineas;
}

}  // namespace velmora::history
