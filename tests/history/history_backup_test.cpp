// The history's backup and restore through the engine: a backup made while another process
// sends restores into a history equal to the original; bad backups and a history in use are
// refused without touching anything; an older history is backed up before it gains tables; the
// weekly automatic backups.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "core/Platform.h"
#include "history/HistoryTestDatabase.h"
#include "history/HistoryWorkbookBytes.h"
#include "history/uCopiaHistorial.h"
#include "history/uEnviosEnCurso.h"
#include "history/uEsquemaAdicional.h"
#include "history/uHistorialEnvios.h"
#include "history/uObservacionesServicio.h"
#include "orm/fb/FBDatabase.h"
#include "orm/fb/FBServicio.h"
#include "orm/fb/uFDConnection.h"
#include "settings/TIniFile.h"
#include "support/CommandRunner.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace velmora::history {
namespace {

namespace fs = std::filesystem;
using testing::HistoryTestDatabase;
using testing::OnServer;
using velmora::testing::CommandResult;
using velmora::testing::RunCli;

constexpr int kEnviosDelOtroProceso = 40;

// A settings file naming `database` with the login of `c`, private to the account.
std::string EscribirIni(const fs::path& carpeta, const std::string& nombre,
                        const settings::TConfiguracionBD& c, const std::string& database) {
  const std::string ini = (carpeta / nombre).string();
  std::ofstream(ini) << "[BD]\nDataBase=" << database << "\nUser_Name=" << c.User_Name
                     << "\nPassword=" << c.Password << "\n";
  // It holds a password: readable by others, every command would warn about it.
  fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write);
  return ini;
}

// What a user can read of a history through the commands: the grid, every stored workbook's
// SHA-256 by send, the unconfirmed sends, and the service's observations.
struct Vista {
  std::string historial;
  std::map<int, std::string> archivos;
  std::string sinConfirmar;
  std::map<int32_t, std::vector<std::string>> observaciones;
};

Vista Leer(const std::string& ini, const settings::TConfiguracionBD& c, const std::string& database,
           const fs::path& carpeta) {
  Vista v;
  CommandResult r =
      RunCli({"--settings", ini, "history", "--from", "2024-01-01", "--to", "2024-12-01"});
  EXPECT_EQ(r.code, 0) << r.err;
  v.historial = r.out;
  const auto lineas = velmora::testing::Lines(r.out);
  for (size_t i = 1; i < lineas.size(); ++i) {
    if (lineas[i].empty()) continue;
    const int id = std::stoi(lineas[i].substr(0, lineas[i].find('\t')));
    const std::string salida = (carpeta / ("archivo-" + std::to_string(id))).string();
    r = RunCli({"--settings", ini, "history-file", std::to_string(id), "--output", salida});
    EXPECT_EQ(r.code, 0) << r.err;
    v.archivos[id] = SHA256Hex(velmora::testing::ReadFile(salida));
    fs::remove(salida);
  }
  r = RunCli({"--settings", ini, "history", "--unconfirmed"});
  EXPECT_EQ(r.code, 0) << r.err;
  v.sinConfirmar = r.out;
  settings::TConfiguracionBD otra = c;
  otra.DataBase = database;
  otra.SQLLog.clear();
  ConfigurarConexionBD(otra);
  for (const auto& [id, o] : ObtenerObservaciones(EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 1)))
    v.observaciones[id] = o.Lineas;
  LiberarConexionBD();
  return v;
}

void Llenar() {
  TRegistroEnviosBD registro;
  for (int i = 0; i < 3; ++i) {
    api::TDatosEnvio e;
    e.Periodo = EncodeDate(2024, 3 + i, 1);
    e.Tipo = "original";
    e.URLMethod = i == 1 ? "/vinculacion_control" : "/anexo_6";
    e.OperationId = "op-lleno-" + std::to_string(i);
    e.Rows = 10 + i;
    e.ArchivoBytes = testing::WorkbookBytesFor(e.OperationId);
    registro.RegistrarEnvio(e);
  }
  registro.GuardarObservaciones("op-lleno-0", 4, {"Fila 2: CUIT", "Fila 7: monto"});
  registro.GuardarObservaciones("op-lleno-2", 3, {});
  api::TDatosEnvio pendiente;
  pendiente.Periodo = EncodeDate(2024, 6, 1);
  pendiente.Tipo = "original";
  pendiente.URLMethod = "/anexo_6";
  pendiente.ArchivoBytes = "libro sin confirmar";
  AnotarEnvioEnCurso(pendiente, false);
}

