// The window itself: its making and ending, the side bar's sign-in, annex buttons and About box,
// and what the other units of the window share (the service's address, the dates of the fields).
#include "app/ui/uMainAPIAnexos.h"
#include "app/ui/uPanelCopia.h"
#include "app/ui/uPanelPendientes.h"

#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>

#include "app/EndpointAPI.h"
#include "app/ui/uFrmLogEnvio.h"
#include "app/ui/uFrmLogin.h"
#include "app/ui/uFrmSobreVelmora.h"
#include "app/ui/uAccesoHistorial.h"
#include "app/ui/uImagenes.h"
#include "app/ui/uMainAPIAnexosComun.h"
#include "settings/Settings.h"
#include "settings/TIniFile.h"
#include "settings/uCredenciales.h"
#include "settings/uCredencialesGuardadas.h"

namespace velmora::app {

using namespace ventana;

QRect GeometriaInicial(QSize deseado, const QRect& disponible) {
  // The title bar and borders the desktop adds, not known before the window is shown.
  const QSize marco(8, 38);
  const QSize tamano = deseado.boundedTo(disponible.size() - marco);
  const QSize conMarco = tamano + marco;
  QPoint esquina = disponible.center() - QPoint(conMarco.width() / 2, conMarco.height() / 2);
  esquina.setX(std::clamp(esquina.x(), disponible.left(),
                          std::max(disponible.left(), disponible.right() + 1 - conMarco.width())));
  esquina.setY(std::clamp(esquina.y(), disponible.top(),
                          std::max(disponible.top(), disponible.bottom() + 1 - conMarco.height())));
  return QRect(esquina, tamano);
}

TFrmAPIAnexosMain::TFrmAPIAnexosMain(const std::string& settingsPath, QWidget* parent)
    : TFrmAPIAnexosMain(settingsPath, TArranque{}, parent) {}

TFrmAPIAnexosMain::TFrmAPIAnexosMain(const std::string& settingsPath, const TArranque& arranque,
                                     QWidget* parent)
    : QMainWindow(parent),
      FSettingsPath(settingsPath),
      FArranque(arranque),
      FHistorial(std::make_unique<TAccesoHistorial>(settingsPath)) {
  // libcurl's process-wide set-up, before any request thread starts.
  api::InicializarHttp();
  if (FArranque.hoy.isNull()) FArranque.hoy = QDate::currentDate();
  if (FArranque.nombreEjecutable.empty())
    FArranque.nombreEjecutable =
        settings::NombreEjecutable(QCoreApplication::applicationFilePath().toStdString());
  setObjectName(QStringLiteral("FrmAPIAnexosMain"));
  setWindowTitle(QString::fromUtf8("Velmora - API Anexos - Cliente Genérico"));
  setWindowIcon(IconoAplicacion());
  CrearControles();
  resize(1030, 789);
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect g = GeometriaInicial(size(), s->availableGeometry());
    resize(g.size());
    move(g.topLeft());
  }
  FormCreate();
  // The end of the desktop session asks the application to quit; during a send that waits.
  qApp->installEventFilter(this);
}

TFrmAPIAnexosMain::~TFrmAPIAnexosMain() {
  // A refresh of pending statuses writes through FHistorial: it stops and ends before that goes.
  delete pnlPendientes;
  pnlPendientes = nullptr;
  // A backup or restore under way is cancelled, and ends, before the window goes.
  if (pnlCopia) pnlCopia->Detener();
  FCancelarLoginAuto.Cancelar();
  FLoginAuto.Esperar();
  FImportacion.Esperar();
  FSituacionEnvio.Esperar();
}

api::TAPIEndpoint TFrmAPIAnexosMain::Endpoint() const {
  return LeerEndpointAPI(settings::TIniFile(FSettingsPath));
}

TDateTime TFrmAPIAnexosMain::FechaDe(const QDateEdit* edit) const {
  const QDate d = edit->date();
  return EncodeDate(d.year(), d.month(), d.day());
}

// ---------------------------------------------------------------------------------------------
// Side bar

void TFrmAPIAnexosMain::HabilitarAnexos() {
  for (QToolButton* b : FBotonesAnexo) b->setEnabled(true);
}

void TFrmAPIAnexosMain::AnexoClick(const annex::AnnexEntry& entry, QToolButton* boton) {
  FURLPath = entry.path;
  lblTitulo->setText(QStringLiteral("API Anexos - ") + boton->text());
  ConfigurarColumnasAnexo(entry);
  ProponerVersion();
}

