/*
 * Builds the log window and drives its one exchange. The constructor lays out the banner, the
 * black memo and the bottom bar, then starts a 250 ms single-shot timer. When it fires, the
 * opener's fields are copied into a new TLogEnvio, which runs on trabajo_ after the optional
 * preparation. The completion callback marks the end, hides the bar's labels, reports any error in
 * the memo and in a box, emits intercambioTerminado, and closes if CerrarAlTerminar asked. Closing
 * by button, by window or through reject first asks RetenerCierre, which refuses while a send
 * runs; otherwise Detener cancels the exchange and waits. enviados_ and total_ are atomics shared
 * with the exchange's thread and read by the 200 ms progress timer.
 */
#include "app/ui/uFrmLogEnvio.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "api/HttpClient.h"
#include "app/ui/uDialogos.h"
#include "app/ui/uEnviosSinConfirmar.h"
#include "app/ui/uImagenes.h"

namespace velmora::app {

TFrmLogEnvio::TFrmLogEnvio(api::TAPIEndpoint endpoint, api::IRegistroEnvios& registro,
                           QWidget* owner)
    : QDialog(owner), endpoint_(std::move(endpoint)), registro_(registro) {
  setObjectName(QStringLiteral("FrmLogEnvio"));
  setWindowTitle(QString::fromUtf8("Log de envío "));
  resize(478, 366);

  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(0);

  barSuperior = new TBandaDegradada(this);
  barSuperior->setObjectName(QStringLiteral("barSuperior"));
  barSuperior->setFixedHeight(48);
  auto* banda = new QHBoxLayout(barSuperior);
  banda->setContentsMargins(8, 3, 8, 3);
  auto* titulos = new QVBoxLayout;
  titulos->setSpacing(0);
  jvgTitulo = new QLabel(QString::fromUtf8("Envío de ANEXOS"), barSuperior);
  jvgTitulo->setObjectName(QStringLiteral("jvgTitulo"));
  jvgTitulo->setFont(FuenteEnPixeles(21, true));
  lblSubtitulo =
      new QLabel(QString::fromUtf8("Permite visualizar el estao del envío del anexo seleccionado"),
                 barSuperior);
  lblSubtitulo->setObjectName(QStringLiteral("lblSubtitulo"));
  lblSubtitulo->setFont(FuenteEnPixeles(11, true));
  titulos->addWidget(jvgTitulo);
  titulos->addWidget(lblSubtitulo);
  banda->addLayout(titulos, 1);
  ImageBarSuperior = new QLabel(barSuperior);
  ImageBarSuperior->setObjectName(QStringLiteral("ImageBarSuperior"));
  ImageBarSuperior->setPixmap(LogoVelmora(QSize(32, 32)));
  ImageBarSuperior->setFixedSize(32, 32);
  banda->addWidget(ImageBarSuperior, 0, Qt::AlignRight | Qt::AlignVCenter);
  raiz->addWidget(barSuperior);

  auto* stSeparadorTop = new QFrame(this);
  stSeparadorTop->setObjectName(QStringLiteral("stSeparadorTop"));
  stSeparadorTop->setFrameShape(QFrame::HLine);
  stSeparadorTop->setFrameShadow(QFrame::Sunken);
  stSeparadorTop->setFixedHeight(2);
  raiz->addWidget(stSeparadorTop);

  auto* marco = new QVBoxLayout;
  marco->setContentsMargins(4, 4, 4, 4);
  mmoProceso = new QPlainTextEdit(this);
  mmoProceso->setObjectName(QStringLiteral("mmoProceso"));
  mmoProceso->setReadOnly(true);
  mmoProceso->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  QPalette pal = mmoProceso->palette();
  pal.setColor(QPalette::Base, Qt::black);
  pal.setColor(QPalette::Text, Qt::white);
  mmoProceso->setPalette(pal);
  marco->addWidget(mmoProceso);
  raiz->addLayout(marco, 1);

  auto* pnlBottom = new QWidget(this);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  pnlBottom->setFixedHeight(38);
  auto* abajo = new QHBoxLayout(pnlBottom);
  abajo->setContentsMargins(8, 6, 8, 7);
  lblEspera = new QLabel(QStringLiteral("Esperando la respuesta del servicio..."), pnlBottom);
  lblEspera->setObjectName(QStringLiteral("lblEspera"));
  lblEspera->setVisible(false);
  abajo->addWidget(lblEspera);
  lblProgreso = new QLabel(pnlBottom);
  lblProgreso->setObjectName(QStringLiteral("lblProgreso"));
  lblProgreso->setVisible(false);
  abajo->addWidget(lblProgreso);
  abajo->addStretch(1);
  btnCerrar = new QPushButton(QStringLiteral("&Cerrar"), pnlBottom);
  btnCerrar->setObjectName(QStringLiteral("btnCerrar"));
  btnCerrar->setFixedSize(75, 25);
  abajo->addWidget(btnCerrar);
  raiz->addWidget(pnlBottom);
  connect(btnCerrar, &QPushButton::clicked, this, &TFrmLogEnvio::btnCerrarClick);

  // Single-shot and started here, so the exchange begins only after the opener has had time to set
  // the public fields and show the window.
  tmrEjecutar = new QTimer(this);
  tmrEjecutar->setObjectName(QStringLiteral("tmrEjecutar"));
  tmrEjecutar->setSingleShot(true);
  tmrEjecutar->setInterval(250);
  connect(tmrEjecutar, &QTimer::timeout, this, &TFrmLogEnvio::tmrEjecutarTimer);
  tmrEjecutar->start();
  tmrProgreso = new QTimer(this);
  tmrProgreso->setInterval(200);
  connect(tmrProgreso, &QTimer::timeout, this, &TFrmLogEnvio::MostrarProgreso);
}

// Detener runs first, so no exchange thread is left running when the journal entry is removed. The
// entry is discarded only for a send whose exchange was never created, meaning the timer never
// fired, and only when the opener had journaled one. The TDatosEnvio passed carries nothing but
// Iniciado.
TFrmLogEnvio::~TFrmLogEnvio() {
  Detener();
  if (!ModoConsulta && !log_ && !Iniciado.empty()) {
    api::TDatosEnvio envio;
    envio.Iniciado = Iniciado;
    try {
      registro_.DescartarEnvio(envio);
    } catch (const std::exception&) {
      // Left behind it shows as unconfirmed: the safe side.
    }
  }
}

// Splitting an empty text would give one empty line, so an empty memo answers an empty list
// instead. For example, "a\nb" gives ["a", "b"].
QStringList TFrmLogEnvio::Lineas() const {
  QString t = mmoProceso->toPlainText();
  if (t.isEmpty() && mmoProceso->document()->blockCount() <= 1) return {};
  return t.split(QLatin1Char('\n'));
}

void TFrmLogEnvio::EscribirLinea(const QString& linea) { mmoProceso->appendPlainText(linea); }

void TFrmLogEnvio::tmrEjecutarTimer() {
  tmrEjecutar->stop();
  // tmrEjecutarTimer can fire again only if the timer is restarted; this guard keeps a second
  // exchange from replacing log_.
  if (log_) return;  // one exchange per window
  // The callback is called on the exchange's thread. Each line is copied into a QString before
  // being handed on, so the text does not depend on the caller's std::string once the call
  // returns.
  log_ = std::make_unique<api::TLogEnvio>(endpoint_, registro_, [this](const std::string& l) {
    EnHiloDe(this, [this, linea = QString::fromStdString(l)] { EscribirLinea(linea); });
  });
  log_->ModoConsulta = ModoConsulta;
  log_->IDEnvio = IDEnvio;
  log_->Token = Token;
  log_->URLMethod = URLMethod;
  log_->JSONObject = JSONObject;
  log_->Periodo = Periodo;
  log_->Tipo = Tipo;
  log_->Version = Version;
  log_->ArchivoBytes = ArchivoBytes;
  log_->Iniciado = Iniciado;
  // The exchange counts the bytes it has posted into enviados_, and MostrarProgreso reads that
  // count.
  log_->BytesEnviados = &enviados_;
  // A raw pointer is captured because log_ keeps the exchange alive until Detener has waited for
  // the thread.
  api::TLogEnvio* log = log_.get();
  // A status query posts no message, so the progress line runs only for sends.
  if (!ModoConsulta) tmrProgreso->start();
  trabajo_.Iniciar(
      this,
      [this, log, preparar = Preparar] {
        // From here the exchange answers for the entry the preparation journals.
        if (preparar && !log->ModoConsulta) preparar(*log);
        // This is set after the preparation because the preparation may build JSONObject.
        // MostrarProgreso compares the bytes sent against this byte length.
        total_.store(static_cast<int64_t>(log->JSONObject.size()), std::memory_order_relaxed);
        log->Ejecutar();
      },
      [this](std::exception_ptr error) {
        terminado_ = true;
        tmrProgreso->stop();
        lblProgreso->setVisible(false);
        lblEspera->setVisible(false);
        // cerrando_ means Detener cancelled the exchange itself, so whatever error that cancel
        // raised is not reported.
        if (error && !cerrando_) {
          try {
            std::rethrow_exception(error);
          } catch (const api::EAPICancelado&) {
            // Closed by the user: nothing to report.
          } catch (const api::EEnvioSinConfirmar& e) {
            // The lost answer says where the send is settled once its fate is known.
            const QString texto = QString::fromStdString(e.what());
            const QString donde = QString::fromUtf8(kDondeVerificar);
            EscribirLinea(texto);
            EscribirLinea(donde);
            Dialogos().Error(this, texto + QLatin1Char('\n') + donde);
          } catch (const std::exception& e) {
            // Kept in the log too: once the box is dismissed the window still says why the
            // exchange stopped after "Conectando ...".
            const QString texto = QString::fromStdString(e.what());
            EscribirLinea(texto);
            Dialogos().Error(this, texto);
          } catch (...) {
            EscribirLinea(QStringLiteral("Error desconocido"));
            Dialogos().Error(this, QStringLiteral("Error desconocido"));
          }
        }
        // This is emitted on every ending: success, error or cancel.
        emit intercambioTerminado();
        if (cerrarAlTerminar_) close();
      });
}

// Nothing is shown before the first byte goes out or after the exchange has ended. For example,
// 1,234,567 bytes gives 1.234567, which prints as "1,2" with the decimal comma. It reads
// "Enviando… 1,2 MB" while below total_ and "Enviado: 1,2 MB" once it is reached.
void TFrmLogEnvio::MostrarProgreso() {
  const int64_t enviados = enviados_.load(std::memory_order_relaxed);
  if (enviados <= 0 || terminado_) return;
  const QLocale es(QLocale::Spanish, QLocale::Argentina);
  const QString mb = es.toString(static_cast<double>(enviados) / 1e6, 'f', 1);
  const int64_t total = total_.load(std::memory_order_relaxed);
  lblProgreso->setText(enviados < total ? QString::fromUtf8("Enviando… %1 MB").arg(mb)
                                        : QString::fromUtf8("Enviado: %1 MB").arg(mb));
  // The label stays hidden while the waiting notice occupies the bar.
  lblProgreso->setVisible(!lblEspera->isVisible());
}

// The flag is read by the completion callback, which closes the window itself. While a send is
// under way, the waiting notice is reworded to say the program will close afterwards.
void TFrmLogEnvio::CerrarAlTerminar() {
  cerrarAlTerminar_ = true;
  if (RetenerCierre()) {
    lblProgreso->setVisible(false);
    lblEspera->setText(QString::fromUtf8(
        "Esperando la respuesta del servicio: el programa se cerrará al terminar el envío."));
    return;
  }
  close();
}

// cerrando_ is set before Cancelar, so the error the cancel makes the exchange raise is silenced
// in the completion callback. The wait cursor shows while the thread winds down.
void TFrmLogEnvio::Detener() {
  tmrEjecutar->stop();
  if (!log_) return;
  if (trabajo_.Activo()) {
    cerrando_ = true;
    log_->Cancelar();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    trabajo_.Esperar();
    QApplication::restoreOverrideCursor();
  }
  trabajo_.Esperar();
}

bool TFrmLogEnvio::RetenerCierre() {
  // Once the annex is on its way the service may accept it: cancelling then would leave an
  // accepted send with no line and no history. The wait is bounded by the request's limits.
  if (ModoConsulta || !log_ || terminado_) return false;
  lblEspera->setVisible(true);
  lblProgreso->setVisible(false);
  return true;
}

void TFrmLogEnvio::btnCerrarClick() { close(); }

void TFrmLogEnvio::closeEvent(QCloseEvent* e) {
  // Ignoring the event keeps the window open. The notice shown by RetenerCierre tells the user
  // why.
  if (RetenerCierre()) {
    e->ignore();
    return;
  }
  Detener();
  QDialog::closeEvent(e);
}

// Escape reaches this method rather than closeEvent, so the same hold applies here.
void TFrmLogEnvio::reject() {
  if (RetenerCierre()) return;
  Detener();
  QDialog::reject();
}

}  // namespace velmora::app
