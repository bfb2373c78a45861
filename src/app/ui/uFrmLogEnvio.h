// The log window: one exchange with the annex API (a send, or the status of one past send),
// reported line by line in a black memo. The exchange itself is the core's TLogEnvio; the window
// starts it 250 ms after creation on a thread of its own, so it keeps painting while the service
// answers and writes each line as it comes. A status query is cancelled when the window is closed
// before the answer; a send is not: once posted, closing is refused (with "Esperando la respuesta
// del servicio...") until its answer, or the request's time limit, has come, so an annex the
// service may have accepted is never left without its line and its history.
// A send may come with a preparation (building its message, journaling it) that runs on the same
// thread before the post, so that even a send of 65,535 rows never stops the window's painting;
// while the message leaves, a progress line tells how much of it has gone.
// An error that ends the exchange is shown in the application's error box; the lines written
// so far stay.
#pragma once

#include <QDialog>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "api/uLogEnvio.h"
#include "app/ui/uTrabajoFondo.h"
#include "core/DateTime.h"

class QPlainTextEdit;
class QPushButton;
class QTimer;
class QLabel;

namespace velmora::app {

class TFrmLogEnvio : public QDialog {
  Q_OBJECT
 public:
  // `registro` must outlive the window.
  TFrmLogEnvio(api::TAPIEndpoint endpoint, api::IRegistroEnvios& registro,
               QWidget* owner = nullptr);
  ~TFrmLogEnvio() override;

  // Set by the opener before showing the window.
  bool ModoConsulta = false;
  std::string IDEnvio;
  std::string Token;
  std::string URLMethod;
  std::string JSONObject;
  TDateTime Periodo = 0;
  std::string Tipo;
  int32_t Version = 0;
  std::string Archivo;       // the workbook's path, as the user chose it
  std::string ArchivoBytes;  // the workbook's bytes, sent and stored as they are
  // The journal entry the opener wrote for this send; when empty the exchange writes it. An
  // entry whose send never started (the window closed first) is removed with the window.
  std::string Iniciado;
  // Send mode, optional: runs on the exchange's thread just before the send, with the exchange
  // whose message (JSONObject) and journal entry (Iniciado) it may set. What it raises ends the
  // exchange like any error, nothing sent.
  std::function<void(api::TLogEnvio& envio)> Preparar;

  // The program is closing: the window closes as soon as the exchange has ended (at once when it
  // has), and says so meanwhile.
  void CerrarAlTerminar();

  // The memo's lines.
  QStringList Lineas() const;
  // Whether the exchange has run to its end (or failed, or was cancelled).
  bool Terminado() const { return terminado_; }

 signals:
  void intercambioTerminado();

 private slots:
  void tmrEjecutarTimer();
  void btnCerrarClick();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  void EscribirLinea(const QString& linea);
  void MostrarProgreso();
  void Detener();
  // True (and the waiting notice shown) while a send is under way: closing must wait.
  bool RetenerCierre();

  api::TAPIEndpoint endpoint_;
  api::IRegistroEnvios& registro_;
  std::unique_ptr<api::TLogEnvio> log_;
  TTrabajoFondo trabajo_;
  bool terminado_ = false;
  bool cerrando_ = false;
  bool cerrarAlTerminar_ = false;
  std::atomic<int64_t> enviados_{0};
  std::atomic<int64_t> total_{0};  // the message's size, once it is made

  QWidget* barSuperior;
  QLabel* jvgTitulo;
  QLabel* lblSubtitulo;
  QLabel* ImageBarSuperior;
  QPlainTextEdit* mmoProceso;
  QPushButton* btnCerrar;
  QLabel* lblEspera;
  QLabel* lblProgreso;
  QTimer* tmrEjecutar;
  QTimer* tmrProgreso;
};

}  // namespace velmora::app