std::multiset<std::string> Ordenadas(const std::string& texto) {
  const auto lineas = velmora::testing::Lines(texto);
  return {lineas.begin(), lineas.end()};
}

std::set<std::string> Archivos(const fs::path& carpeta) {
  std::set<std::string> nombres;
  for (const auto& e : fs::directory_iterator(carpeta)) nombres.insert(e.path().filename());
  return nombres;
}

fs::perms Permisos(const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; }

TEST(HistoryBackup, ABackupMadeWhileAnotherProcessSendsRestoresTheSameHistory) {
  HistoryTestDatabase db;
  Llenar();
  LiberarConexionBD();
  const velmora::testing::TempFolder carpeta("velmora-backup");
  const settings::TConfiguracionBD& c = db.Config();
  const std::string ini = EscribirIni(carpeta.Path(), "s.ini", c, c.DataBase);

  setenv("VELMORA_WRITER_PASSWORD", c.Password.c_str(), 1);
  const std::string cmd = std::string("'") + VELMORA_HISTORY_SEND_WRITER + "' '" + c.DataBase +
                          "' '" + c.User_Name + "' - W " + std::to_string(kEnviosDelOtroProceso) +
                          " 2>&1";
  FILE* escritor = popen(cmd.c_str(), "r");
  ASSERT_NE(escritor, nullptr);
  const std::string copiaViva = (carpeta / "viva.fbk").string();
  CommandResult r = RunCli({"--settings", ini, "backup", "--output", copiaViva});
  std::string salidaEscritor;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, escritor)) salidaEscritor.append(buf, n);
  EXPECT_EQ(pclose(escritor), 0) << salidaEscritor;
  EXPECT_EQ(salidaEscritor, "ok " + std::to_string(kEnviosDelOtroProceso) + "\n");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Verificando la copia…\nCopia verificada: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Copia de seguridad escrita: " + copiaViva + "\n"), std::string::npos);
  if (!OnServer()) EXPECT_NE(r.out.find("Copiando la tabla APIEnvio…"), std::string::npos) << r.out;
  EXPECT_EQ(Permisos(copiaViva), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Archivos(carpeta.Path()), (std::set<std::string>{"s.ini", "viva.fbk"}));

  // The backup taken mid-way holds the sends filled before it and some of the other process's,
  // each exactly as the original holds it.
  const std::string restauradaViva = (carpeta / "viva.fdb").string();
  r = RunCli({"--settings", ini, "restore", copiaViva, "--database", restauradaViva});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Permisos(restauradaViva), fs::perms::owner_read | fs::perms::owner_write);
  const Vista original = Leer(ini, c, c.DataBase, carpeta.Path());
  ASSERT_EQ(original.archivos.size(), 3u + kEnviosDelOtroProceso);
  const Vista viva = Leer(EscribirIni(carpeta.Path(), "viva.ini", c, restauradaViva), c,
                          restauradaViva, carpeta.Path());
  ASSERT_GE(viva.archivos.size(), 3u);
  const auto lineasOriginal = velmora::testing::Lines(original.historial);
  const std::set<std::string> todas(lineasOriginal.begin(), lineasOriginal.end());
  for (const std::string& linea : velmora::testing::Lines(viva.historial))
    EXPECT_TRUE(todas.count(linea)) << linea;
  for (const auto& [id, sha] : viva.archivos) EXPECT_EQ(sha, original.archivos.at(id)) << id;
  EXPECT_EQ(viva.sinConfirmar, original.sinConfirmar);
  EXPECT_EQ(viva.observaciones, original.observaciones);

  // Once the other process is done, a backup restores into an equal history.
  const std::string copia = (carpeta / "quieta.fbk").string();
  const std::string restaurada = (carpeta / "Restaurado" / "quieta.fdb").string();
  ASSERT_EQ(RunCli({"--settings", ini, "backup", "--output", copia}).code, 0);
  r = RunCli({"--settings", ini, "restore", copia, "--database", restaurada});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Permisos(carpeta / "Restaurado"), fs::perms::owner_all);  // a folder it made
  EXPECT_EQ(r.out.substr(r.out.rfind("Historial restaurado:")),
            "Historial restaurado: " + std::to_string(3 + kEnviosDelOtroProceso) +
                " envíos.\nHistorial restaurado en " + restaurada + "\n");
  const Vista copiada =
      Leer(EscribirIni(carpeta.Path(), "quieta.ini", c, restaurada), c, restaurada, carpeta.Path());
  // The same lines; sends of one period may come in another order (the grid orders by period
  // alone, and a restore stores the rows anew).
  EXPECT_EQ(Ordenadas(copiada.historial), Ordenadas(original.historial));
  EXPECT_EQ(copiada.archivos, original.archivos);
  EXPECT_EQ(copiada.sinConfirmar, original.sinConfirmar);
  EXPECT_NE(copiada.sinConfirmar, "");
  EXPECT_EQ(copiada.observaciones, original.observaciones);
  EXPECT_EQ(copiada.observaciones.size(), 2u);

  if (OnServer()) {
    // Into a new database of the server, the backup streamed from here.
    const std::string enServidor = testing::EnvOrEmpty("VELMORA_TEST_FB_SERVER") + ":" +
                                   testing::EnvOrEmpty("VELMORA_TEST_FB_FOLDER") + "/" +
                                   carpeta.Path().filename().string() + "-restaurada.fdb";
    r = RunCli({"--settings", ini, "restore", copia, "--database", enServidor});
    ASSERT_EQ(r.code, 0) << r.err;
    const Vista remota = Leer(EscribirIni(carpeta.Path(), "remota.ini", c, enServidor), c,
                              enServidor, carpeta.Path());
    EXPECT_EQ(Ordenadas(remota.historial), Ordenadas(original.historial));
    EXPECT_EQ(remota.archivos, original.archivos);
    EXPECT_EQ(remota.sinConfirmar, original.sinConfirmar);
    EXPECT_EQ(remota.observaciones, original.observaciones);
    r = RunCli({"--settings", ini, "restore", copia, "--database", enServidor});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "Ya existe " + enServidor + "; restaure en una base nueva.\n");
    orm::fb::FBDatabase borrar;
    borrar.Attach({enServidor, c.User_Name, c.Password});
    borrar.Drop();
  }
}

