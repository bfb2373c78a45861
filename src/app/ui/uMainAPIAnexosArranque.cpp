// The start-up of the main window: the history database opened aside, the automatic sign-in
// with the stored credentials, and the default period.
#include "app/ui/uEnviosSinConfirmar.h"
#include "app/ui/uMainAPIAnexos.h"

#include <QDate>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <memory>

#include "app/ui/uAccesoHistorial.h"
#include "app/ui/uMainAPIAnexosComun.h"
#include "app/ui/uSesionGuardada.h"
#include "settings/TIniFile.h"
#include "app/EndpointAPI.h"
#include "settings/uCredenciales.h"
#include "settings/uCredencialesGuardadas.h"

namespace velmora::app {

using namespace ventana;

// Start-up

void TFrmAPIAnexosMain::FormCreate() {
  // Each step runs on its own: a failing one is reported and the next ones still run, so the
  // window always opens with its period set and, when possible, signed in. The database is
  // opened aside: a server that does not answer would otherwise keep the window from showing
  // until Firebird gives up.
  PrepararBaseDeDatos();
  // Said once at start: whoever else reads the file reads the secret in it.
  if (const std::string aviso = settings::AvisoConfiguracionLegible(FSettingsPath); !aviso.empty())
    Dialogos().Informacion(this, QStringLiteral("Aviso"), Utf8(aviso));
  Proteger([this] {
    if (QFileInfo::exists(QString::fromStdString(FSettingsPath))) LoginAutomatico();
  });
  const QDate anterior = FArranque.hoy.addMonths(-1);
  const QDate periodo(anterior.year(), anterior.month(), 1);
  edtPeriodo->setDate(periodo);
  edtFechaInicio->setDate(periodo);
  edtFechaFin->setDate(periodo);
}

void TFrmAPIAnexosMain::PrepararBaseDeDatos() {
  FEnPreparacionBD = true;
  lblBaseDatos->setText(QStringLiteral("Abriendo la base de datos..."));
  FHistorial->ConfigurarConexionBDEnFondo(
      this, [this](std::exception_ptr error, std::string creada) {
        FEnPreparacionBD = false;
        // Said before any box: a box waits for the user, the end of start-up must not.
        emit baseDeDatosPreparada(!error);
        if (error) {
          lblBaseDatos->setText(QStringLiteral("Sin base de datos de historial"));
          lblBaseDatos->setToolTip(TextoDeError(error));
          Dialogos().Error(this, TextoDeError(error));
        } else {
          lblBaseDatos->clear();
          // Sends whose fate is unknown are said before anything is sent again.
          AvisarEnviosSinConfirmar(this);
          ActualizarBotonSinConfirmar();
          AvisarCopias();
          IniciarCopiaSemanal();
          // The very first run made the history: the user learns where it lives.
          if (!creada.empty())
            Dialogos().Informacion(
                this, QString::fromUtf8("Información"),
                QString::fromUtf8("Se creó la base de datos del historial de envíos en ") +
                    Utf8(creada));
        }
      });
}

void TFrmAPIAnexosMain::LoginAutomatico() {
  FEnLoginAuto = true;
  // Only a stored account makes a sign-in worth announcing; without one nothing is asked.
  const bool conCuenta = settings::HayCredencialesGuardadas(settings::TIniFile(FSettingsPath));
  if (conCuenta) lblSesion->setText(QStringLiteral("Conectando..."));
  auto token = std::make_shared<std::string>();
  auto detalle = std::make_shared<TSesionGuardada>();
  const std::string settingsPath = FSettingsPath;
  const std::string exe = FArranque.nombreEjecutable;
  api::TCancelacion* cancelacion = &FCancelarLoginAuto;
  FLoginAuto.Iniciar(
      this,
      [token, detalle, settingsPath, exe, cancelacion] {
        *token = IniciarSesionGuardada(settingsPath, exe, cancelacion, detalle.get());
      },
      [this, token, detalle, conCuenta](std::exception_ptr error) {
        FEnLoginAuto = false;
        if (error) {
          if (!FCancelarLoginAuto.Cancelado()) {
            lblSesion->setText(QString::fromUtf8("No se pudo iniciar la sesión automática: ") +
                               TextoDeError(error));
            Dialogos().Error(this, TextoDeError(error));
          }
        } else if (!token->empty() && FToken.empty()) {
          // A manual sign-in made meanwhile keeps its own token.
          FToken = *token;
          FUsuarioServicio = detalle->Usuario;
          HabilitarAnexos();
          lblSesion->setText(QString::fromUtf8("Sesión iniciada"));
          if (detalle->PuedePasarseAlLlavero) OfrecerPasarAlLlavero();
        } else if (token->empty() && !detalle->Problema.empty() && FToken.empty()) {
          lblSesion->setText(QString::fromUtf8("No se pudo iniciar la sesión automática: ") +
                             Utf8(detalle->Problema));
        } else if (token->empty() && conCuenta && FToken.empty()) {
          lblSesion->setText(QString::fromUtf8(
              "No se pudo iniciar la sesión automática: el servicio rechazó la cuenta guardada"));
        }
        emit loginAutomaticoTerminado();
      });
}

void TFrmAPIAnexosMain::OfrecerPasarAlLlavero() {
  Proteger([this] {
    settings::TIniFile ini(FSettingsPath);
    // Asked once, whatever the answer.
    ini.WriteString(settings::kSeccionAPI, settings::kClaveOfertaLlavero, "1");
    ini.UpdateFile();
    const auto cred = settings::LeerCredenciales(ini, FArranque.nombreEjecutable);
    if (!cred) return;
    if (!Dialogos().Pregunta(
            this, QStringLiteral("Confirmar"),
            QString::fromUtf8("La clave del inicio automático está guardada en el archivo de "
                              "configuración, donde solo queda oculta, no protegida.\n¿Desea "
                              "pasarla al llavero del escritorio y quitarla del archivo?")))
      return;
    settings::GuardarCredencialesEnLlavero(FSettingsPath, URLDelLlavero(ini), *cred,
                                           settings::TModoLlavero::PuedePreguntar);
  });
}

}  // namespace velmora::app
