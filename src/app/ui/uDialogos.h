// The message boxes and file dialogs every window opens, behind one replaceable object so that
// tests can answer them without a person (and see what was asked). The default shows the
// desktop's own boxes, modal over the given parent.
#pragma once

#include <QString>

class QCoreApplication;
class QWidget;

namespace velmora::app {

class TDialogos {
 public:
  virtual ~TDialogos() = default;
  virtual void Informacion(QWidget* padre, const QString& titulo, const QString& texto);
  // The application's error report: the error's text in a box with one OK button.
  virtual void Error(QWidget* padre, const QString& texto);
  // Yes / No; true for Yes.
  virtual bool Pregunta(QWidget* padre, const QString& titulo, const QString& texto);
  // Yes / No with No as the default button, for a question whose Yes cannot be undone.
  virtual bool PreguntaNoPorDefecto(QWidget* padre, const QString& titulo, const QString& texto);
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
