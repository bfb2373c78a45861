/*
 * The two buttons each gather what their work needs on the window's thread: the database settings,
 * a file picked in a dialog and, for a restore, a confirmation. They then emit `iniciado` and hand
 * a job to `Ejecutar`, which disables both buttons, shows a window-modal progress box and starts
 * the job through `trabajo_` with a progress callback and a cancel flag. The job writes its
 * outcome into a shared `TResultadoCopia`. Its end callback turns that, or the thrown error, into
 * a message for `Terminar`, which removes the box, enables the buttons, emits `terminado` and
 * shows the message. `enCurso_` keeps a second run from starting while one is under way.
 */
#include "app/ui/uPanelCopia.h"

#include <QHBoxLayout>
#include <QProgressDialog>
#include <QPushButton>

#include "app/ui/uDialogos.h"
#include "core/DateTime.h"
#include "history/uCopiaHistorial.h"

namespace velmora::app {

namespace {

QString Utf8(const std::string& s) { return QString::fromStdString(s); }

const QString kFiltroCopias = QString::fromUtf8("Copias de seguridad (*.fbk)");

// Recovers the text of a captured exception by rethrowing it: a std::exception gives its what(),
// anything else a fixed phrase, so every failure ends as a readable message.
std::string TextoDe(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "error desconocido";
  }
}

}  // namespace

TPanelCopia::TPanelCopia(TOrigen origen, QWidget* parent)
    : QWidget(parent), origen_(std::move(origen)) {
  setObjectName(QStringLiteral("pnlCopia"));
  auto* fila = new QHBoxLayout(this);
  fila->setContentsMargins(0, 0, 0, 0);
  btnCopiaSeguridad = new QPushButton(QString::fromUtf8("Copia de seguridad…"), this);
  btnCopiaSeguridad->setObjectName(QStringLiteral("btnCopiaSeguridad"));
  btnCopiaSeguridad->setToolTip(
      QString::fromUtf8("Guarda una copia del historial de envíos hecha por Firebird"));
  btnRestaurar = new QPushButton(QString::fromUtf8("Restaurar…"), this);
  btnRestaurar->setObjectName(QStringLiteral("btnRestaurar"));
  btnRestaurar->setToolTip(
      QString::fromUtf8("Reemplaza el historial de envíos por una copia de seguridad"));
  fila->addWidget(btnCopiaSeguridad);
  fila->addWidget(btnRestaurar);
  connect(btnCopiaSeguridad, &QPushButton::clicked, this, &TPanelCopia::btnCopiaSeguridadClick);
  connect(btnRestaurar, &QPushButton::clicked, this, &TPanelCopia::btnRestaurarClick);
}

// The work's callbacks capture `this`, so the panel cancels the work and waits for it before its
// members go away.
TPanelCopia::~TPanelCopia() { Detener(); }

void TPanelCopia::Detener() {
  // `cancelado_` stays null until the first run, hence the check; setting it only asks the job to
  // stop, which the job sees through the predicate it was given.
  if (cancelado_) cancelado_->store(true);
  trabajo_.Esperar();
}

void TPanelCopia::btnCopiaSeguridadClick() {
  if (enCurso_) return;
  // Read at each click, so the database the owner reports now is the one copied, not the one known
  // when the panel was built.
  const settings::TConfiguracionBD c = origen_.Configuracion();
  const QString archivo =
      Dialogos().GuardarArchivo(this, Utf8(history::NombreCopiaPropuesto(AhoraLocal())),
                                kFiltroCopias, QStringLiteral("fbk"));
  // An empty name means the dialog was dismissed: nothing starts and no signal goes out.
  if (archivo.isEmpty()) return;
  emit iniciado();
  // Shared because both the worker's job and the end callback hold it; the job fills it and the
  // callback reads it once the job is over.
  auto resultado = std::make_shared<history::TResultadoCopia>();
  Ejecutar(
      QString::fromUtf8("Copia de seguridad del historial"),
      [c, destino = archivo.toStdString(), resultado](const auto& progreso, const auto& cancelado) {
        *resultado = history::CopiarHistorial(c, destino, {progreso, cancelado});
      },
      [this, resultado](std::exception_ptr error) {
        // On an error `resultado` is not read, since the job may not have filled it.
        if (error)
          Terminar(false, Utf8(TextoDe(error)));
        else
          Terminar(true, QString::fromUtf8("Se guardó la copia de seguridad del historial (") +
                             QString::number(resultado->Envios) +
                             QString::fromUtf8(" envíos) en ") + Utf8(resultado->Archivo));
      });
}