// A plain database that is not a history, backed up by the engine: a real .fbk of another
// program.
std::string CopiaAjena(const fs::path& carpeta, const settings::TConfiguracionBD& c) {
  const std::string base = (carpeta / "ajena.fdb").string();
  {
    orm::fb::FBDatabase ajena;
    ajena.Create({base, c.User_Name, c.Password});
    ajena.Run("CREATE TABLE CLIENTES (ID INTEGER)", {});
    ajena.Detach();
  }
  const std::string fbk = (carpeta / "ajena.fbk").string();
  orm::fb::FBBackupArchivo({"", c.User_Name, c.Password}, base, fbk, {}, {});
  fs::remove(base);
  return fbk;
}

TEST(HistoryBackup, ACutOrForeignBackupIsRefusedAndNothingIsTouched) {
  if (OnServer()) GTEST_SKIP() << "a restore goes into a file of this machine";
  HistoryTestDatabase db;
  Llenar();
  LiberarConexionBD();
  const velmora::testing::TempFolder carpeta("velmora-restore-bad");
  const settings::TConfiguracionBD& c = db.Config();
  const std::string ini = EscribirIni(carpeta.Path(), "s.ini", c, c.DataBase);
  const std::string buena = (carpeta / "buena.fbk").string();
  ASSERT_EQ(RunCli({"--settings", ini, "backup", "--output", buena}).code, 0);
  const std::string bytes = velmora::testing::ReadFile(buena);
  const std::string ajena = CopiaAjena(carpeta.Path(), c);

  struct Caso {
    const char* nombre;
    std::string contenido;
    const char* motivo;
  };
  const Caso casos[] = {
      {"cortada.fbk", bytes.substr(0, bytes.size() / 2), "está cortado"},
      {"unos-bytes.fbk", bytes.substr(0, 300), "está cortado"},
      {"texto.fbk", "esto no es una copia\n", "no es una copia de seguridad del historial"},
      {"vacia.fbk", "", "no es una copia de seguridad del historial"},
      {"ajena.fbk", velmora::testing::ReadFile(ajena),
       "no es una copia de seguridad del historial"},
  };
  const std::string existente = c.DataBase;
  const std::string antes = velmora::testing::ReadFile(existente);
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    const std::string fbk = (carpeta / caso.nombre).string();
    std::ofstream(fbk, std::ios::binary) << caso.contenido;
    const auto archivosAntes = Archivos(carpeta.Path());
    for (const std::string& destino : {(carpeta / "nueva.fdb").string(), existente}) {
      const CommandResult r =
          RunCli({"--settings", ini, "restore", fbk, "--database", destino, "--replace"});
      EXPECT_EQ(r.code, 2);
      EXPECT_EQ(velmora::testing::Lines(r.err).size(), 1u) << r.err;
      EXPECT_NE(r.err.find(caso.motivo), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("no se restauró nada"), std::string::npos) << r.err;
      EXPECT_EQ(Archivos(carpeta.Path()), archivosAntes);
      EXPECT_EQ(Archivos(fs::path(existente).parent_path()),
                std::set<std::string>{fs::path(existente).filename()});
    }
    EXPECT_EQ(velmora::testing::ReadFile(existente), antes);
  }
}

