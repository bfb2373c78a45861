// The message boxes and file dialogs every window opens, behind one replaceable object so that
// tests can answer them without a person (and see what was asked). The default shows the
// desktop's own boxes, modal over the given parent.
//
// Every question here is one whose Yes may send an annex twice or lose something (a send, a
// file, the history), so every question has No as its default button and Esc answers No: an
// Enter pressed out of habit never says Yes. The summary before a send has "Enviar" as its
// default only when nothing about the send is unusual.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class QCoreApplication;
class QMessageBox;
class QWidget;

namespace velmora::app {

// What the user confirms before a send leaves the window.
struct TResumenEnvio {
  QString anexo;        // "Anexo 6"
  QString periodo;      // "11/2026"
  int32_t version = 0;  // 0: original; otherwise the rectification number
  qint64 filas = 0;     // rows in the message
  QString libro;        // the workbook's file name, without its folder
  qint64 errores = 0;   // review findings sent anyway
  qint64 avisos = 0;
  // What makes this send unusual, one sentence each (a second original, an unconfirmed send of
  // that annex and period, accepted errors, no rows, a future period); empty for a usual send.
  QStringList inusual;
};

// The summary's text: annex, period, original or rectification, rows, workbook, the review's
// counts, then what is unusual.
QString TextoResumenEnvio(const TResumenEnvio& resumen);
// The summary box, not yet shown: "Enviar" and "Cancelar", Cancelar the default (and Esc) when
// anything is unusual.
std::unique_ptr<QMessageBox> CajaResumenEnvio(QWidget* padre, const TResumenEnvio& resumen);

class TDialogos {
 public:
  virtual ~TDialogos() = default;
  virtual void Informacion(QWidget* padre, const QString& titulo, const QString& texto);
  // The application's error report: the error's text in a box with one OK button.
  virtual void Error(QWidget* padre, const QString& texto);
  // Yes / No, No the default button and the Esc answer; true for Yes.
  virtual bool Pregunta(QWidget* padre, const QString& titulo, const QString& texto);
  // The same question (kept for the callers that name the default in their call).
  virtual bool PreguntaNoPorDefecto(QWidget* padre, const QString& titulo, const QString& texto) {
    return Pregunta(padre, titulo, texto);
  }
  // The summary before a send (CajaResumenEnvio); true for "Enviar".
  virtual bool ConfirmarEnvio(QWidget* padre, const TResumenEnvio& resumen);
  // Empty when cancelled.
  virtual QString AbrirArchivo(QWidget* padre, const QString& carpetaOArchivo,
                               const QString& filtro);
  virtual QString GuardarArchivo(QWidget* padre, const QString& nombrePropuesto,
                                 const QString& filtro, const QString& extension);
  // Asks the desktop to open a web address with its default handler; false when it cannot.
  virtual bool AbrirDireccion(const QString& url);
};

// The object in use; the default one unless a test installed another.
TDialogos& Dialogos();
// Installs `d` (not owned; nullptr restores the default).
void InstalarDialogos(TDialogos* d);

// Loads Qt's own Spanish texts (standard buttons such as "Sí"/"No", the file dialogs, the edit
// menus) into `app`, so that they read like the program's own. The program speaks Spanish only,
// so the user's locale picks the country variant when it is a Spanish one and plain Spanish
// otherwise. Call before the first window is made. False (and English standard texts) when the
// translations are not installed.
bool CargarTraduccionesQt(QCoreApplication& app);

// The caption of the application's error box.
QString TituloAplicacion();

}  // namespace velmora::app
