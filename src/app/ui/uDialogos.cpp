/*
 * Implements the default dialog object and the process-wide slot that tests replace. Dialogos()
 * answers the installed object or a static default, and each default method builds a QMessageBox
 * or QFileDialog, runs it modally and reads the answer back. The send summary is split into its
 * text, its unshown box and the confirmation that runs it, so each part can be checked on its own.
 * Qt's own Spanish texts are loaded into the application apart from all this.
 */
#include "app/ui/uDialogos.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <QUrl>

namespace velmora::app {

namespace {
// The default object lives for the whole process; gActual, when InstalarDialogos sets it, is used
// in its place.
TDialogos gPredeterminado;
TDialogos* gActual = nullptr;
}  // namespace

bool CargarTraduccionesQt(QCoreApplication& app) {
  const QLocale usuario;
  // A Spanish user locale keeps its country variant; any other locale falls back to generic
  // Spanish.
  const QLocale idioma =
      usuario.language() == QLocale::Spanish ? usuario : QLocale(QLocale::Spanish);
  // Parented to the application so it goes with it; after a failed load it is deleted at once,
  // since it was never installed.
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
  QMessageBox caja(QMessageBox::Warning, titulo, texto, QMessageBox::Yes | QMessageBox::No, padre);
  caja.setTextFormat(Qt::PlainText);  // the findings quote the workbook's own texts
  caja.setDefaultButton(QMessageBox::No);
  caja.setEscapeButton(QMessageBox::No);
  return caja.exec() == QMessageBox::Yes;
}

QString TextoResumenEnvio(const TResumenEnvio& r) {
  const QLocale es(QLocale::Spanish, QLocale::Argentina);
  // The version picks the wording: 0 reads "original", 3 reads "rectificativa 3"; the row count is
  // written with the Argentine Spanish locale's digit grouping.
  QString texto = QStringLiteral("Anexo: %1\nPeríodo: %2\nTipo: %3\nFilas: %4\nLibro: %5\n")
                      .arg(r.anexo, r.periodo,
                           r.version == 0 ? QStringLiteral("original")
                                          : QStringLiteral("rectificativa %1").arg(r.version),
                           es.toString(r.filas), r.libro);
  // Singular or plural is chosen per count, so 1 error and 3 warnings read "se envía con 1 error y
  // 3 avisos"; with both at zero a single no-findings line is written instead.
  if (r.errores > 0 || r.avisos > 0)
    texto += QStringLiteral("Revisión: se envía con %1 y %2\n")
                 .arg(r.errores == 1 ? QStringLiteral("1 error")
                                     : QStringLiteral("%1 errores").arg(r.errores),
                      r.avisos == 1 ? QStringLiteral("1 aviso")
                                    : QStringLiteral("%1 avisos").arg(r.avisos));
  else
    texto += QStringLiteral("Revisión: sin errores ni avisos\n");
  // Each unusual reason gets its own bulleted line, after a blank line and a heading.
  if (!r.inusual.isEmpty()) {
    texto += QStringLiteral("\nAtención:\n");
    for (const QString& linea : r.inusual)
      texto += QStringLiteral("• ") + linea + QLatin1Char('\n');
  }
  texto += QStringLiteral("\n¿Enviar el anexo?");
  return texto;
}

std::unique_ptr<QMessageBox> CajaResumenEnvio(QWidget* padre, const TResumenEnvio& resumen) {
  const bool inusual = !resumen.inusual.isEmpty();
  // A Warning icon instead of a Question one marks an unusual send.
  auto caja = std::make_unique<QMessageBox>(
      inusual ? QMessageBox::Warning : QMessageBox::Question, QStringLiteral("Enviar Anexo"),
      TextoResumenEnvio(resumen), QMessageBox::NoButton, padre);
  caja->setObjectName(QStringLiteral("dlgResumenEnvio"));
  caja->setTextFormat(Qt::PlainText);  // the workbook's name is the user's own text
  // The object names let tests find the buttons and let ConfirmarEnvio tell which one was pressed.
  QPushButton* enviar = caja->addButton(QStringLiteral("&Enviar"), QMessageBox::AcceptRole);
  enviar->setObjectName(QStringLiteral("btnResumenEnviar"));
  QPushButton* cancelar = caja->addButton(QStringLiteral("&Cancelar"), QMessageBox::RejectRole);
  cancelar->setObjectName(QStringLiteral("btnResumenCancelar"));
  caja->setDefaultButton(inusual ? cancelar : enviar);
  caja->setEscapeButton(cancelar);
  return caja;
}

bool TDialogos::ConfirmarEnvio(QWidget* padre, const TResumenEnvio& resumen) {
  const auto caja = CajaResumenEnvio(padre, resumen);
  caja->exec();
  // True only when the pressed button is the one named "btnResumenEnviar"; Cancelar, Esc or no
  // button at all gives false.
  return caja->clickedButton() &&
         caja->clickedButton()->objectName() == QLatin1String("btnResumenEnviar");
}

QString TDialogos::AbrirArchivo(QWidget* padre, const QString& carpetaOArchivo,
                                const QString& filtro) {
  return QFileDialog::getOpenFileName(padre, QStringLiteral("Abrir archivo"), carpetaOArchivo,
                                      filtro);
}

QString TDialogos::GuardarArchivo(QWidget* padre, const QString& nombrePropuesto,
                                  const QString& filtro, const QString& extension) {
  // The dialog shows the proposed name already selected, and the default suffix is appended when
  // the user types a name with no extension.
  QFileDialog dlg(padre, QStringLiteral("Guardar como"), QString(), filtro);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setDefaultSuffix(extension);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.selectFile(nombrePropuesto);
  // A cancelled dialog, or one accepted with no file, gives an empty string.
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
  return dlg.selectedFiles().first();
}

bool TDialogos::AbrirDireccion(const QString& url) { return QDesktopServices::openUrl(QUrl(url)); }

TDialogos& Dialogos() { return gActual ? *gActual : gPredeterminado; }

void InstalarDialogos(TDialogos* d) { gActual = d; }

}  // namespace velmora::app
