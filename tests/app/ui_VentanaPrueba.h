// The main window as the window tests start it: a settings file pointing at a local HTTPS test
// server that signs in, scripted message boxes and file dialogs, a fixed date, and the start-up's
// database step over; plus the log window run to its end by its opener.
#pragma once

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "support/TestHttpsServer.h"
#include "annex/uAnexosJSONObjects.h"
#include "app/ui/uFrmLogEnvio.h"
#include "app/ui/uMainAPIAnexos.h"
#include "ui_Comun.h"
#include "ui_DialogosPrueba.h"

namespace velmora::app {

inline constexpr const char* kRespuestaToken =
    R"({"success":{"token":"tok-1","user":{"name":"Ana","email":"a@x"}}})";

struct TVentanaPrueba {
  struct TOpciones {
    bool credenciales = false;  // stored credentials: start-up signs in
    QDate hoy = QDate(2025, 1, 10);
    // The history database inside the temporary folder (made by start-up); empty: a path that
    // can be neither opened nor made, so start-up reports it.
    QString baseDatos;
    // No database named: the default one beside the settings file, which start-up makes the
    // very first time (baseDatos is then not used).
    bool baseDatosPorDefecto = false;
    bool retenerPedidos = false;  // the server holds every request until Release()
    // [CopiaSeguridad] Carpeta (relative to the settings file); empty: no automatic backups.
    QString carpetaCopias;
  };

  TDialogosPrueba dialogos;
  velmora::testing::TestHttpsServer server;
  TConfiguracionPrueba conf{server.Url(), server.CAFile(), "-"};
  std::unique_ptr<TFrmAPIAnexosMain> w;

  TVentanaPrueba() : TVentanaPrueba(TOpciones{}) {}
  explicit TVentanaPrueba(const TOpciones& o) {
    server.Answer(200, kRespuestaToken);
    if (o.retenerPedidos) server.HoldRequests();
    settings::TIniFile ini(conf.ruta);
    if (o.baseDatosPorDefecto) {
      ini.WriteString("BD", "DataBase", "");
    } else if (o.baseDatos.isEmpty()) {
      QFile(conf.Archivo("no-es-carpeta")).open(QIODevice::WriteOnly);
      ini.WriteString("BD", "DataBase", conf.Archivo("no-es-carpeta/APIANEXOS.FDB").toStdString());
    } else {
      ini.WriteString("BD", "DataBase", conf.Archivo(o.baseDatos).toStdString());
    }
    if (!o.carpetaCopias.isEmpty())
      ini.WriteString("CopiaSeguridad", "Carpeta", o.carpetaCopias.toStdString());
    ini.UpdateFile();
    if (o.credenciales) conf.GuardarCredenciales("ana@x.com", "clave");
    TFrmAPIAnexosMain::TArranque a;
    a.hoy = o.hoy;
    a.nombreEjecutable = kEjecutablePrueba;
    w = std::make_unique<TFrmAPIAnexosMain>(conf.ruta, a);
    w->show();
    // The database is opened aside; the tests start from a window whose start-up is over.
    if (!QTest::qWaitFor([this] { return !w->PreparandoBaseDeDatos(); }, 60000))
      qFatal("the database set-up of start-up did not end");
  }

  template <typename T>
  T* Hijo(const char* nombre) const {
    return app::Hijo<T>(w.get(), nombre);
  }
  QToolButton* Boton(const char* nombre) const { return Hijo<QToolButton>(nombre); }
  bool AnexosHabilitados() const {
    for (const auto& e : annex::Catalogue())
      if (!Boton(e.button)->isEnabled()) return false;
    return true;
  }
  bool AnexosDeshabilitados() const {
    for (const auto& e : annex::Catalogue())
      if (Boton(e.button)->isEnabled()) return false;
    return true;
  }
  // Picks the file in the browse dialog of the file field and waits for the import.
  bool Importar(const QString& archivo) {
    QSignalSpy spy(w.get(), &TFrmAPIAnexosMain::importacionTerminada);
    dialogos.archivos.push_back(archivo);
    Hijo<QAction>("actBuscarArchivo")->trigger();
    if (!spy.wait(30000)) return false;
    return spy.at(0).at(0).toBool();
  }
};

// Runs the log window its opener shows modally to its end, keeps its lines and closes it with
// its button.
inline void AlTerminarLog(QStringList* lineas) {
  AlAbrirseModal<TFrmLogEnvio>([lineas](TFrmLogEnvio* d) {
    QTRY_VERIFY_WITH_TIMEOUT(d->Terminado(), 20000);
    *lineas = d->Lineas();
    QTest::mouseClick(Hijo<QPushButton>(d, "btnCerrar"), Qt::LeftButton);
  });
}

}  // namespace velmora::app
