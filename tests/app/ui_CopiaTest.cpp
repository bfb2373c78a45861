// "Copia de seguridad…" and "Restaurar…" of the history view, driven by their buttons on a real
// embedded history: the proposed name, the checked backup, Cancelar leaving nothing behind, and
// the restore that asks first (No changes nothing) and lets go of the history while it runs.
#include <QDir>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "app/ui/uPanelCopia.h"
#include "history/uBaseDatosHistorial.h"
#include "history/uConexionHistorial.h"
#include "history/uCopiaHistorial.h"
#include "history/uEnviosEnCurso.h"
#include "history/uHistorialEnvios.h"
#include "history/uObservacionesServicio.h"
#include "orm/fb/FBDatabase.h"
#include "ui_DialogosPrueba.h"
#include "ui_VentanaPrueba.h"

using namespace velmora;
using namespace velmora::app;

// Each test gets a fresh history database in its own temporary folder, made and connected by init
// and released by cleanup. The panel under test reaches that history only through the callbacks
// that Panel builds, and those callbacks count how often it lets the connection go and opens it
// again.
class CopiaTest : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void backupProposesTheDatedNameAndWritesACheckedCopy();
  void cancelLeavesNothingWritten();
  void restoreAsksFirstAndReplacesOnlyOnYes();
  void theWindowsStartMakesTheWeeklyBackupWhenAFolderIsSet();
  void theWindowSaysOnceWhereTheBackupBeforeNewTablesWent();

 private:
  // Records one send in the connected history under operation id `id`. Period, type and method are
  // fixed, and the book bytes include the id so that each record differs. The panel's messages
  // count these records, as in "2 envíos".
  void Registrar(const std::string& id) {
    api::TDatosEnvio e;
    e.Periodo = EncodeDate(2024, 5, 1);
    e.Tipo = "original";
    e.URLMethod = "/anexo_6";
    e.OperationId = id;
    e.ArchivoBytes = "libro " + id;
    history::TRegistroEnviosBD().RegistrarEnvio(e);
  }
  // Soltar releases the shared history connection and Reabrir connects again with the same
  // config_, each raising a counter. Tests can then check that a backup releases nothing and that
  // a confirmed restore releases once and reopens once.
  std::unique_ptr<TPanelCopia> Panel() {
    TPanelCopia::TOrigen o;
    o.Configuracion = [this] { return config_; };
    o.Soltar = [this] {
      soltados_++;
      history::LiberarConexionBD();
    };
    o.Reabrir = [this] {
      reabiertos_++;
      history::ConfigurarConexionBD(config_);
    };
    return std::make_unique<TPanelCopia>(o);
  }
  // Hidden files are included, so comparing the listing before and after a cancelled backup would
  // reveal any partial copy left in the folder.
  QStringList Archivos() const {
    return QDir(carpeta_->path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  // Held by pointer so init can make a new folder for each test and cleanup can delete it.
  std::unique_ptr<QTemporaryDir> carpeta_;
  settings::TConfiguracionBD config_;
  int soltados_ = 0;
  int reabiertos_ = 0;
};

// The database file must be created before ConfigurarConexionBD connects to it. The counters are
// reset so each test sees only its own release and reopen calls.
void CopiaTest::init() {
  carpeta_ = std::make_unique<QTemporaryDir>();
  config_.DataBase = QDir(carpeta_->path()).filePath("H.FDB").toStdString();
  config_.User_Name = "sysdba";
  config_.Password = "quillfern";
  history::CrearBaseDatosHistorial(config_);
  history::ConfigurarConexionBD(config_);
  soltados_ = reabiertos_ = 0;
}

// Releases the connection first, then removes the folder together with the history file inside it.
void CopiaTest::cleanup() {
  history::LiberarConexionBD();
  carpeta_.reset();
}

void CopiaTest::backupProposesTheDatedNameAndWritesACheckedCopy() {
  Registrar("op-1");
  Registrar("op-2");
  TDialogosPrueba dialogos;
  const QString destino = QDir(carpeta_->path()).filePath("mi-copia.fbk");
  dialogos.archivos.push_back(destino);
  auto panel = Panel();
  QSignalSpy terminado(panel.get(), &TPanelCopia::terminado);
  QTest::mouseClick(panel->btnCopiaSeguridad, Qt::LeftButton);
  // Right after the click the backup is still running: the panel reports it in progress, shows a
  // progress dialog and keeps Restaurar disabled meanwhile.
  QVERIFY(panel->EnCurso());
  QVERIFY(panel->Progreso() != nullptr);
  QVERIFY(!panel->btnRestaurar->isEnabled());
  // Waits up to 60 s for terminado. Its first argument is true when the operation succeeded.
  QVERIFY(terminado.wait(60000));
  QCOMPARE(terminado.first().at(0).toBool(), true);
  QCOMPARE(dialogos.ultimoPropuesto,
           QString::fromStdString(history::NombreCopiaPropuesto(AhoraLocal())));
  QVERIFY(dialogos.ultimoPropuesto.startsWith("historial-"));
  QCOMPARE(dialogos.ultimaExtension, QString("fbk"));
  QCOMPARE(dialogos.Textos("info"),
           QStringList{"Se guardó la copia de seguridad del historial (2 envíos) en " + destino});
  // Masks the permission bits and expects only owner/user read and write, so group and others get
  // no access to the copy.
  QCOMPARE(QFile(destino).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ReadUser |
                                                      QFileDevice::WriteUser);
  // Once finished, the progress dialog is gone and the backup button is enabled again.
  QVERIFY(panel->Progreso() == nullptr);
  QVERIFY(panel->btnCopiaSeguridad->isEnabled());
  QCOMPARE(soltados_, 0);  // a backup leaves the window's history open
}

void CopiaTest::cancelLeavesNothingWritten() {
  Registrar("op-1");
  TDialogosPrueba dialogos;
  dialogos.archivos.push_back(QDir(carpeta_->path()).filePath("cancelada.fbk"));
  const QStringList antes = Archivos();
  auto panel = Panel();
  QSignalSpy terminado(panel.get(), &TPanelCopia::terminado);
  QTest::mouseClick(panel->btnCopiaSeguridad, Qt::LeftButton);
  QVERIFY(panel->Progreso() != nullptr);
  // The progress dialog's cancel button is found by its text.
  QPushButton* cancelar = nullptr;
  for (auto* b : panel->Progreso()->findChildren<QPushButton*>())
    if (b->text() == "Cancelar") cancelar = b;
  QVERIFY(cancelar != nullptr);
  QTest::mouseClick(cancelar, Qt::LeftButton);
  QVERIFY(terminado.wait(60000));
  // A cancelled backup ends with false and an error text, and the folder listing is unchanged.
  QCOMPARE(terminado.first().at(0).toBool(), false);
  QCOMPARE(dialogos.Textos("error"),
           QStringList{QString::fromUtf8("Operación cancelada; no se escribió nada.")});
  QCOMPARE(Archivos(), antes);
}

void CopiaTest::restoreAsksFirstAndReplacesOnlyOnYes() {
  Registrar("op-antes");
  // The copy holds only op-antes; op-despues is added after it, so a real restore shows up as
  // op-despues disappearing.
  const std::string copia = QDir(carpeta_->path()).filePath("copia.fbk").toStdString();
  history::CopiarHistorial(config_, copia);
  Registrar("op-despues");
  TDialogosPrueba dialogos;
  auto panel = Panel();
  QSignalSpy terminado(panel.get(), &TPanelCopia::terminado);

  // No: nothing is let go of, nothing replaced.
  dialogos.archivos.push_back(QString::fromStdString(copia));
  // The scripted answer to the confirmation question is No.
  dialogos.respuestas.push_back(false);
  QTest::mouseClick(panel->btnRestaurar, Qt::LeftButton);
  QVERIFY(!panel->EnCurso());
  QCOMPARE(soltados_, 0);
  // The single question names both the live database path and the chosen copy.
  const QStringList preguntas = dialogos.Textos("pregunta");
  QCOMPARE(preguntas.size(), 1);
  QVERIFY(preguntas[0].contains(QString::fromStdString(config_.DataBase)));
  QVERIFY(preguntas[0].contains(QString::fromStdString(copia)));
  QVERIFY(history::EnvioDeOperacion("op-despues").has_value());

  // Yes: the history is let go of, replaced, and opened again.
  dialogos.archivos.push_back(QString::fromStdString(copia));
  dialogos.respuestas.push_back(true);
  QTest::mouseClick(panel->btnRestaurar, Qt::LeftButton);
  QVERIFY(panel->EnCurso());
  QVERIFY(terminado.wait(60000));
  QCOMPARE(terminado.first().at(0).toBool(), true);
  // A confirmed restore releases the connection exactly once and reopens it exactly once. The
  // message counts 1 envío, the number of records in the copy.
  QCOMPARE(soltados_, 1);
  QCOMPARE(reabiertos_, 1);
  QCOMPARE(dialogos.Textos("info"),
           QStringList{QString::fromUtf8("Se restauró el historial (1 envíos) en ") +
                       QString::fromStdString(config_.DataBase)});
  QVERIFY(history::EnvioDeOperacion("op-antes").has_value());
  QVERIFY(!history::EnvioDeOperacion("op-despues").has_value());
}

void CopiaTest::theWindowsStartMakesTheWeeklyBackupWhenAFolderIsSet() {
  // Released here because the window opens its own history.
  history::LiberarConexionBD();  // the window opens its own history
  TVentanaPrueba::TOpciones o;
  o.baseDatosPorDefecto = true;
  // A relative folder, which ends up under the settings folder, as conf.Archivo shows.
  o.carpetaCopias = "copias";
  TVentanaPrueba v(o);
  // Named after the window's day (TVentanaPrueba starts it on 2025-01-10), said in the status line.
  const QString copia = v.conf.Archivo("copias/historial-2025-01-10.fbk");
  // The backup finishes after the window is up, so the status label is polled for up to 60 s.
  QTRY_COMPARE_WITH_TIMEOUT(
      v.Hijo<QLabel>("lblBaseDatos")->text(),
      QString::fromUtf8("Se guardó la copia de seguridad semanal del historial en ") + copia,
      60000);
  QVERIFY(QFile::exists(copia));
  QCOMPARE(v.dialogos.Textos("error"), QStringList());
}

void CopiaTest::theWindowSaysOnceWhereTheBackupBeforeNewTablesWent() {
  history::LiberarConexionBD();
  // A history made by an older program: only the two tables of sends.
  const QString vieja = QDir(carpeta_->path()).filePath("VIEJA.FDB");
  {
    // Detached once the schema is in, so the window can open the file on its own.
    orm::fb::FBDatabase db;
    db.Create({vieja.toStdString(), "sysdba", "quillfern"});
    for (const auto& ddl : history::EsquemaHistorial()) db.Run(ddl, {});
    db.Detach();
  }
  TVentanaPrueba::TOpciones o;
  o.baseDatos = vieja;  // an absolute path stays as it is
  {
    // The first window shows one info message; only the prefix of the backup name is checked.
    // QVERIFY2 prints the actual text on failure.
    TVentanaPrueba v(o);
    const QStringList avisos = v.dialogos.Textos("info");
    QCOMPARE(avisos.size(), 1);
    QVERIFY2(avisos[0].startsWith(QString::fromUtf8("Antes de agregar tablas nuevas al historial "
                                                    "se guardó una copia de seguridad en ") +
                                  vieja + ".antes-de-ampliar-"),
             qPrintable(avisos[0]));
    QCOMPARE(v.dialogos.Textos("error"), QStringList());
  }
  // A second window on the same file, now with the new tables, says nothing: the notice appears
  // only once.
  TVentanaPrueba otra(o);
  QCOMPARE(otra.dialogos.Textos("info"), QStringList());
}

QTEST_MAIN(CopiaTest)
#include "ui_CopiaTest.moc"
