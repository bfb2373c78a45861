// The login dialog: asks for the e-mail and password of an API account and signs in through
// TAPIConnect while the user waits. The sign-in runs on a thread of its own, so the dialog keeps
// painting "Conectando..." and "Cancelar" (or Esc) stops the request under way. It closes with
// the OK result only after a sign-in the service accepted (Token may still be empty then);
// a refusal or a failed connection is reported in a box and the dialog is ready again with the
// typed values. Enter does not accept.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <string>

#include "api/HttpClient.h"
#include "api/uAPIConnect.h"
#include "app/ui/uTrabajoFondo.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::app {

class TFrmLogin : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmLogin(api::TAPIEndpoint endpoint, QWidget* owner = nullptr);
  ~TFrmLogin() override;

  QString Token() const { return token_; }
  void SetToken(const QString& t) { token_ = t; }
  QString Usuario() const;
  QString Clave() const;

  // Whether a sign-in is under way (the waiting look).
  bool Esperando() const { return trabajo_.Activo() || esperando_; }

 signals:
  // The sign-in ended one way or the other (accepted, refused, failed).
  void conexionTerminada();

 public slots:
  void reject() override;

 private slots:
  void btnAceptarClick();

 private:
  void Conectar();
  void Listo();

  api::TAPIEndpoint endpoint_;
  QString token_;
  bool esperando_ = false;
  api::TCancelacion* cancelacion_ = nullptr;  // of the sign-in under way
  TTrabajoFondo trabajo_;

  QLabel* lblConectando;
  QLineEdit* edtUsuario;
  QLineEdit* edtClave;
  QPushButton* btnAceptar;
  QPushButton* btnCancelar;
};

}  // namespace velmora::app