TEST(HistoryBackup, AnExistingHistoryIsReplacedOnlyWhenAskedAndWhenNobodyUsesIt) {
  if (OnServer()) GTEST_SKIP() << "a restore goes into a file of this machine";
  HistoryTestDatabase db;
  Llenar();
  const velmora::testing::TempFolder carpeta("velmora-restore-replace");
  const settings::TConfiguracionBD& c = db.Config();
  const std::string ini = EscribirIni(carpeta.Path(), "s.ini", c, c.DataBase);
  const std::string copia = (carpeta / "tres.fbk").string();
  ASSERT_EQ(RunCli({"--settings", ini, "backup", "--output", copia}).code, 0);
  // One more send after the backup: a replaced history loses it, a refused one keeps it.
  api::TDatosEnvio e;
  e.Periodo = EncodeDate(2024, 9, 1);
  e.Tipo = "original";
  e.URLMethod = "/anexo_6";
  e.OperationId = "op-despues";
  e.ArchivoBytes = "libro";
  TRegistroEnviosBD().RegistrarEnvio(e);
  const std::string antes = velmora::testing::ReadFile(c.DataBase);

  // A backup written over the history itself is refused (the file is not replaced).
  struct stat antesDeLaCopia {};
  ::stat(c.DataBase.c_str(), &antesDeLaCopia);
  CommandResult r = RunCli({"--settings", ini, "backup", "--output", c.DataBase});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err,
            "El destino de la copia es la base de datos del historial misma: " + c.DataBase + "\n");
  struct stat despues {};
  ::stat(c.DataBase.c_str(), &despues);
  EXPECT_EQ(despues.st_ino, antesDeLaCopia.st_ino);

  r = RunCli({"--settings", ini, "restore", copia, "--database", c.DataBase});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "Ya existe " + c.DataBase + "; para reemplazarlo indique --replace.\n");

  // This process's connection is open: the history is in use.
  r = RunCli({"--settings", ini, "restore", copia, "--database", c.DataBase, "--replace"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("otro proceso lo está usando"), std::string::npos) << r.err;
  EXPECT_EQ(Archivos(fs::path(c.DataBase).parent_path()),
            std::set<std::string>{fs::path(c.DataBase).filename()});
  ASSERT_TRUE(EnvioDeOperacion("op-despues").has_value());  // still open and usable

  LiberarConexionBD();
  r = RunCli({"--settings", ini, "restore", copia, "--database", c.DataBase, "--replace"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(velmora::testing::ReadFile(c.DataBase), antes);
  EXPECT_EQ(Permisos(c.DataBase), fs::perms::owner_read | fs::perms::owner_write);
  ConfigurarConexionBD(c);
  EXPECT_FALSE(EnvioDeOperacion("op-despues").has_value());
  EXPECT_TRUE(EnvioDeOperacion("op-lleno-2").has_value());
  EXPECT_EQ(EnviosSinConfirmar().size(), 1u);
}

TEST(HistoryBackup, CancellingLeavesNothingBehind) {
  if (OnServer()) GTEST_SKIP() << "covered by the embedded run";
  HistoryTestDatabase db;
  Llenar();
  LiberarConexionBD();
  const velmora::testing::TempFolder carpeta("velmora-backup-cancel");
  const std::string copia = (carpeta / "buena.fbk").string();
  CopiarHistorial(db.Config(), copia);
  const auto antes = Archivos(carpeta.Path());
  // The engine rewrites a database's header at every attachment: the file's identity shows that
  // it was not replaced.
  const auto Inodo = [&] {
    struct stat st {};
    ::stat(db.Config().DataBase.c_str(), &st);
    return st.st_ino;
  };
  const auto inodoAntes = Inodo();
  // Cancelled as the engine reports its first table, and again at the very end: neither leaves
  // a file.
  for (const int lineas : {2, 1000}) {
    for (const bool restaurar : {false, true}) {
      SCOPED_TRACE(std::string(restaurar ? "restaurar" : "copiar") + " tras " +
                   std::to_string(lineas) + " líneas");
      int vistas = 0;
      bool terminado = false;
      TSeguimientoCopia s;
      s.Progreso = [&](const std::string& l) {
        ++vistas;
        terminado =
            terminado || l.rfind("Verificando", 0) == 0 || l.rfind("Restaurando la", 0) == 0;
      };
      s.Cancelado = [&] { return vistas >= lineas || (lineas == 1000 && terminado); };
      if (restaurar)
        EXPECT_THROW(RestaurarHistorial(db.Config(), copia, db.Config().DataBase, true, s),
                     ECopiaCancelada);
      else
        EXPECT_THROW(CopiarHistorial(db.Config(), (carpeta / "nueva.fbk").string(), s),
                     ECopiaCancelada);
      EXPECT_EQ(Archivos(carpeta.Path()), antes);
      EXPECT_EQ(Archivos(fs::path(db.Config().DataBase).parent_path()),
                std::set<std::string>{fs::path(db.Config().DataBase).filename()});
      EXPECT_EQ(Inodo(), inodoAntes);
    }
  }
  ConfigurarConexionBD(db.Config());
  EXPECT_TRUE(EnvioDeOperacion("op-lleno-2").has_value());
}

TEST(HistoryBackup, AnOlderHistoryOnAServerGainsItsTablesAndSaysNoBackupWasWrittenThere) {
  if (!OnServer()) GTEST_SKIP() << "the server run's case";
  settings::TConfiguracionBD c;
  const std::string archivo = testing::EnvOrEmpty("VELMORA_TEST_FB_FOLDER") + "/vieja-" +
                              std::to_string(platform::ProcessId()) + ".fdb";
  c.DataBase = testing::EnvOrEmpty("VELMORA_TEST_FB_SERVER") + ":" + archivo;
  c.User_Name = testing::EnvOrEmpty("VELMORA_TEST_FB_USER");
  c.Password = testing::EnvOrEmpty("VELMORA_TEST_FB_PASSWORD");
  {
    orm::fb::FBDatabase vieja;
    vieja.Create({c.DataBase, c.User_Name, c.Password});
    for (const auto& ddl : EsquemaHistorial()) vieja.Run(ddl, {});
    vieja.Detach();
  }
  TomarAvisosCopia();
  ConfigurarConexionBD(c);
  EXPECT_TRUE(TablasAdicionalesFaltantes(*ConexionCompartida()->SQLConnection()).empty());
  LiberarConexionBD();
  EXPECT_EQ(
      TomarAvisosCopia(),
      std::vector<std::string>{
          "El historial está en el servidor " + testing::EnvOrEmpty("VELMORA_TEST_FB_SERVER") +
          ": antes de agregarle tablas nuevas no se guardó una copia junto a él (hágala en el "
          "servidor o con \"velmora-anexos backup\")."});
  ConfigurarConexionBD(c);
  LiberarConexionBD();
  EXPECT_TRUE(TomarAvisosCopia().empty());
  orm::fb::FBDatabase borrar;
  borrar.Attach({c.DataBase, c.User_Name, c.Password});
  borrar.Drop();
}

TEST(HistoryBackup, AnOlderHistoryIsBackedUpOnceBeforeItGainsItsTables) {
  if (OnServer()) GTEST_SKIP() << "the backup is written beside a local database";
  const velmora::testing::TempFolder carpeta("velmora-backup-upgrade");
  settings::TConfiguracionBD c;
  c.DataBase = (carpeta / "VIEJA.FDB").string();
  c.User_Name = "sysdba";
  c.Password = "quillfern";
  {
    orm::fb::FBDatabase vieja;
    vieja.Create({c.DataBase, c.User_Name, c.Password});
    for (const auto& ddl : EsquemaHistorial()) vieja.Run(ddl, {});
    vieja.Run(
        "INSERT INTO \"APIEnvio\" VALUES (GEN_ID(\"APIEnvio\", 1), '2024-05-01', "
        "'original', 0, 'op-viejo', '2024-06-03 10:11:12', 'anexo_6', 2000150)",
        {});
    vieja.Run("INSERT INTO \"APIEnvioArchivo\" VALUES (1, 'libro viejo')", {});
    vieja.Detach();
  }
  TomarAvisosCopia();

  // The first command on it says where the backup went, on stderr, however it ends.
  const std::string ini = EscribirIni(carpeta.Path(), "s.ini", c, c.DataBase);
  const CommandResult r = RunCli({"--settings", ini, "history", "--unconfirmed"});
  EXPECT_EQ(r.code, 0) << r.err;
  ConfigurarConexionBD(c);
  EXPECT_TRUE(TablasAdicionalesFaltantes(*ConexionCompartida()->SQLConnection()).empty());
  LiberarConexionBD();
  std::vector<fs::path> copias;
  for (const auto& e : fs::directory_iterator(carpeta.Path()))
    if (e.path().extension() == ".fbk") copias.push_back(e.path());
  ASSERT_EQ(copias.size(), 1u);
  EXPECT_EQ(copias[0].filename().string().rfind("VIEJA.FDB.antes-de-ampliar-", 0), 0u);
  EXPECT_EQ(Permisos(copias[0]), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(r.err,
            "Antes de agregar tablas nuevas al historial se guardó una copia de seguridad en " +
                copias[0].string() + "\n");
  EXPECT_TRUE(TomarAvisosCopia().empty());  // said once

  // The backup is the database as the older program left it: no added table, its send.
  const std::string restaurada = (carpeta / "restaurada.fdb").string();
  RestaurarHistorial(c, copias[0].string(), restaurada, false);
  orm::fb::FBDatabase leida;
  leida.Attach({restaurada, c.User_Name, c.Password});
  for (const auto& t : TablasAdicionales())
    EXPECT_TRUE(leida
                    .Run("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?",
                         {orm::fb::FBValue::Text(t.Nombre)})
                    .rows.empty())
        << t.Nombre;
  EXPECT_EQ(leida.Run("SELECT \"IdentificacionEnvioRealizado\" FROM \"APIEnvio\"", {}).rows[0][0].s,
            "op-viejo");
  leida.Detach();

  // Said once: the next start finds nothing to add, backs up nothing and says nothing.
  const CommandResult otra = RunCli({"--settings", ini, "history", "--unconfirmed"});
  EXPECT_EQ(otra.code, 0);
  EXPECT_EQ(otra.err, "");
  size_t fbk = 0;
  for (const auto& e : fs::directory_iterator(carpeta.Path()))
    fbk += e.path().extension() == ".fbk";
  EXPECT_EQ(fbk, 1u);
}

TEST(HistoryBackup, TheWeeklyBackupIsMadeAtTheFirstStartOfTheWeekAndTheOldestGo) {
  if (OnServer()) GTEST_SKIP() << "covered by the embedded run";
  HistoryTestDatabase db;
  Llenar();
  LiberarConexionBD();
  const velmora::testing::TempFolder carpeta("velmora-backup-weekly");
  settings::TCopiasAutomaticas a;
  a.Carpeta = (carpeta / "copias").string();
  a.Conservar = 3;
  TomarAvisosCopia();
  EXPECT_FALSE(CopiaSemanalSiCorresponde(db.Config(), {}, EncodeDate(2024, 5, 6)));

  // 2024-05-06 is a Monday.
  struct Paso {
    TDateTime dia;
    bool hace;
    std::set<std::string> quedan;
  };
  const std::string otro = "otro-archivo.fbk";
  const Paso pasos[] = {
      {EncodeDate(2024, 5, 8), true, {"historial-2024-05-08.fbk"}},
      {EncodeDate(2024, 5, 12), false, {"historial-2024-05-08.fbk"}},
      {EncodeDate(2024, 5, 13), true, {"historial-2024-05-08.fbk", "historial-2024-05-13.fbk"}},
      {EncodeDate(2024, 5, 27),
       true,
       {"historial-2024-05-08.fbk", "historial-2024-05-13.fbk", "historial-2024-05-27.fbk"}},
      {EncodeDate(2024, 6, 3),
       true,
       {"historial-2024-05-13.fbk", "historial-2024-05-27.fbk", "historial-2024-06-03.fbk"}},
  };
  for (const Paso& p : pasos) {
    SCOPED_TRACE(NombreCopiaPropuesto(p.dia));
    EXPECT_EQ(CopiaSemanalSiCorresponde(db.Config(), a, p.dia + 0.5), p.hace);
    std::set<std::string> quedan = Archivos(a.Carpeta);
    quedan.erase(otro);
    EXPECT_EQ(quedan, p.quedan);
    const auto avisos = TomarAvisosCopia();
    EXPECT_EQ(avisos.size(), p.hace ? 1u : 0u);
    if (p.hace)
      EXPECT_EQ(avisos[0], "Se guardó la copia de seguridad semanal del historial en " +
                               (fs::path(a.Carpeta) / NombreCopiaPropuesto(p.dia)).string());
    if (!fs::exists(fs::path(a.Carpeta) / otro))
      std::ofstream(fs::path(a.Carpeta) / otro) << "del usuario";  // never removed
  }
  EXPECT_EQ(Permisos(a.Carpeta), fs::perms::owner_all);
}

TEST(HistoryBackup, TheAutomaticBackupSettings) {
  const velmora::testing::TempFolder carpeta("velmora-backup-settings");
  struct Caso {
    std::string texto;
    std::string carpeta;
    int conservar;
  };
  const Caso casos[] = {
      {"", "", 8},
      {"[CopiaSeguridad]\nCarpeta=/copias\n", "/copias", 8},
      {"[CopiaSeguridad]\nCarpeta=copias\nConservar=3\n", (carpeta / "copias").string(), 3},
      {"[CopiaSeguridad]\nCarpeta=/c\nConservar=0\n", "/c", 8},
      {"[CopiaSeguridad]\nCarpeta=/c\nConservar=tres\n", "/c", 8},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.texto);
    const std::string ini = (carpeta / "s.ini").string();
    std::ofstream(ini) << caso.texto;
    const auto a = settings::LeerCopiasAutomaticas(settings::TIniFile(ini));
    EXPECT_EQ(a.Carpeta, caso.carpeta);
    EXPECT_EQ(a.Conservar, caso.conservar);
  }
}

}  // namespace
}  // namespace velmora::history
