// The service's observations kept beside the history: the table added to a database made before
// it, the answer stored whole and replaced whole, on the very send whose status a query updates,
// and the grid's summary of the lines.
#include <gtest/gtest.h>

#include <filesystem>

#include "history/HistoryTestDatabase.h"
#include "history/uEsquemaAdicional.h"
#include "history/uEnviosEnCurso.h"
#include "history/uHistorialEnvios.h"
#include "history/uObservacionesServicio.h"
#include "orm/fb/uFDConnection.h"
#include "support/TempFolder.h"

namespace velmora::history {
namespace {

using testing::HistoryTestDatabase;

api::TDatosEnvio Envio(const std::string& opId, TDateTime periodo = EncodeDate(2024, 5, 1)) {
  api::TDatosEnvio e;
  e.Periodo = periodo;
  e.Tipo = "original";
  e.URLMethod = "/anexo_6";
  e.OperationId = opId;
  e.Rows = 12;
  e.ArchivoBytes = "libro";
  return e;
}

void Registrar(TRegistroEnviosBD& registro, const api::TDatosEnvio& e) {
  ASSERT_NO_THROW(registro.RegistrarEnvio(e));
}

// The columns of a table as the database describes them: name, type, length, nullability, in
// position order.
std::vector<std::string> Columnas(orm::TFDConnection& c, const std::string& tabla) {
  orm::TParams p;
  p.CreateParam(orm::TFieldType::ftString, "T", orm::TParamType::ptInput).SetValue(tabla);
  const auto r = c.RunNamed(
      "SELECT TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, f.RDB$FIELD_LENGTH, "
      "COALESCE(rf.RDB$NULL_FLAG, 0) FROM RDB$RELATION_FIELDS rf "
      "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
      "WHERE rf.RDB$RELATION_NAME = :T ORDER BY rf.RDB$FIELD_POSITION",
      &p);
  std::vector<std::string> out;
  for (const auto& f : r.rows)
    out.push_back(f[0].s + " " + std::to_string(f[1].i) + " " + std::to_string(f[2].i) + " " +
                  std::to_string(f[3].i));
  return out;
}

// A database exactly as the program before the added tables made it, holding one send and its
// workbook written as that program wrote them; then opened by this program.
TEST(ServiceObservations, ADatabaseMadeBeforeTheTableGainsItOnFirstUseAndStaysReadable) {
  const velmora::testing::TempFolder carpeta("velmora-obs-upgrade");
  settings::TConfiguracionBD config;
  config.DataBase = (carpeta / "VIEJA.FDB").string();
  config.User_Name = "sysdba";
  config.Password = "quillfern";
  orm::TFDManager::AddConnectionDef(
      "velmora-test-vieja", "FB",
      {"Database=" + config.DataBase, "User_Name=sysdba", "Password=quillfern"});
  std::vector<std::string> envioAntes, archivoAntes;
  {
    orm::TFDConnection vieja;
    vieja.SetConnectionDefName("velmora-test-vieja");
    vieja.CreateDatabase();
    for (const auto& ddl : EsquemaHistorial()) vieja.ExecSQLScalar(ddl);
    vieja.ExecSQLScalar(
        "INSERT INTO \"APIEnvio\" VALUES (GEN_ID(\"APIEnvio\", 1), '2024-05-01', 'original', 0, "
        "'op-viejo', '2024-06-03 10:11:12', 'anexo_6', 2000150)");
    vieja.ExecSQLScalar("INSERT INTO \"APIEnvioArchivo\" VALUES (1, 'libro viejo')");
    for (const auto& t : TablasAdicionales()) EXPECT_FALSE(ExisteTabla(vieja, t.Nombre));
    envioAntes = Columnas(vieja, "APIEnvio");
    archivoAntes = Columnas(vieja, "APIEnvioArchivo");
    vieja.Close();
  }

  ConfigurarConexionBD(config);
  auto& nueva = *ConexionCompartida()->SQLConnection();
  EXPECT_TRUE(ExisteTabla(nueva, "APIEnvioObservacion"));
  const auto filas = CargarEnviosRealizados(EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 1));
  ASSERT_EQ(filas.size(), 1u);
  EXPECT_EQ(filas[0].IdentificacionEnvio, "op-viejo");
  EXPECT_EQ(filas[0].FilasEnviadas, 150);
  EXPECT_EQ(filas[0].Resultado, "Proceso finalizado");
  EXPECT_FALSE(ObtenerObservaciones(1).has_value());
  TRegistroEnviosBD registro;
  ASSERT_TRUE(registro.ActualizarCodigoRespuesta("op-viejo", 4));
  registro.GuardarObservaciones("op-viejo", 4, {"Fila 2: CUIT"});
  LiberarConexionBD();

