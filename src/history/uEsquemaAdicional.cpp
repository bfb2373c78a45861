#include "history/uEsquemaAdicional.h"

#include "core/FormatSettings.h"
#include "orm/fb/uFDConnection.h"

namespace velmora::history {

const std::vector<TTablaAdicional>& TablasAdicionales() {
  static const std::vector<TTablaAdicional> kTablas = {
      // The journal of sends in flight (uEnviosEnCurso.h). "Reserva" names the rectification
      // number taken, as annex|period|number (null for an original): its unique key makes two
      // senders that chose the same number at once collide instead of both sending it.
      {"APIEnvioEnCurso",
       {"CREATE TABLE \"APIEnvioEnCurso\" ("
        "\"Iniciado\" VARCHAR(23) NOT NULL, "
        "\"Periodo\" DATE NOT NULL, "
        "\"AnexoEnviado\" VARCHAR(25) NOT NULL, "
        "\"Tipo\" VARCHAR(15) NOT NULL, "
        "\"Version\" INTEGER NOT NULL, "
        "\"Reserva\" VARCHAR(60), "
        "\"SHA256\" CHAR(64) NOT NULL, "
        "\"Equipo\" VARCHAR(255), "
        "\"Usuario\" VARCHAR(255), "
        "\"IdentificacionEnvioRealizado\" VARCHAR(30), "
        "\"Archivo\" BLOB SUB_TYPE 0, "
        "CONSTRAINT \"PK_APIEnvioEnCurso\" PRIMARY KEY (\"Iniciado\"), "
        "CONSTRAINT \"UQ_APIEnvioEnCurso_Reserva\" UNIQUE (\"Reserva\"))"}},
      // What the service said at the last answered status query of a send: the status code it
      // gave, when, and its processing errors (listaErrores), one per line. No foreign key to
      // "APIEnvio": adding one needs that table unused by every other connection, which a
      // history shared by several desktops cannot promise at first use.
      {"APIEnvioObservacion",
       {"CREATE TABLE \"APIEnvioObservacion\" ("
        "\"APIEnvioID\" INTEGER NOT NULL, "
        "\"MomentoConsulta\" TIMESTAMP NOT NULL, "
        "\"CodigoEstado\" INTEGER NOT NULL, "
        "\"Lineas\" BLOB SUB_TYPE TEXT, "
        "CONSTRAINT \"PK_APIEnvioObservacion\" PRIMARY KEY (\"APIEnvioID\"))"}},
      // What a send in flight carries beyond the journal's columns, which never change: the
      // rows of its message (a settled send is recorded with them) and its audit details.
      // Keyed by the journal entry's start time; removed with the entry.
      {"APIEnvioEnCursoDetalle",
       {"CREATE TABLE \"APIEnvioEnCursoDetalle\" ("
        "\"Iniciado\" VARCHAR(23) NOT NULL, "
        "\"Filas\" INTEGER NOT NULL, "
        "\"ArchivoNombre\" VARCHAR(255), "
        "\"UsuarioServicio\" VARCHAR(255), "
        "\"VersionPrograma\" VARCHAR(40), "
        "\"ErroresAceptados\" INTEGER NOT NULL, "
        "\"AvisosAceptados\" INTEGER NOT NULL, "
        "CONSTRAINT \"PK_APIEnvioEnCursoDetalle\" PRIMARY KEY (\"Iniciado\"))"}},
      // The audit details of a recorded send, written in the transaction that records it: the
      // workbook's file name, who sent it from where with which program, the review findings
      // accepted, and for a settled send how, when and by whom. A send recorded by an older
      // program has none. No foreign key, for the reason given above.
      {"APIEnvioAuditoria",
       {"CREATE TABLE \"APIEnvioAuditoria\" ("
        "\"APIEnvioID\" INTEGER NOT NULL, "
        "\"ArchivoNombre\" VARCHAR(255), "
        "\"UsuarioSistema\" VARCHAR(255), "
        "\"Equipo\" VARCHAR(255), "
        "\"UsuarioServicio\" VARCHAR(255), "
        "\"VersionPrograma\" VARCHAR(40), "
        "\"ErroresAceptados\" INTEGER NOT NULL, "
        "\"AvisosAceptados\" INTEGER NOT NULL, "
        "\"Regularizacion\" VARCHAR(20), "
        "\"RegularizadoEl\" TIMESTAMP, "
        "\"RegularizadoPor\" VARCHAR(255), "
        "CONSTRAINT \"PK_APIEnvioAuditoria\" PRIMARY KEY (\"APIEnvioID\"))"}},
  };
  return kTablas;
}

bool ExisteTabla(orm::TFDConnection& conexion, const std::string& nombre) {
  orm::TParams params;
  params.CreateParam(orm::TFieldType::ftString, "NOMBRE", orm::TParamType::ptInput)
      .SetValue(orm::TValor::FromString(nombre));
  const orm::TValor n = conexion.ExecSQLScalar(
      "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :NOMBRE", &params);
  return !n.EstaVacio() && n.AsInt64(FormatSettings::Invariant()) > 0;
}

std::vector<std::string> TablasAdicionalesFaltantes(orm::TFDConnection& conexion) {
  std::vector<std::string> faltan;
  for (const TTablaAdicional& tabla : TablasAdicionales())
    if (!ExisteTabla(conexion, tabla.Nombre)) faltan.push_back(tabla.Nombre);
  return faltan;
}

void AsegurarTablasAdicionales(orm::TFDConnection& conexion) {
  for (const TTablaAdicional& tabla : TablasAdicionales()) {
    if (ExisteTabla(conexion, tabla.Nombre)) continue;
    conexion.StartTransaction();
    try {
      for (const std::string& ddl : tabla.DDL) conexion.ExecSQLScalar(ddl);
      conexion.Commit();
    } catch (...) {
      try {
        conexion.Rollback();
      } catch (...) {
      }
      // Two programs starting on an older database at once both find the table missing; the
      // one that loses the race sees it there now and has nothing left to do.
      if (ExisteTabla(conexion, tabla.Nombre)) continue;
      throw;
    }
  }
}

}  // namespace velmora::history
