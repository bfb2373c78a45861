/*
 * Sign-in dialog. Accept, or Enter in the password field, starts Conectar, which copies both
 * fields into a fresh TIntento. That attempt is shared with trabajo_'s thread, where DOConnect
 * runs with the attempt's cancellation. The completion callback accepts the dialog and keeps the
 * token when the service accepts. Otherwise it shows the exception, or the refusal built from the
 * connection's message, and returns the form to editing through Listo. cancelacion_ points into
 * the attempt only while it runs; reject and the destructor use it to stop the request and wait
 * for the thread.
 */
#include "app/ui/uFrmLogin.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ui/uDialogos.h"
#include "app/ui/uImagenes.h"

namespace velmora::app {

namespace {

// What one sign-in attempt needs and leaves; shared with its thread.
struct TIntento {
  // Held by a shared_ptr in both lambdas, so the connection, the cancellation and the result
  // outlive whichever side finishes first.
  api::TAPIConnect conexion;
  api::TCancelacion cancelacion;
  // Written on the worker thread and read only in the completion callback.
  bool aceptado = false;
  explicit TIntento(api::TAPIEndpoint e) : conexion(std::move(e)) {}
};

}  // namespace

TFrmLogin::TFrmLogin(api::TAPIEndpoint endpoint, QWidget* owner)
    : QDialog(owner), endpoint_(std::move(endpoint)) {
  setObjectName(QStringLiteral("FrmLogin"));
  setWindowTitle(QStringLiteral("Login"));
  setFixedSize(352, 192);

  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(0);

  auto* pnlHeader = new QFrame(this);
  pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
  pnlHeader->setFixedHeight(41);
  pnlHeader->setAutoFillBackground(true);
  QPalette pal = pnlHeader->palette();
  pal.setColor(QPalette::Window, ColorCeleste());
  pnlHeader->setPalette(pal);
  auto* cabecera = new QHBoxLayout(pnlHeader);
  cabecera->setContentsMargins(8, 0, 4, 0);
  auto* lblTitulo = new QLabel(QStringLiteral("Conectar API Anexos"), pnlHeader);
  lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
  lblTitulo->setFont(FuenteEnPixeles(21, true));
  cabecera->addWidget(lblTitulo, 1);
  auto* imgLogo = new QLabel(pnlHeader);
  imgLogo->setObjectName(QStringLiteral("imgLogo"));
  imgLogo->setPixmap(LogoVelmora(QSize(36, 36)));
  imgLogo->setFixedSize(43, 41);
  imgLogo->setAlignment(Qt::AlignCenter);
  cabecera->addWidget(imgLogo);
  raiz->addWidget(pnlHeader);

  auto* cuerpo = new QGridLayout;
  cuerpo->setContentsMargins(24, 16, 24, 4);
  cuerpo->setHorizontalSpacing(10);
  auto* lblUsuario = new QLabel(QStringLiteral("&Usuario"), this);
  lblUsuario->setObjectName(QStringLiteral("lblUsuario"));
  edtUsuario = new QLineEdit(this);
  edtUsuario->setObjectName(QStringLiteral("edtUsuario"));
  edtUsuario->setFixedWidth(243);
  auto* lblClave = new QLabel(QStringLiteral("C&lave"), this);
  lblClave->setObjectName(QStringLiteral("lblClave"));
  edtClave = new QLineEdit(this);
  edtClave->setObjectName(QStringLiteral("edtClave"));
  edtClave->setFixedWidth(243);
  edtClave->setEchoMode(QLineEdit::Password);
  lblUsuario->setBuddy(edtUsuario);
  lblClave->setBuddy(edtClave);
  lblConectando = new QLabel(QStringLiteral("Conectando..."), this);
  lblConectando->setObjectName(QStringLiteral("lblConectando"));
  lblConectando->setVisible(false);
  cuerpo->addWidget(lblUsuario, 0, 0);
  cuerpo->addWidget(edtUsuario, 0, 1);
  cuerpo->addWidget(lblClave, 1, 0);
  cuerpo->addWidget(edtClave, 1, 1);
  cuerpo->addWidget(lblConectando, 2, 1);
  cuerpo->setRowMinimumHeight(2, fontMetrics().height() + 4);
  raiz->addLayout(cuerpo, 1);

  auto* pnlBotones = new QFrame(this);
  pnlBotones->setObjectName(QStringLiteral("pnlBotones"));
  pnlBotones->setFixedHeight(39);
  pnlBotones->setFrameShape(QFrame::Panel);
  pnlBotones->setFrameShadow(QFrame::Sunken);
  auto* botones = new QHBoxLayout(pnlBotones);
  botones->setContentsMargins(8, 6, 8, 6);
  botones->addStretch(1);
  btnAceptar = new QPushButton(QStringLiteral("&Aceptar"), pnlBotones);
  btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
  btnCancelar = new QPushButton(QStringLiteral("&Cancelar"), pnlBotones);
  btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
  // Neither is a default button: Enter in an edit does not sign in.
  for (QPushButton* b : {btnAceptar, btnCancelar}) {
    b->setAutoDefault(false);
    b->setDefault(false);
    botones->addWidget(b);
  }
  raiz->addWidget(pnlBotones);

  connect(btnAceptar, &QPushButton::clicked, this, &TFrmLogin::btnAceptarClick);
  // Enter in "Clave" signs in, as the last field of a sign-in form does everywhere; Enter in
  // "Usuario" still does nothing (the password is not typed yet).
  connect(edtClave, &QLineEdit::returnPressed, this, &TFrmLogin::btnAceptarClick);
  connect(btnCancelar, &QPushButton::clicked, this, &TFrmLogin::reject);
}

// Stops a pending request and waits, so the attempt's thread has ended before the dialog's members
// are destroyed.
TFrmLogin::~TFrmLogin() {
  if (cancelacion_) cancelacion_->Cancelar();
  trabajo_.Esperar();
}

QString TFrmLogin::Usuario() const { return edtUsuario->text(); }
QString TFrmLogin::Clave() const { return edtClave->text(); }

void TFrmLogin::btnAceptarClick() {
  // Enter in the password field reaches this method even while the button is disabled. This guard
  // keeps a second attempt from starting over a running one.
  if (Esperando()) return;
  btnAceptar->setEnabled(false);
  lblConectando->setVisible(true);
  Conectar();
}

void TFrmLogin::Conectar() {
  // Cleared first, so a refused or failed attempt leaves no token from an earlier one.
  token_.clear();
  esperando_ = true;
  auto intento = std::make_shared<TIntento>(endpoint_);
  intento->conexion.Usuario = edtUsuario->text().toStdString();
  intento->conexion.Clave = edtClave->text().toStdString();
  // This stays valid because the completion lambda holds the attempt; the callback clears it at
  // its very start.
  cancelacion_ = &intento->cancelacion;
  trabajo_.Iniciar(
      this, [intento] { intento->aceptado = intento->conexion.DOConnect(&intento->cancelacion); },
      [this, intento](std::exception_ptr error) {
        cancelacion_ = nullptr;
        esperando_ = false;
        // Waits for the worker to finish before the attempt's results are read.
        trabajo_.Esperar();
        // reject has already waited, reset the form and closed the dialog, so only the signal is
        // left to send.
        if (intento->cancelacion.Cancelado()) {
          emit conexionTerminada();
          return;  // the dialog was cancelled meanwhile
        }
        if (error) {
          QString texto;
          try {
            std::rethrow_exception(error);
          } catch (const std::exception& e) {
            texto = QString::fromStdString(e.what());
          } catch (...) {
            texto = QStringLiteral("Error desconocido");
          }
          Dialogos().Error(this, texto);
          Listo();
        } else if (intento->aceptado) {
          token_ = QString::fromStdString(intento->conexion.Token);
          emit conexionTerminada();
          accept();
          return;
        } else {
          // Refused without an exception: ExceptionMessage carries the service's status. It is
          // passed together with a fallback sentence that quotes it.
          const std::string& estado = intento->conexion.ExceptionMessage;
          Dialogos().Error(
              this, QString::fromStdString(api::ConFraseRechazoInicioSesion(
                        estado, "El proceso de conexión ha fallado con el mensaje: " + estado)));
          Listo();
        }
        emit conexionTerminada();
      });
}

void TFrmLogin::Listo() {
  btnAceptar->setEnabled(true);
  lblConectando->setVisible(false);
  // After a refusal the password is what is retyped: it is selected, ready for that.
  edtClave->setFocus();
  edtClave->selectAll();
}

// With no attempt running, this only clears the token and rejects. With one running, it cancels,
// waits under a wait cursor, and resets the form before closing.
void TFrmLogin::reject() {
  // Cancelling while waiting stops the request; the thread ends within about a second.
  if (cancelacion_) {
    cancelacion_->Cancelar();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    trabajo_.Esperar();
    QApplication::restoreOverrideCursor();
    cancelacion_ = nullptr;
    esperando_ = false;
    Listo();
  }
  token_.clear();
  QDialog::reject();
}

}  // namespace velmora::app
