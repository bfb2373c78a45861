// Shared pieces of the windows' tests: a throwaway folder with a settings file pointing at the
// local HTTPS test server, a named child of a window, and a way to act on a modal window once it
// is up.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

#include "settings/TIniFile.h"
#include "settings/uCredenciales.h"

namespace velmora::app {

inline constexpr const char* kEjecutablePrueba = "velmora-anexos-test";

// A settings file in a temporary folder: API at `url` with `caFile`, the history database at a
// path that cannot be opened nor created (a folder that is a file), unless `baseDatos` is given;
// optionally stored credentials.
struct TConfiguracionPrueba {
  QTemporaryDir carpeta;
  std::string ruta;

  TConfiguracionPrueba(const std::string& url, const std::string& caFile,
                       const std::string& baseDatos = {}) {
    ruta = QDir(carpeta.path()).filePath("velmora-anexos.ini").toStdString();
    settings::TIniFile ini(ruta);
    ini.WriteString("APIAnexos", "URL", url);
    ini.WriteString("APIAnexos", "CAFile", caFile);
    if (baseDatos.empty()) {
      QFile archivo(QDir(carpeta.path()).filePath("no-es-carpeta"));
      archivo.open(QIODevice::WriteOnly);
    }
    ini.WriteString("BD", "DataBase",
                    baseDatos.empty()
                        ? QDir(carpeta.path()).filePath("no-es-carpeta/APIANEXOS.FDB").toStdString()
                        : baseDatos);
    ini.UpdateFile();
  }
  void GuardarCredenciales(const std::string& usuario, const std::string& clave) {
    settings::GuardarCredenciales(ruta, kEjecutablePrueba, usuario, clave);
  }
  QString Archivo(const QString& nombre) const { return QDir(carpeta.path()).filePath(nombre); }
};

// The child of `w` with that object name; a test that names a child that is not there is wrong,
// so it stops at once rather than crashing further on.
template <typename T>
T* Hijo(const QObject* w, const char* nombre) {
  T* h = w->findChild<T*>(QLatin1String(nombre));
  if (!h) qFatal("no child %s", nombre);
  return h;
}

// Runs `f` on the first modal window of type W once it is shown (polling the event loop), so a
// test can drive a dialog that its opener runs with exec().
template <typename W>
void AlAbrirseModal(std::function<void(W*)> f, int intentos = 500) {
  QTimer::singleShot(10, [f, intentos] {
    if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget()); w && w->isVisible()) {
      f(w);
      return;
    }
    if (intentos > 0) AlAbrirseModal<W>(f, intentos - 1);
  });
}

}  // namespace velmora::app
