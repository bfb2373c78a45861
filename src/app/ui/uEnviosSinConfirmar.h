// The window side of the journal of sends in flight: the list of sends whose fate is unknown, where
// the user settles one (with the operation id they found at the service, or the one the service
// gave and the history could not record: checked with the service, it records it as any accepted
// send) or discards it; the notice of those sends at start-up; and the questions asked
// before a send that could double one already made (an unconfirmed send of the same annex and
// period, a rectification number already used, a second original, a rectification without an
// original). All of it runs on the user-interface thread over the history's shared connection.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "api/uLogEnvio.h"
#include "core/DateTime.h"
#include "history/uEnviosEnCurso.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace velmora::app {

class TFrmEnviosSinConfirmar : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmEnviosSinConfirmar(QWidget* owner = nullptr);

  // Asks the service about an operation id before it is recorded (the main window's: a status
  // query with its session, api::VerificarOperacion). Without one (no session), or when the
  // service cannot be asked, the user is asked whether to record the id unchecked, No being the
  // default.
  std::function<api::TVerificacionOperacion(const std::string& operationId)> Verificador;

  // Reads the list again (an error is shown in the application's error box).
  void Cargar();
  // The sends listed now, oldest first.
  const std::vector<history::TEnvioEnCurso>& Envios() const { return envios_; }

 private slots:
  void btnRegistrarClick();
  void btnDescartarClick();
  void ActualizarBotones();

 private:
  const history::TEnvioEnCurso* Seleccionado() const;

  std::vector<history::TEnvioEnCurso> envios_;
  QLabel* lblExplicacion;
  QTableWidget* grdSinConfirmar;
  QLineEdit* edtCodigo;
  QPushButton* btnRegistrar;
  QPushButton* btnDescartar;
  QPushButton* btnCerrar;
};

// A journal entry's start ("2026-12-14T19:56:16.091") as the user reads it: "14/12/2026
// 19:56:16".
QString MomentoVisible(const std::string& iniciado);

// Where the window settles an unconfirmed send, said wherever one is reported.
inline constexpr const char* kDondeVerificar =
    "Para registrarlo con su código o descartarlo: Envíos realizados → Envíos sin confirmar.";

// At start-up: one information box with the notice of every unconfirmed send; nothing when there
// is none. False when the history could not be read (the error is shown).
bool AvisarEnviosSinConfirmar(QWidget* padre);

// What the history says about a send of that annex (endpoint path) and period before it leaves.
// Read on any thread (the window reads it aside, so that a slow disk never stops its painting).
struct TSituacionEnvio {
  TDateTime periodo = 0;
  std::string urlPath;
  bool rectificativa = false;
  int32_t version = 0;  // the rectification number typed (0 for an original)
  std::vector<history::TEnvioEnCurso> sinConfirmar;
  int32_t originales = 0;
  bool usada = false;  // the rectification number is recorded or in flight
};
TSituacionEnvio LeerSituacionEnvio(TDateTime periodo, const std::string& urlPath,
                                   bool rectificativa, int32_t version);

// Asks, one question per situation, before the send; true when the user agreed to all (or
// nothing needed asking). Every question has No as its default.
bool PreguntarAntesDeEnviar(QWidget* padre, const TSituacionEnvio& situacion);
// The same, reading the history first; a failing history is shown and answers false.
bool PreguntarAntesDeEnviar(QWidget* padre, TDateTime periodo, const std::string& urlPath,
                            bool rectificativa, int32_t version);

}  // namespace velmora::app
