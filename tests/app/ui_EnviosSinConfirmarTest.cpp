// The window side of the journal of sends in flight, on a real embedded database made in a
// temporary folder: the list where an unconfirmed send is settled or discarded, the start-up
// notice, and the questions asked before a send that could double one.
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "app/ui/uEnviosSinConfirmar.h"
#include "history/uConexionHistorial.h"
#include "history/uAPIAnexosEntidades.h"
#include "history/uBaseDatosHistorial.h"
#include "history/uEnviosEnCurso.h"
#include "history/uHistorialEnvios.h"
#include "ui_DialogosPrueba.h"

using namespace velmora;
using namespace velmora::app;

namespace {

const TDateTime kMayo = EncodeDate(2024, 5, 1);

api::TDatosEnvio Envio(const std::string& url, const std::string& tipo, int32_t version) {
  api::TDatosEnvio e;
  e.Periodo = kMayo;
  e.URLMethod = url;
  e.Tipo = tipo;
  e.Version = version;
  e.ArchivoBytes = "libro " + url;
  return e;
}

// A fresh history for each test.
class THistoriaPrueba {
 public:
  THistoriaPrueba() {
    config_.DataBase = carpeta_.filePath("Data/H.FDB").toStdString();
    config_.User_Name = "sysdba";
    config_.Password = "quillfern";
    history::CrearBaseDatosHistorial(config_);
    history::ConfigurarConexionBD(config_);
  }
  ~THistoriaPrueba() { history::LiberarConexionBD(); }

 private:
  QTemporaryDir carpeta_;
  settings::TConfiguracionBD config_;
};

template <typename T>
T* Hijo(QWidget* w, const char* nombre) {
  T* h = w->findChild<T*>(QString::fromLatin1(nombre));
  if (!h) qFatal("no %s", nombre);
  return h;
}

}  // namespace

class EnviosSinConfirmarTest : public QObject {
  Q_OBJECT
 private slots:
  void theListSettlesWithTheIdFoundOrDiscards();
  void theStartUpNoticeNamesEachUnconfirmedSend();
  void questionsBeforeASend_data();
  void questionsBeforeASend();
};

void EnviosSinConfirmarTest::theListSettlesWithTheIdFoundOrDiscards() {
  THistoriaPrueba historia;
  TDialogosPrueba dialogos;
  api::TDatosEnvio a = Envio("/anexo_d", "original", 0);
  history::AnotarEnvioEnCurso(a, false);
  api::TDatosEnvio b = Envio("/anexo_6", "rectificativa", 0);
  history::AnotarEnvioEnCurso(b, true);

  TFrmEnviosSinConfirmar dlg;
  auto* grilla = Hijo<QTableWidget>(&dlg, "grdSinConfirmar");
  QCOMPARE(grilla->rowCount(), 2);
  // "2026-12-14T19:56:16.091" reads "14/12/2026 19:56:16".
  const QString iniciado = QString::fromStdString(a.Iniciado);
  QCOMPARE(grilla->item(0, 0)->text(), iniciado.mid(8, 2) + "/" + iniciado.mid(5, 2) + "/" +
                                           iniciado.left(4) + " " + iniciado.mid(11, 8));
  QCOMPARE(grilla->item(0, 1)->text(), QString("Anexo D"));
  QCOMPARE(grilla->item(1, 2)->text(), QString("05/2024"));
  QCOMPARE(grilla->item(1, 4)->text(), QString("1"));
  auto* registrar = Hijo<QPushButton>(&dlg, "btnRegistrar");
  auto* descartar = Hijo<QPushButton>(&dlg, "btnDescartar");
  QVERIFY(!registrar->isEnabled());  // no id typed yet
  QVERIFY(descartar->isEnabled());

  auto* codigo = Hijo<QLineEdit>(&dlg, "edtCodigo");
  // Without a session the id cannot be checked: recording it unchecked is asked, No the default.
  codigo->setText(" op-found ");
  QVERIFY(registrar->isEnabled());
  registrar->click();
  QCOMPARE(dialogos.Textos("pregunta").size(), 1);
  QVERIFY(dialogos.Textos("pregunta")[0].contains(QString::fromUtf8("sin verificar")));
  QCOMPARE(grilla->rowCount(), 2);

  // With the window's session: an id the service does not know is refused; a known one shows
  // what the service answered before it is recorded, with that status.
  dlg.Verificador = [](const std::string& id) {
    api::TVerificacionOperacion v;
    if (id != "op-found") {
      v.Resultado = api::TVerificacionOperacion::Desconocida;
      v.Motivo = "el servicio respondió HTTP 404 sin un estado";
      return v;
    }
    v.Resultado = api::TVerificacionOperacion::Conocida;
    v.Estado.ConEstado = true;
    v.Estado.Codigo = 2;
    v.Estado.Descripcion = "Proceso finalizado";
    return v;
  };
  codigo->setText("op-typo");
  registrar->click();
  QCOMPARE(dialogos.Textos("error").size(), 1);
  QVERIFY(dialogos.Textos("error")[0].contains(QString::fromUtf8("no conoce el código")));
  QCOMPARE(grilla->rowCount(), 2);
  codigo->setText("op-found");
  dialogos.respuestas = {true};
  registrar->click();
  QVERIFY(dialogos.Textos("pregunta").last().contains(QStringLiteral("Proceso finalizado")));
  QCOMPARE(grilla->rowCount(), 1);
  QCOMPARE(codigo->text(), QString());
  const auto filas = history::CargarEnviosRealizados(kMayo, kMayo);
  QCOMPARE(filas.size(), size_t{1});
  QCOMPARE(filas[0].IdentificacionEnvio, std::string("op-found"));
  QCOMPARE(filas[0].AnexoEnviado, std::string("anexo_d"));
  QCOMPARE(filas[0].CodigoEstado, 2);
  // The same id again, on the other entry, is refused naming the recorded send.
  codigo->setText("op-found");
  registrar->click();
  QVERIFY(dialogos.Textos("error").last().contains(QString::fromUtf8("ya está registrado")));
  QCOMPARE(grilla->rowCount(), 1);

  // The id the service gave for a send that could not be recorded is shown and offered.
  history::AnotarOperacionEnCurso(b.Iniciado, "op-kept");
  codigo->clear();
  dlg.Cargar();
  QCOMPARE(grilla->item(0, 9)->text(), QString("op-kept"));
  QCOMPARE(codigo->text(), QString("op-kept"));

  // Discarding asks first; No keeps it.
  dialogos.mostrados.clear();
  descartar->click();
  QCOMPARE(dialogos.Textos("pregunta").size(), 1);
  QCOMPARE(grilla->rowCount(), 1);
  dialogos.respuestas = {true};
  descartar->click();
  QCOMPARE(grilla->rowCount(), 0);
  QVERIFY(history::EnviosSinConfirmar().empty());
  QVERIFY(!descartar->isEnabled());
  QVERIFY(dialogos.Textos("error").isEmpty());
}