void TPanelCopia::btnRestaurarClick() {
  if (enCurso_) return;
  const settings::TConfiguracionBD c = origen_.Configuracion();
  // A remote database is refused before any dialog opens, and the message names the server.
  if (settings::EsBaseDatosRemota(c.DataBase)) {
    Dialogos().Error(this, QString::fromUtf8("El historial está en el servidor ") +
                               Utf8(c.DataBase) +
                               QString::fromUtf8(": se restaura en el servidor, no desde aquí."));
    return;
  }
  const QString archivo = Dialogos().AbrirArchivo(this, QString(), kFiltroCopias);
  if (archivo.isEmpty()) return;
  // No is the default answer, so pressing Enter alone does not replace the history.
  if (!Dialogos().PreguntaNoPorDefecto(
          this, QString::fromUtf8("Restaurar historial"),
          QString::fromUtf8("Se reemplazará el historial de envíos\n") + Utf8(c.DataBase) +
              QString::fromUtf8("\npor la copia de seguridad\n") + archivo +
              QString::fromUtf8(".\n\nLos envíos registrados después de esa copia dejarán de "
                                "figurar en el historial. ¿Desea continuar?")))
    return;
  // `iniciado` goes out before `Soltar`, so the owner stops using the history before it lets go of
  // it; `Soltar` and `Reabrir` are each called only when set.
  emit iniciado();
  if (origen_.Soltar) origen_.Soltar();
  auto resultado = std::make_shared<history::TResultadoCopia>();
  Ejecutar(
      QString::fromUtf8("Restaurar historial"),
      [c, copia = archivo.toStdString(), resultado](const auto& progreso, const auto& cancelado) {
        *resultado = history::RestaurarHistorial(c, copia, c.DataBase, true, {progreso, cancelado});
      },
      [this, resultado](std::exception_ptr error) {
        // Reopened whatever the end: a refused or failed restore left the history as it was.
        if (origen_.Reabrir) origen_.Reabrir();
        if (error)
          Terminar(false, Utf8(TextoDe(error)));
        else
          Terminar(true, QString::fromUtf8("Se restauró el historial (") +
                             QString::number(resultado->Envios) +
                             QString::fromUtf8(" envíos) en ") + Utf8(resultado->Archivo));
      });
}

void TPanelCopia::Ejecutar(const QString& titulo,
                           std::function<void(const std::function<void(const std::string&)>&,
                                              const std::function<bool()>&)>
                               trabajo,
                           std::function<void(std::exception_ptr)> fin) {
  enCurso_ = true;
  btnCopiaSeguridad->setEnabled(false);
  btnRestaurar->setEnabled(false);
  // A fresh flag for each run; the previous run's lambdas keep their own, so a late Cancelar of an
  // old box cannot stop a new run.
  cancelado_ = std::make_shared<std::atomic<bool>>(false);
  progreso_ =
      new QProgressDialog(QString::fromUtf8("Preparando…"), QStringLiteral("Cancelar"), 0, 0, this);
  progreso_->setObjectName(QStringLiteral("dlgProgresoCopia"));
  progreso_->setWindowTitle(titulo);
  progreso_->setWindowModality(Qt::WindowModal);
  // With auto close, auto reset and the minimum duration turned off, the box appears at once and
  // stays until `Terminar` hides it.
  progreso_->setAutoClose(false);
  progreso_->setAutoReset(false);
  progreso_->setMinimumDuration(0);
  auto cancelado = cancelado_;
  connect(progreso_, &QProgressDialog::canceled, this, [this, cancelado] {
    cancelado->store(true);
    if (progreso_) {
      progreso_->setLabelText(QString::fromUtf8("Cancelando…"));
      // Shown again: cancelling takes a moment, and the box says so until the work stops.
      progreso_->show();
    }
  });
  progreso_->show();
  // Called on the worker thread, this only posts the line to the panel's thread through
  // `EnHiloDe`. There the box is checked again because it may already be gone, and once a cancel
  // is asked "Cancelando…" is kept instead of the line.
  const auto progreso = [this](const std::string& linea) {
    EnHiloDe(this, [this, texto = Utf8(linea)] {
      if (progreso_ && !cancelado_->load()) progreso_->setLabelText(texto);
    });
  };
  trabajo_.Iniciar(
      this,
      [trabajo, progreso, cancelado] {
        // The job receives the poster and a predicate that reads this run's own flag.
        trabajo(progreso, [cancelado] { return cancelado->load(); });
      },
      std::move(fin));
}

void TPanelCopia::Terminar(bool ok, const QString& mensaje) {
  if (progreso_) {
    progreso_->hide();
    // `progreso_` is cleared, so a progress post or the cancel slot that arrives later finds no
    // box.
    progreso_->deleteLater();
    progreso_ = nullptr;
  }
  enCurso_ = false;
  btnCopiaSeguridad->setEnabled(true);
  btnRestaurar->setEnabled(true);
  // `terminado` is emitted before the modal message box, so the owner learns of the end while the
  // message is still on screen.
  emit terminado(ok, mensaje);
  if (ok)
    Dialogos().Informacion(this, QString::fromUtf8("Información"), mensaje);
  else
    Dialogos().Error(this, mensaje);
}

}  // namespace velmora::app
