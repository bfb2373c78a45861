// The history view's "Copia de seguridad…" and "Restaurar…": the engine's own backup of the
// history into a file the user picks (historial-AAAA-MM-DD.fbk proposed), and the restore of one
// over the history after asking, both off the window's thread with a progress box whose
// Cancelar leaves nothing half-written (history/uCopiaHistorial.h).
//
// A restore needs the history to itself: the owner lets go of it in `Soltar` (the panel emits
// `iniciado` first, so the owner stops using it) and opens it again in `Reabrir`, whatever the
// restore's end.
//
// Threading: the panel lives on the window's thread; the work runs on one worker thread.
// Destroying the panel cancels the work under way and waits for it.
#pragma once

#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "app/ui/uTrabajoFondo.h"
#include "settings/Settings.h"

class QProgressDialog;
class QPushButton;

namespace velmora::app {

class TPanelCopia : public QWidget {
  Q_OBJECT
 public:
  struct TOrigen {
    std::function<settings::TConfiguracionBD()> Configuracion;  // the history's database
    std::function<void()> Soltar;   // the owner stops using the history (before a restore)
    std::function<void()> Reabrir;  // and opens it again (after it)
  };

  explicit TPanelCopia(TOrigen origen, QWidget* parent = nullptr);
  ~TPanelCopia() override;

  bool EnCurso() const { return enCurso_; }
  // Cancels the work under way and waits for it to stop (its end is then not reported).
  void Detener();
  // The progress box while the work runs (none otherwise).
  QProgressDialog* Progreso() const { return progreso_; }

  QPushButton* btnCopiaSeguridad;
  QPushButton* btnRestaurar;

 signals:
  // The work starts: until `terminado` the history is the panel's.
  void iniciado();
  // The work is over; `mensaje` is what the user was told (also shown in a box).
  void terminado(bool ok, const QString& mensaje);

 public slots:
  void btnCopiaSeguridadClick();
  void btnRestaurarClick();

 private:
  // Runs `trabajo` on the worker thread with progress and cancelling; `fin` on this thread.
  void Ejecutar(const QString& titulo,
                std::function<void(const std::function<void(const std::string&)>&,
                                   const std::function<bool()>&)>
                    trabajo,
                std::function<void(std::exception_ptr)> fin);
  void Terminar(bool ok, const QString& mensaje);

  TOrigen origen_;
  TTrabajoFondo trabajo_;
  std::shared_ptr<std::atomic<bool>> cancelado_;
  QProgressDialog* progreso_ = nullptr;
  bool enCurso_ = false;
};

}  // namespace velmora::app
