// ui_capturas OUTDIR: pictures of every window, complete, for anyone to look at. Runs the real
// windows against the demonstration server: the main window with an annex picked and a workbook
// imported, the status line under a filter, the log window after a send, the credential offer
// and the window's own file dialog with Qt's Spanish texts, three failure boxes (a file that is
// no workbook, a wrong password, a refused connection), the login dialog, the About box, the
// history view and the program's icon; the review of an import with its marks, its list and the
// question before sending a workbook with errors.
// scripts/screenshots.sh runs it under Xvfb.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/EndpointAPI.h"
#include "app/ui/uDialogos.h"
#include "app/ui/uEnviosSinConfirmar.h"
#include "app/ui/uFrmLogEnvio.h"
#include "history/uEnviosEnCurso.h"
#include "app/ui/uFrmLogin.h"
#include "app/ui/uFrmSobreVelmora.h"
#include "app/ui/uGrillaDatos.h"
#include "app/ui/uImagenes.h"
#include "app/ui/uMainAPIAnexos.h"
#include "app/ui/uRevisionHoja.h"
#include "app/ui/uModeloEnvios.h"
#include "export/PlantillaAnexo.h"
#include "history/uAPIAnexosEntidades.h"
#include "receipt/uConstanciaPDF.h"
#include "receipt/uDatosConstancia.h"
#include "settings/Settings.h"
#include "settings/TIniFile.h"
#include "settings/uCredenciales.h"
#include "ServidorDemo.h"
#include "support/ReviewWorkbooks.h"

using namespace velmora;
using namespace velmora::app;