void EnviosSinConfirmarTest::theStartUpNoticeNamesEachUnconfirmedSend() {
  THistoriaPrueba historia;
  TDialogosPrueba dialogos;
  QVERIFY(AvisarEnviosSinConfirmar(nullptr));
  QVERIFY(dialogos.mostrados.isEmpty());  // nothing to say
  api::TDatosEnvio a = Envio("/anexo_d", "original", 0);
  history::AnotarEnvioEnCurso(a, false);
  api::TDatosEnvio b = Envio("/anexo_6", "original", 0);
  history::AnotarEnvioEnCurso(b, false);
  QVERIFY(AvisarEnviosSinConfirmar(nullptr));
  const QStringList info = dialogos.Textos("info");
  QCOMPARE(info.size(), 1);
  for (const auto& e : history::EnviosSinConfirmar())
    QVERIFY(info[0].contains(QString::fromStdString(history::AvisoEnvioSinConfirmar(e))));
  QVERIFY(info[0].contains("El envío de Anexo D del período 05/2024 iniciado el "));
  // And where to settle them.
  QVERIFY(info[0].endsWith(QString::fromUtf8("Envíos realizados → Envíos sin confirmar.")));
}

void EnviosSinConfirmarTest::questionsBeforeASend_data() {
  QTest::addColumn<QString>("situacion");
  QTest::addColumn<bool>("rectificativa");
  QTest::addColumn<int>("version");
  QTest::addColumn<QStringList>("preguntas");  // the start of each question asked
  QTest::newRow("first original") << "nada" << false << 0 << QStringList();
  QTest::newRow("second original")
      << "original" << false << 0 << QStringList({"Ya hay un envío original de Anexo D"});
  QTest::newRow("rectification without original")
      << "nada" << true << 1 << QStringList({"No hay un envío original de Anexo D"});
  QTest::newRow("rectification after the original") << "original" << true << 1 << QStringList();
  QTest::newRow("typed number already recorded")
      << "rectificativa 2" << true << 2 << QStringList({"La rectificativa 2 de Anexo D"});
  QTest::newRow("unconfirmed send of that annex and period")
      << "sin confirmar" << false
      << 0
      // The unconfirmed one is an original the service may hold: both are asked.
      << QStringList(
             {"El envío de Anexo D del período 05/2024", "Ya hay un envío original de Anexo D"});
}

void EnviosSinConfirmarTest::questionsBeforeASend() {
  QFETCH(QString, situacion);
  QFETCH(bool, rectificativa);
  QFETCH(int, version);
  QFETCH(QStringList, preguntas);
  THistoriaPrueba historia;
  history::TRegistroEnviosBD registro;
  if (situacion != "nada" && situacion != "sin confirmar") {
    api::TDatosEnvio o = Envio("/anexo_d", "original", 0);
    o.OperationId = "o";
    registro.RegistrarEnvio(o);
  }
  if (situacion == "rectificativa 2") {
    api::TDatosEnvio r = Envio("/anexo_d", "rectificativa", 2);
    r.OperationId = "r2";
    registro.RegistrarEnvio(r);
  }
  if (situacion == "sin confirmar") {
    api::TDatosEnvio e = Envio("/anexo_d", "original", 0);
    history::AnotarEnvioEnCurso(e, false);
  }
  // Another annex never counts.
  api::TDatosEnvio otro = Envio("/anexo_6", "original", 0);
  history::AnotarEnvioEnCurso(otro, false);

  for (bool si : {false, true}) {
    TDialogosPrueba dialogos;
    for (int i = 0; i < preguntas.size(); ++i) dialogos.respuestas.push_back(si);
    const bool enviar = PreguntarAntesDeEnviar(nullptr, kMayo, "/anexo_d", rectificativa, version);
    QCOMPARE(enviar, si || preguntas.isEmpty());
    const QStringList hechas = dialogos.Textos("pregunta");
    QCOMPARE(hechas.size(), si ? preguntas.size() : std::min<int>(1, preguntas.size()));
    for (int i = 0; i < hechas.size(); ++i) {
      QVERIFY2(hechas[i].startsWith(preguntas[i]), qPrintable(hechas[i]));
      QVERIFY(hechas[i].endsWith(QString::fromUtf8("¿Enviar de todos modos?")));
    }
  }
}

QTEST_MAIN(EnviosSinConfirmarTest)
#include "ui_EnviosSinConfirmarTest.moc"
