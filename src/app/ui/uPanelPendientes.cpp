/*
 * A click keeps only the listed sends that `FiltrarNoFinales` returns. It builds a
 * `TActualizadorPendientes` from the owner's endpoint, token and log, and starts one job through
 * `trabajo_` that runs `ActualizarPendientes` over those sends. Each answered query posts an
 * "hechos de total..." line and the `avance` signal to the panel's thread. The job ends by writing
 * a summary into a shared QString, which the end callback, or the text of a thrown error, hands to
 * `Fin`. The job and the Detener button share `actualizador_`; `enCurso_` marks a run and gates
 * both buttons and late progress posts.
 */
#include "app/ui/uPanelPendientes.h"

#include <QHBoxLayout>
#include <QLabel>

#include "app/ui/uEtiquetaRecortada.h"
#include <QPushButton>

#include "history/uActualizarPendientes.h"

namespace velmora::app {

TPanelPendientes::TPanelPendientes(TOrigen origen, QWidget* parent)
    : QWidget(parent), origen_(std::move(origen)) {
  setObjectName(QStringLiteral("pnlPendientes"));
  auto* fila = new QHBoxLayout(this);
  fila->setContentsMargins(0, 0, 0, 0);
  btnActualizarPendientes = new QPushButton(QStringLiteral("Actualizar pendientes"), this);
  btnActualizarPendientes->setObjectName(QStringLiteral("btnActualizarPendientes"));
  btnActualizarPendientes->setToolTip(
      QString::fromUtf8("Consulta el estado de cada envío listado que no terminó de procesarse"));
  btnDetenerPendientes = new QPushButton(QStringLiteral("Detener"), this);
  btnDetenerPendientes->setObjectName(QStringLiteral("btnDetenerPendientes"));
  btnDetenerPendientes->setEnabled(false);
  // A summary of any length is cut to the room left, never widening the window.
  lblAvancePendientes = new TEtiquetaRecortada(this);
  lblAvancePendientes->setObjectName(QStringLiteral("lblAvancePendientes"));
  fila->addWidget(btnActualizarPendientes);
  fila->addWidget(btnDetenerPendientes);
  fila->addWidget(lblAvancePendientes, 1);
  connect(btnActualizarPendientes, &QPushButton::clicked, this,
          &TPanelPendientes::btnActualizarPendientesClick);
  connect(btnDetenerPendientes, &QPushButton::clicked, this,
          &TPanelPendientes::btnDetenerPendientesClick);
}

TPanelPendientes::~TPanelPendientes() {
  // The query under way is cancelled first and then waited for, so the worker no longer uses
  // `actualizador_` or this panel when they are destroyed.
  if (actualizador_) actualizador_->Cancelar();
  trabajo_.Esperar();
}

QString TPanelPendientes::Avance() const { return lblAvancePendientes->text(); }

void TPanelPendientes::btnActualizarPendientesClick() {
  if (enCurso_) return;
  const std::vector<history::TFilaEnvio> pendientes = history::FiltrarNoFinales(origen_.Envios());
  // With nothing pending no run starts and `iniciado` is not emitted, but `Fin` still shows the
  // line and emits `terminado`.
  if (pendientes.empty()) {
    Fin(QString::fromUtf8("No hay envíos pendientes en la lista"));
    return;
  }
  enCurso_ = true;
  emit iniciado();
  btnActualizarPendientes->setEnabled(false);
  btnDetenerPendientes->setEnabled(true);
  lblAvancePendientes->setText(QStringLiteral("0 de %1...").arg(pendientes.size()));
  actualizador_ = std::make_unique<history::TActualizadorPendientes>(
      origen_.Endpoint(), origen_.Token(), api::TLimitesEspera{}, origen_.Registro());
  auto resumen = std::make_shared<QString>();
  trabajo_.Iniciar(
      this,
      [this, pendientes, resumen, actualizador = actualizador_.get()] {
        const auto consultas = history::ActualizarPendientes(
            *actualizador, pendientes,
            [this](size_t hechos, size_t total, const history::TConsultaPendiente&) {
              EnHiloDe(this, [this, hechos, total] {
                // A post can arrive after `Fin` has ended the run, so it is dropped then; after a
                // stop the label keeps "Deteniendo..." while `avance` still goes out.
                if (!enCurso_) return;
                if (!actualizador_->Cancelado())
                  lblAvancePendientes->setText(
                      QStringLiteral("%1 de %2...").arg(hechos).arg(total));
                emit avance(static_cast<int>(hechos), static_cast<int>(total));
              });
            });
        QString texto = QString::fromStdString(history::TextoResumen(history::Resumir(consultas)));
        // Only the last query is checked for a refused session, and that note takes precedence
        // over "(detenido)".
        if (!consultas.empty() && consultas.back().TokenInvalido)
          texto += QString::fromUtf8(" (el servicio no aceptó la sesión: inicie sesión de nuevo)");
        else if (actualizador->Cancelado())
          texto += QString::fromUtf8(" (detenido)");
        *resumen = texto;
      },
      [this, resumen](std::exception_ptr error) {
        QString texto = *resumen;
        // An exception replaces the summary entirely; one that is not a std::exception gets a
        // fixed text.
        if (error) {
          try {
            std::rethrow_exception(error);
          } catch (const std::exception& e) {
            texto = QString::fromUtf8(e.what());
          } catch (...) {
            texto = QString::fromUtf8("Error al actualizar los pendientes");
          }
        }
        Fin(texto);
      });
}

void TPanelPendientes::btnDetenerPendientesClick() {
  // Stopping does not end the run here: the job returns with "(detenido)" in its summary, and
  // `Fin` enables the buttons again.
  if (!enCurso_ || !actualizador_) return;
  actualizador_->Cancelar();
  btnDetenerPendientes->setEnabled(false);
  lblAvancePendientes->setText(QStringLiteral("Deteniendo..."));
}

void TPanelPendientes::Fin(const QString& resumen) {
  // Waits on `trabajo_` before clearing `enCurso_`, so the buttons come back only after the worker
  // is done.
  trabajo_.Esperar();
  enCurso_ = false;
  btnActualizarPendientes->setEnabled(true);
  btnDetenerPendientes->setEnabled(false);
  lblAvancePendientes->setText(resumen);
  emit terminado(resumen);
}

}  // namespace velmora::app
