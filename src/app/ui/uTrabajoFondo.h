// One job on its own thread, its end handed back to the user-interface thread. The windows use
// it for everything that waits on the network or on a workbook, so that they keep painting and
// can be closed (a request under way is then cancelled by its owner).
//
// The end handler runs on the thread of `contexto` through its event loop, and only while
// `contexto` lives. The owner calls Esperar before the objects the job touches are destroyed.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <exception>
#include <functional>
#include <thread>
#include <utility>

namespace velmora::app {

class TTrabajoFondo {
 public:
  using TFin = std::function<void(std::exception_ptr error)>;

  TTrabajoFondo() = default;
  TTrabajoFondo(const TTrabajoFondo&) = delete;
  TTrabajoFondo& operator=(const TTrabajoFondo&) = delete;
  ~TTrabajoFondo() { Esperar(); }

  // Starts `trabajo`; at its end `fin` runs on contexto's thread with the exception it raised
  // (null when none). Waits first for a previous job.
  void Iniciar(QObject* contexto, std::function<void()> trabajo, TFin fin) {
    Esperar();
    activo_ = true;
    hilo_ = std::thread([this, contexto, trabajo = std::move(trabajo), fin = std::move(fin)] {
      std::exception_ptr error;
      try {
        trabajo();
      } catch (...) {
        error = std::current_exception();
      }
      activo_ = false;
      QMetaObject::invokeMethod(
          contexto, [fin, error] { fin(error); }, Qt::QueuedConnection);
    });
  }

  // Whether the job has not finished its work yet.
  bool Activo() const { return activo_; }

  // Waits for the thread to end (its end handler may still be queued).
  void Esperar() {
    if (hilo_.joinable()) hilo_.join();
  }

 private:
  std::thread hilo_;
  std::atomic<bool> activo_{false};
};

// Posts `f` to run on contexto's thread (from any thread).
template <typename F>
void EnHiloDe(QObject* contexto, F&& f) {
  QMetaObject::invokeMethod(contexto, std::forward<F>(f), Qt::QueuedConnection);
}

}  // namespace velmora::app