namespace {

class TDialogosCaptura : public TDialogos {
 public:
  QString archivo;
  // The desktop's own box or dialog for the next error or open, to take its picture.
  bool errorReal = false;
  bool abrirReal = false;
  void Informacion(QWidget*, const QString& t, const QString& x) override {
    std::fprintf(stderr, "info: %s: %s\n", qPrintable(t), qPrintable(x));
  }
  void Error(QWidget* padre, const QString& t) override {
    std::fprintf(stderr, "error: %s\n", qPrintable(t));
    if (errorReal) {
      errorReal = false;
      TDialogos::Error(padre, t);
    }
  }
  bool Pregunta(QWidget*, const QString&, const QString&) override { return false; }
  // The sends of the pictures go out whatever the review found.
  bool PreguntaNoPorDefecto(QWidget*, const QString&, const QString&) override { return true; }
  // The summary before the send: the real box once, for its picture.
  bool resumenReal = false;
  bool ConfirmarEnvio(QWidget* padre, const TResumenEnvio& r) override {
    if (!resumenReal) return true;
    resumenReal = false;
    return TDialogos::ConfirmarEnvio(padre, r);
  }
  QString AbrirArchivo(QWidget* padre, const QString& inicial, const QString& filtro) override {
    if (abrirReal) {
      abrirReal = false;
      return TDialogos::AbrirArchivo(padre, inicial, filtro);
    }
    return archivo;
  }
};

bool Guardar(QWidget* w, const QString& carpeta, const char* nombre) {
  QApplication::processEvents();
  QTest::qWait(150);
  const QString ruta = QDir(carpeta).filePath(QString::fromLatin1(nombre));
  const bool ok = w->grab().save(ruta);
  std::printf("%s %s\n", ok ? "escrita" : "FALLO", qPrintable(ruta));
  return ok;
}

// Takes the picture of the next modal window of type W once it is up, then closes it. Polled
// by a timer rather than waited for: the box may open inside any event loop, a nested one too.
template <typename W>
void CapturarModal(const QString& carpeta, const char* nombre, int* fallos,
                   std::function<void(W*)> cerrar) {
  auto* reloj = new QTimer(qApp);
  auto intentos = std::make_shared<int>(0);
  QObject::connect(reloj, &QTimer::timeout, [=] {
    auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
    if (!w) {
      if (++*intentos > 400) {  // 20 s
        ++*fallos;
        reloj->deleteLater();
        reloj->stop();
      }
      return;
    }
    reloj->stop();
    reloj->deleteLater();
    *fallos += !Guardar(w, carpeta, nombre);
    cerrar(w);
  });
  reloj->start(50);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // As the program starts: Qt's own texts in Spanish, the product mark as the icon.
  if (!CargarTraduccionesQt(app)) std::fprintf(stderr, "sin las traducciones de Qt\n");
  QApplication::setWindowIcon(IconoAplicacion());
  if (argc < 2) {
    std::fprintf(stderr, "uso: %s CARPETA_SALIDA\n", argv[0]);
    return 2;
  }
  const QString salida = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(salida);
  QTemporaryDir tmp;
  testing::TServidorDemo servidor(tmp.path().toStdString());
  const std::string ini = QDir(tmp.path()).filePath("velmora-anexos.ini").toStdString();
  {
    settings::TIniFile s(ini);
    s.WriteString("APIAnexos", "URL", servidor.Url());
    s.WriteString("APIAnexos", "CAFile", servidor.CAFile());
    // No DataBase: the first start makes the default one beside the settings file.
    s.UpdateFile();
  }
  const std::string exe = "velmora-anexos-capturas";
  settings::GuardarCredenciales(ini, exe, "demo@velmora.com.ar", testing::TServidorDemo::kClave);

  TDialogosCaptura dialogos;
  InstalarDialogos(&dialogos);
  dialogos.archivo = QString::fromUtf8(VELMORA_FIXTURES) + "/xls/anexo_6-libreoffice.xls";

  TFrmAPIAnexosMain::TArranque arranque;
  arranque.nombreEjecutable = exe;
  TFrmAPIAnexosMain w(ini, arranque);
  w.show();
  auto* anexo = w.findChild<QToolButton*>("ebtnAnexo6");
  if (!QTest::qWaitFor([&] { return anexo->isEnabled(); }, 20000)) {
    std::fprintf(stderr, "no se pudo iniciar la sesión con el servidor de demostración\n");
    return 1;
  }
  if (!QTest::qWaitFor([&] { return !w.PreparandoBaseDeDatos(); }, 60000)) {
    std::fprintf(stderr, "la base de datos no terminó de abrirse\n");
    return 1;
  }
  int fallos = 0;
  anexo->click();
  QSignalSpy importado(&w, &TFrmAPIAnexosMain::importacionTerminada);
  w.findChild<QAction*>("actBuscarArchivo")->trigger();
  if (!importado.wait(30000)) return 1;
  fallos += !Guardar(&w, salida, "ventana-principal.png");

  // A filter on the first column: the status line says how many rows show and that all go.
  auto* grilla = w.findChild<TNxGrilla*>("nxtgrdContenidoExcel");
  grilla->Cabecera()->FijarTextoEntrada(0, grilla->model()->index(0, 0).data().toString());
  grilla->FiltrarGrilla();
  fallos += !Guardar(&w, salida, "filtro-linea-estado.png");
  grilla->Cabecera()->FijarTextoEntrada(0, QString());
  grilla->FiltrarGrilla();

  // The desktop's own boxes, as the program shows them.
  CapturarModal<QMessageBox>(salida, "pregunta-credenciales.png", &fallos,
                             [](QMessageBox* m) { m->button(QMessageBox::No)->click(); });
  dialogos.TDialogos::Pregunta(
      &w, QStringLiteral("Confirmar"),
      QString::fromUtf8("La conexión ha sido exitosa. \n¿Desea crear un archivo de "
                        "configuración con sus credenciales para realizar un login automático?"));
  // The window's own open dialog, as its browse button opens it (cancelled: the workbook the
  // field names is read again).
  CapturarModal<QFileDialog>(salida, "dialogo-abrir.png", &fallos,
                             [](QFileDialog* d) { d->reject(); });
  dialogos.abrirReal = true;
  w.findChild<QAction*>("actBuscarArchivo")->trigger();
  if (!importado.wait(30000)) ++fallos;

  // Three failures as the user reads them: a file that is no workbook, a wrong password, a
  // service that refuses the connection.
  const auto cerrarCaja = [](QMessageBox* m) { m->accept(); };
  {
    const QString texto = QDir(tmp.path()).filePath("informe.xls");
    QFile f(texto);
    if (f.open(QIODevice::WriteOnly)) f.write("Informe mensual, no es un libro de Excel\n");
    f.close();
    dialogos.archivo = texto;
    dialogos.errorReal = true;
    CapturarModal<QMessageBox>(salida, "fallo-libro.png", &fallos, cerrarCaja);
    w.findChild<QAction*>("actBuscarArchivo")->trigger();
    if (!importado.wait(30000)) ++fallos;
    dialogos.archivo = QString::fromUtf8(VELMORA_FIXTURES) + "/xls/anexo_6-libreoffice.xls";
  }
  const auto fallaLogin = [&](const api::TAPIEndpoint& endpoint, const char* clave,
                              const char* captura) {
    TFrmLogin login(endpoint, &w);
    login.show();
    login.findChild<QLineEdit*>("edtUsuario")->setText("demo@velmora.com.ar");
    login.findChild<QLineEdit*>("edtClave")->setText(QString::fromUtf8(clave));
    QSignalSpy terminado(&login, &TFrmLogin::conexionTerminada);
    dialogos.errorReal = true;
    CapturarModal<QMessageBox>(salida, captura, &fallos, cerrarCaja);
    login.findChild<QPushButton*>("btnAceptar")->click();
    if (!terminado.wait(30000)) ++fallos;
  };
  fallaLogin(app::LeerEndpointAPI(settings::TIniFile(ini)), "equivocada", "fallo-clave.png");
  {
    int cerrado;
    {
      testing::TServidorDemo ido(QDir(tmp.path()).filePath("ido").toStdString());
      cerrado = std::stoi(ido.Url().substr(ido.Url().rfind(':') + 1));
    }
    fallaLogin(api::TAPIEndpoint{"https://localhost:" + std::to_string(cerrado), servidor.CAFile()},
               "demo", "fallo-conexion.png");
  }
  {
    const QString ruta = QDir(salida).filePath("icono.png");
    const bool ok = IconoAplicacion().pixmap(128, 128).save(ruta);
    std::printf("%s %s\n", ok ? "escrita" : "FALLO", qPrintable(ruta));
    fallos += !ok;
  }

  // The window as a 1366x768 laptop shows it (its free area under a 28-pixel panel).
  {
    const QSize antes = w.size();
    w.resize(GeometriaInicial(QSize(1030, 789), QRect(0, 28, 1366, 740)).size());
    fallos += !Guardar(&w, salida, "ventana-1366x768.png");
    w.resize(antes);
  }
  // The list of unconfirmed sends, with one entry made for the picture and then removed.
  {
    api::TDatosEnvio e;
    e.Periodo = EncodeDate(2024, 11, 1);
    e.Tipo = "original";
    e.URLMethod = "/anexo_6";
    e.ArchivoBytes = "libro";
    e.Auditoria.ArchivoNombre = "anexo_6-libreoffice.xls";
    e.Auditoria.Filas = 12;
    history::AnotarEnvioEnCurso(e, false);
    {
      TFrmEnviosSinConfirmar lista(&w);
      lista.show();
      fallos += !Guardar(&lista, salida, "envios-sin-confirmar.png");
    }
    history::DescartarEnvioEnCurso(e.Iniciado);
  }
  // The summary before the send (this workbook's review found errors: Cancelar is the default).
  dialogos.resumenReal = true;
  CapturarModal<QMessageBox>(salida, "resumen-envio.png", &fallos, [](QMessageBox* m) {
    m->findChild<QPushButton*>("btnResumenEnviar")->click();
  });

  // The log window after a send: caught once its exchange has ended, then closed. A polling timer
  // rather than a wait inside a timer: the log window's own event loop runs nested under whatever
  // was running when the send started, so a wait there would never get back to its turn.
  bool logCapturado = false;
  QTimer sondeoLog;
  sondeoLog.setInterval(50);
  QObject::connect(&sondeoLog, &QTimer::timeout, [&] {
    auto* log = qobject_cast<TFrmLogEnvio*>(QApplication::activeModalWidget());
    if (!log || !log->Terminado()) return;
    sondeoLog.stop();
    logCapturado = true;
    fallos += !Guardar(log, salida, "log-envio.png");
    log->close();
  });
  sondeoLog.start();
  w.findChild<QPushButton*>("btnEnviar")->click();
  // The send reads the history aside first: its summary and log window come a moment later.
  if (!QTest::qWaitFor([&] { return !w.EnvioEnCurso(); }, 60000)) ++fallos;
  sondeoLog.stop();
  if (!logCapturado) ++fallos;

  {
    TFrmLogin login(LeerEndpointAPI(settings::TIniFile(ini)), &w);
    login.show();
    login.findChild<QLineEdit*>("edtUsuario")->setText("demo@velmora.com.ar");
    login.findChild<QLineEdit*>("edtClave")->setText("demo");
    fallos += !Guardar(&login, salida, "login.png");
  }
  {
    TFrmSobreVelmora sobre(&w);
    sobre.show();
    fallos += !Guardar(&sobre, salida, "sobre-velmora.png");
  }
  w.findChild<QToolButton*>("ebtnVerEnvios")->click();
  w.findChild<QPushButton*>("btnFiltrar")->click();
  fallos += !Guardar(&w, salida, "historial.png");
  w.findChild<QPushButton*>("btnExportar")->setFocus();
  fallos += !Guardar(&w, salida, "historial-exportar.png");

  // The review: a workbook whose CUIT header reads "CUlT" (a lower-case L), its header marked and
  // the finding listed; then one with a bad CUIT and an empty amount, its cells marked; and the
  // question "Enviar Anexo" asks with errors.
  {
    const QString cult = QDir(tmp.path()).filePath("anexo_6-cult.xls");
    testing::Anexo6Workbook("CUlT").Save(cult.toStdString());
    anexo->click();
    dialogos.archivo = cult;
    importado.clear();
    w.findChild<QAction*>("actBuscarArchivo")->trigger();
    if (!importado.wait(30000)) return 1;
    fallos += !Guardar(&w, salida, "revision-encabezado.png");

    auto celdas = testing::Anexo6Workbook();
    celdas.Number(2, 2, 20123456780);  // line 3: the check digit does not match
    celdas.Text(3, 9, " ");            // line 4: CAPITAL_SUSCRIPTO empty, sent as 0
    const QString malas = QDir(tmp.path()).filePath("anexo_6-celdas.xls");
    celdas.Save(malas.toStdString());
    dialogos.archivo = malas;
    importado.clear();
    w.findChild<QAction*>("actBuscarArchivo")->trigger();
    if (!importado.wait(30000)) return 1;
    fallos += !Guardar(&w, salida, "revision-celdas.png");

    const TRevisionHoja* revision = w.findChild<TRevisionHoja*>();
    if (!revision || !revision->Marcas()) return 1;
    CapturarModal<QMessageBox>(salida, "pregunta-enviar-con-errores.png", &fallos,
                               [](QMessageBox* m) { m->button(QMessageBox::No)->click(); });
    dialogos.TDialogos::PreguntaNoPorDefecto(&w, QString::fromUtf8("Revisión del libro"),
                                             TextoPreguntaEnviarConErrores(*revision->Marcas()));
  }
  // The template of Anexo 6 as written, opened in the grid: its header line and nothing else.
  {
    const QString plantilla = QDir(tmp.path()).filePath("plantilla_anexo_6.xlsx");
    exportacion::EscribirPlantilla(*annex::FindAnnexByPath("anexo_6"), plantilla.toStdString());
    anexo->click();
    dialogos.archivo = plantilla;
    importado.clear();
    w.findChild<QAction*>("actBuscarArchivo")->trigger();
    if (!importado.wait(30000)) return 1;
    fallos += !Guardar(&w, salida, "plantilla-importada.png");
  }
  // The receipt of the send just listed, as its context menu writes it; the script renders the
  // PDF to a picture.
  {
    auto* grilla = w.findChild<TNxGrilla*>("nxtgrdEnviosRealizados");
    const int id = grilla->model()->index(0, TModeloEnvios::colEnvioID).data().toInt();
    try {
      receipt::GuardarConstanciaPDF(receipt::ArmarDatosConstancia(id, AhoraLocal()),
                                    QDir(salida).filePath("constancia-envio.pdf").toStdString());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "constancia-envio.pdf: %s\n", e.what());
      ++fallos;
    }
  }
  InstalarDialogos(nullptr);
  return fallos == 0 ? 0 : 1;
}
