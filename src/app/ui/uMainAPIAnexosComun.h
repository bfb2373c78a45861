// What the units of the main window share: the text of an error that ended a job, the small
// panels and date fields of the layout, and the window's default error report. Included only by
// the window's own units.
#pragma once

#include <QDateEdit>
#include <QFrame>
#include <QString>
#include <exception>
#include <stdexcept>
#include <string>

#include "app/ui/uDialogos.h"
#include "app/ui/uMainAPIAnexos.h"

namespace velmora::app::ventana {

inline QString Utf8(const std::string& s) { return QString::fromStdString(s); }

inline QString TextoDeError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return Utf8(e.what());
  } catch (...) {
    return QStringLiteral("Error desconocido");
  }
}

inline QFrame* Panel(QWidget* padre, const char* nombre, int alto) {
  auto* p = new QFrame(padre);
  p->setObjectName(QLatin1String(nombre));
  p->setFixedHeight(alto);
  return p;
}

inline QDateEdit* CampoFecha(QWidget* padre, const char* nombre) {
  auto* d = new QDateEdit(padre);
  d->setObjectName(QLatin1String(nombre));
  d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  d->setCalendarPopup(true);
  d->setMinimumWidth(110);
  return d;
}

}  // namespace velmora::app::ventana

namespace velmora::app {

template <typename F>
void TFrmAPIAnexosMain::Proteger(F&& f) {
  // The application's default error report: an error that ends a handler is shown with its text
  // and the window goes on.
  try {
    f();
  } catch (const std::exception& e) {
    Dialogos().Error(this, ventana::Utf8(e.what()));
  }
}

}  // namespace velmora::app
