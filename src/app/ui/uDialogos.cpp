#include "app/ui/uDialogos.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <QUrl>

namespace velmora::app {

namespace {
TDialogos gPredeterminado;
TDialogos* gActual = nullptr;
}  // namespace

bool CargarTraduccionesQt(QCoreApplication& app) {
  const QLocale usuario;
  const QLocale idioma =
      usuario.language() == QLocale::Spanish ? usuario : QLocale(QLocale::Spanish);
  auto* qt = new QTranslator(&app);
  if (!qt->load(idioma, QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete qt;
    return false;
  }
  return QCoreApplication::installTranslator(qt);
}

QString TituloAplicacion() { return QStringLiteral("Velmora API Anexos"); }

namespace {
// Texts shown here come from the service, the database and the file system: a reason phrase
// such as "<img src=...>" must read as the characters it is, never render as rich text.
void CajaTextoPlano(QWidget* padre, QMessageBox::Icon icono, const QString& titulo,
                    const QString& texto) {
  QMessageBox caja(icono, titulo, texto, QMessageBox::Ok, padre);
  caja.setTextFormat(Qt::PlainText);
  caja.exec();
}
}  // namespace

void TDialogos::Informacion(QWidget* padre, const QString& titulo, const QString& texto) {
  CajaTextoPlano(padre, QMessageBox::Information, titulo, texto);
}

void TDialogos::Error(QWidget* padre, const QString& texto) {
  CajaTextoPlano(padre, QMessageBox::Critical, TituloAplicacion(), texto);
}

bool TDialogos::Pregunta(QWidget* padre, const QString& titulo, const QString& texto) {
  return QMessageBox::question(padre, titulo, texto, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::Yes) == QMessageBox::Yes;
}

bool TDialogos::PreguntaNoPorDefecto(QWidget* padre, const QString& titulo, const QString& texto) {
  QMessageBox caja(QMessageBox::Warning, titulo, texto, QMessageBox::Yes | QMessageBox::No, padre);
  caja.setTextFormat(Qt::PlainText);  // the findings quote the workbook's own texts
  caja.setDefaultButton(QMessageBox::No);
  caja.setEscapeButton(QMessageBox::No);
  return caja.exec() == QMessageBox::Yes;
}

QString TDialogos::AbrirArchivo(QWidget* padre, const QString& carpetaOArchivo,
                                const QString& filtro) {
  return QFileDialog::getOpenFileName(padre, QStringLiteral("Abrir archivo"), carpetaOArchivo,
                                      filtro);
}

QString TDialogos::GuardarArchivo(QWidget* padre, const QString& nombrePropuesto,
                                  const QString& filtro, const QString& extension) {
  QFileDialog dlg(padre, QStringLiteral("Guardar como"), QString(), filtro);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setDefaultSuffix(extension);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.selectFile(nombrePropuesto);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
  return dlg.selectedFiles().first();
}

bool TDialogos::AbrirDireccion(const QString& url) { return QDesktopServices::openUrl(QUrl(url)); }

TDialogos& Dialogos() { return gActual ? *gActual : gPredeterminado; }

void InstalarDialogos(TDialogos* d) { gActual = d; }

}  // namespace velmora::app
