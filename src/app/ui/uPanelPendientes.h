// The history view's "Actualizar pendientes": a button that asks the service again for every
// listed send whose status is not final, one after the other off the window's thread, a progress
// line ("3 de 12...") and a "Detener" button that stops the query under way and asks no more.
// Each answer is recorded as a double-click consultation records it (history::
// TActualizadorPendientes over the window's history writes); at the end the line shows the
// summary and `terminado` asks the owner to reload the list.
//
// Threading: the panel lives on the window's thread; the queries run on one worker thread, which
// is the only one using the history while they run. Destroying the panel stops and waits.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/uAPIConnect.h"
#include "api/uLogEnvio.h"
#include "app/ui/uTrabajoFondo.h"
#include "history/uHistorialEnvios.h"

class QLabel;
class QPushButton;

namespace velmora {
namespace history {
class TActualizadorPendientes;
}
}  // namespace velmora

namespace velmora::app {

class TPanelPendientes : public QWidget {
  Q_OBJECT
 public:
  // What a run needs from its owner, read when the button is pressed.
  struct TOrigen {
    std::function<std::vector<history::TFilaEnvio>()> Envios;  // the listed sends
    std::function<std::string()> Token;                        // the session's bearer token
    std::function<api::TAPIEndpoint()> Endpoint;
    std::function<api::IRegistroEnvios&()> Registro;  // must outlive the run
  };

  explicit TPanelPendientes(TOrigen origen, QWidget* parent = nullptr);
  ~TPanelPendientes() override;

  bool EnCurso() const { return enCurso_; }
  // The progress or summary line as shown.
  QString Avance() const;

  QPushButton* btnActualizarPendientes;
  QPushButton* btnDetenerPendientes;
  QLabel* lblAvancePendientes;

 signals:
  // A run starts: until `terminado`, the history is the run's.
  void iniciado();
  // After each query: how many are done of how many.
  void avance(int hechos, int total);
  // The run is over (finished, stopped, or refused): `resumen` is the line shown.
  void terminado(const QString& resumen);

 private slots:
  void btnActualizarPendientesClick();
  void btnDetenerPendientesClick();

 private:
  void Fin(const QString& resumen);

  TOrigen origen_;
  std::unique_ptr<history::TActualizadorPendientes> actualizador_;
  TTrabajoFondo trabajo_;
  bool enCurso_ = false;
};

}  // namespace velmora::app