void TFrmAPIAnexosMain::ebtnLoginClick() {
  Proteger([this] {
    TFrmLogin dlg(Endpoint(), this);
    if (dlg.exec() != QDialog::Accepted) return;
    FToken = dlg.Token().toStdString();
    if (FToken.empty()) return;
    FUsuarioServicio = dlg.Usuario().toStdString();
    HabilitarAnexos();
    lblSesion->setText(QString::fromUtf8("Sesión iniciada"));
    if (Dialogos().Pregunta(
            this, QStringLiteral("Confirmar"),
            QString::fromUtf8("La conexión ha sido exitosa. \n¿Desea crear un archivo de "
                              "configuración con sus credenciales para realizar un login "
                              "automático?")))
      GuardarCredenciales(dlg.Usuario(), dlg.Clave());
  });
}

void TFrmAPIAnexosMain::GuardarCredenciales(const QString& usuario, const QString& clave) {
  settings::TCredenciales cred{usuario.toStdString(), clave.toStdString()};
  const std::string url = URLDelLlavero(settings::TIniFile(FSettingsPath));
  QString motivo;
  try {
    // The desktop may ask the user to unlock the keyring meanwhile.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    settings::GuardarCredencialesEnLlavero(FSettingsPath, url, cred,
                                           settings::TModoLlavero::PuedePreguntar);
    QApplication::restoreOverrideCursor();
    return;
  } catch (const settings::ELlaveroNoDisponible& e) {
    QApplication::restoreOverrideCursor();
    motivo = QString::fromUtf8(e.what());
  } catch (...) {
    QApplication::restoreOverrideCursor();
    throw;
  }
  // No keyring: the file only hides the password, so keeping it for this session is the default.
  if (Dialogos().PreguntaNoPorDefecto(
          this, QStringLiteral("Confirmar"),
          motivo + QStringLiteral(".\n") + QString::fromUtf8(settings::kAvisoClaveEnArchivo) +
              QString::fromUtf8("\n¿Desea guardarla igualmente en el archivo? Con «No» la clave "
                                "se usa solo durante esta sesión.")))
    settings::GuardarCredencialesEnArchivo(FSettingsPath, FArranque.nombreEjecutable, url, cred);
}

void TFrmAPIAnexosMain::OlvidarCuentaGuardada() {
  Proteger([this] {
    const settings::TIniFile ini(FSettingsPath);
    if (!settings::HayCredencialesGuardadas(ini)) {
      Dialogos().Informacion(this, QString::fromUtf8("Información"),
                             QString::fromUtf8("No hay una cuenta guardada."));
      return;
    }
    if (!Dialogos().PreguntaNoPorDefecto(
            this, QStringLiteral("Confirmar"),
            QString::fromUtf8("¿Olvidar la cuenta guardada? Al abrir el programa ya no se "
                              "iniciará la sesión solo; la sesión de ahora sigue abierta.")))
      return;
    settings::OlvidarCredenciales(FSettingsPath, URLDelLlavero(ini),
                                  settings::TModoLlavero::PuedePreguntar);
  });
}

void TFrmAPIAnexosMain::ebtnSobreVelmoraClick() {
  TFrmSobreVelmora dlg(this);
  dlg.exec();
}

bool TFrmAPIAnexosMain::eventFilter(QObject* obj, QEvent* e) {
  if (e->type() == QEvent::Quit && obj == QCoreApplication::instance() && FLogEnvio &&
      !FLogEnvio->Terminado()) {
    close();  // refused, and done when the send has ended
    return true;
  }
  // The file field's keys for its browse button, as a combo box opens its list.
  if (obj == edtArchivoExcel && e->type() == QEvent::KeyPress) {
    const auto* k = static_cast<QKeyEvent*>(e);
    const auto mods = k->modifiers() & ~Qt::KeypadModifier;
    if ((k->key() == Qt::Key_F4 && mods == Qt::NoModifier) ||
        (k->key() == Qt::Key_Down && mods == Qt::AltModifier)) {
      BuscarArchivoExcel();
      return true;
    }
  }
  if (obj == edtPeriodo && e->type() == QEvent::FocusOut &&
      static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason)
    edtPeriodoExit();
  return QMainWindow::eventFilter(obj, e);
}

}  // namespace velmora::app