  // Read again the way the older program reads it: the same columns, the packed row count as it
  // packs it, the workbook untouched.
  orm::TFDConnection vieja;
  vieja.SetConnectionDefName("velmora-test-vieja");
  vieja.Open();
  EXPECT_EQ(Columnas(vieja, "APIEnvio"), envioAntes);
  EXPECT_EQ(Columnas(vieja, "APIEnvioArchivo"), archivoAntes);
  EXPECT_EQ(vieja.ExecSQLScalar("SELECT \"CantFilasEnviadas\" FROM \"APIEnvio\"")
                .AsInteger(FormatSettings::Invariant()),
            4000150);
  EXPECT_EQ(vieja.ExecSQLScalar("SELECT \"Archivo\" FROM \"APIEnvioArchivo\"").AsBytes(),
            orm::TBytes({'l', 'i', 'b', 'r', 'o', ' ', 'v', 'i', 'e', 'j', 'o'}));
  vieja.Close();
  orm::TFDManager::DeleteConnectionDef("velmora-test-vieja");
}

TEST(ServiceObservations, AnAnswerIsStoredWholeAndReplacedWhole) {
  HistoryTestDatabase db;
  TRegistroEnviosBD registro;
  Registrar(registro, Envio("op-a"));
  const std::string larga(40000, 'x');  // beyond any VARCHAR: the lines are a text blob
  struct Caso {
    const char* nombre;
    std::vector<std::string> lineas;
  };
  const Caso casos[] = {
      {"varias, no ASCII", {"Fila 3: CUIT inválido", "Fila 4: fecha «31/02»", "Año ñandú"}},
      {"una muy larga", {larga}},
      {"una vacía entre otras", {"a", "", "b"}},
      {"ninguna", {}},
  };
  TDateTime momento = EncodeDate(2024, 6, 1) + 0.5;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    momento += 1;
    GuardarObservaciones({1, momento, 4, caso.lineas});
    const auto leidas = ObtenerObservaciones(1);
    ASSERT_TRUE(leidas.has_value());
    EXPECT_EQ(leidas->Lineas, caso.lineas);
    EXPECT_EQ(leidas->CodigoEstado, 4);
    EXPECT_NEAR(leidas->MomentoConsulta, momento, 1e-6);
  }
  EXPECT_EQ(ConexionCompartida()
                ->SQLConnection()
                ->ExecSQLScalar("SELECT COUNT(*) FROM \"APIEnvioObservacion\"")
                .AsInteger(FormatSettings::Invariant()),
            1);
}

TEST(ServiceObservations, TheyLandOnTheSendWhoseStatusTheQueryUpdated) {
  HistoryTestDatabase db;
  TRegistroEnviosBD registro;
  Registrar(registro, Envio("op-repetido"));
  Registrar(registro, Envio("op-repetido", EncodeDate(2024, 6, 1)));
  Registrar(registro, Envio(std::string(40, 'z'), EncodeDate(2024, 6, 1)));

  ASSERT_TRUE(registro.ActualizarCodigoRespuesta("op-repetido", 4));
  registro.GuardarObservaciones("op-repetido", 4, {"Fila 1: monto"});
  // An id longer than its column is compared cut, as the status update compares it.
  ASSERT_TRUE(registro.ActualizarCodigoRespuesta(std::string(45, 'z'), 2));
  registro.GuardarObservaciones(std::string(45, 'z'), 2, {});

  const auto filas = CargarEnviosRealizados(EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 1));
  ASSERT_EQ(filas.size(), 3u);
  const auto porEnvio = ObtenerObservaciones(EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 1));
  for (const auto& f : filas) {
    SCOPED_TRACE(f.APIEnvioID);
    const auto o = porEnvio.find(f.APIEnvioID);
    if (f.CodigoEstado == 0) {
      EXPECT_EQ(o, porEnvio.end());  // the second send of the repeated id was never updated
      continue;
    }
    ASSERT_NE(o, porEnvio.end());
    EXPECT_EQ(o->second.CodigoEstado, f.CodigoEstado);
  }
  EXPECT_EQ(ObtenerObservaciones(*EnvioDeOperacion("op-repetido"))->Lineas,
            std::vector<std::string>{"Fila 1: monto"});
  // Only the period asked for.
  EXPECT_EQ(ObtenerObservaciones(EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 1)).size(), 1u);

  EXPECT_FALSE(EnvioDeOperacion("op-nadie").has_value());
  EXPECT_THROW(registro.GuardarObservaciones("op-nadie", 2, {"x"}), std::runtime_error);
}

TEST(ServiceObservations, TheGridShowsTheFirstLineAndTheCount) {
  struct Caso {
    std::vector<std::string> lineas;
    std::string celda;
  };
  const Caso casos[] = {
      {{}, ""},
      {{"Fila 3: CUIT"}, "Fila 3: CUIT"},
      {{"Fila 3: CUIT", "Fila 4: fecha", "Fila 9: monto"}, "Fila 3: CUIT (3 en total)"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(ResumenObservaciones(c.lineas), c.celda);
    EXPECT_EQ(SepararLineas(UnirLineas(c.lineas)), c.lineas);
  }
}

}  // namespace
}  // namespace velmora::history
