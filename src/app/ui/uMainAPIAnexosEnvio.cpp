// The send bar of the main window: the period, the rectification number, the message saved as
// text, and the send through the log window with the history record built with its message.
#include "app/ui/uMainAPIAnexos.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QPushButton>
#include <QFileInfo>
#include <QTimer>
#include <QDateEdit>
#include <QLabel>
#include <QSpinBox>
#include <filesystem>

#include "annex/ImportReview.h"
#include "annex/uMensajeJSON.h"
#include "app/ui/uArmadoEnvio.h"
#include "app/ui/uDialogos.h"
#include "app/ui/uEnviosSinConfirmar.h"
#include "history/uEnviosEnCurso.h"
#include "app/ui/uFrmLogEnvio.h"
#include "app/ui/uAccesoHistorial.h"
#include "app/ui/uMainAPIAnexosComun.h"
#include "app/ui/uModeloHojaCalculo.h"
#include "app/ui/uRevisionHoja.h"
#include "core/Platform.h"

namespace velmora::app {

using namespace ventana;

void TFrmAPIAnexosMain::edtPeriodoExit() {
  const QDate d = edtPeriodo->date();
  if (d.isValid()) edtPeriodo->setDate(QDate(d.year(), d.month(), 1));
  ProponerVersion();
}

void TFrmAPIAnexosMain::ProponerVersion() {
  // The number proposed belongs to one annex and period, and moves on with every send.
  if (chkRectificatoria->isChecked() && !FURLPath.empty())
    Proteger([this] { edtRectificatoria->setValue(ObtenerProximaVersion()); });
}

QString TFrmAPIAnexosMain::TipoEnvio() const {
  return QString::fromLatin1(annex::TipoEnvio(chkRectificatoria->isChecked()));
}

int32_t TFrmAPIAnexosMain::Version() {
  FVersion = chkRectificatoria->isChecked() ? edtRectificatoria->value() : 0;
  return FVersion;
}

void TFrmAPIAnexosMain::chkRectificatoriaClick() {
  const bool marcado = chkRectificatoria->isChecked();
  edtRectificatoria->setEnabled(marcado);
  if (marcado)
    Proteger([this] { edtRectificatoria->setValue(ObtenerProximaVersion()); });
  else
    edtRectificatoria->setValue(0);  // the field shows its minimum; the version is 0 anyway
}

int32_t TFrmAPIAnexosMain::ObtenerProximaVersion() {
  return FHistorial->ObtenerProximaVersion(FechaDe(edtPeriodo), FURLPath,
                                           TipoEnvio().toStdString());
}

std::string TFrmAPIAnexosMain::ArmarMensajeJSON() {
  return annex::ArmarMensajeJSON(FechaDe(edtPeriodo), TipoEnvio().toStdString(), Version(),
                                 FModeloContenido->Tabla(), FModeloContenido->Formato());
}

void TFrmAPIAnexosMain::btnGuardarClick() {
  Proteger([this] {
    const QString archivo =
        Dialogos().GuardarArchivo(this, lblTitulo->text() + QStringLiteral(".json"),
                                  QStringLiteral("Archivos JSON (*.json)"), QStringLiteral("json"));
    if (archivo.isEmpty()) return;
    // Rendered whole before the file is touched: a rendering error leaves any old file alone.
    platform::WriteFileAtomically(archivo.toStdString(),
                                  annex::MensajeJSONComoTexto(ArmarMensajeJSON()),
                                  platform::FileAccess::OwnerOnly);
  });
}

// ---------------------------------------------------------------------------------------------
// Send

void TFrmAPIAnexosMain::btnEnviarClick() {
  if (!FLibro) {
    Dialogos().Informacion(
        this, QString::fromUtf8("Información"),
        QStringLiteral("Debe seleccionar un archivo excel para enviar el anexo"));
    return;
  }
  if (FLogEnvio || FLeyendoSituacion) return;  // one send at a time
  // Errors of the review are sent only when the user says so, having read them.
  if (!FRevision->ConfirmarEnvio(this)) return;
  // What the history says of this annex and period is read aside (a slow disk must not stop the
  // window); the questions and the summary follow when it is known.
  const bool rectificativa = chkRectificatoria->isChecked();
  const TDateTime periodo = FechaDe(edtPeriodo);
  const int32_t version = Version();
  auto situacion = std::make_shared<TSituacionEnvio>();
  FLeyendoSituacion = true;
  FSituacionEnvio.Iniciar(
      this,
      [situacion, periodo, urlPath = FURLPath, rectificativa, version] {
        *situacion = LeerSituacionEnvio(periodo, urlPath, rectificativa, version);
      },
      [this, situacion, libro = FLibro](std::exception_ptr error) {
        FLeyendoSituacion = false;
        if (error) {
          Dialogos().Error(this, TextoDeError(error));
          return;
        }
        // The annex or the workbook changed meanwhile: that send is not the one asked for.
        if (libro != FLibro || situacion->urlPath != FURLPath) return;
        Proteger([this, situacion] { EnviarAnexo(*situacion); });
      });
}

TResumenEnvio TFrmAPIAnexosMain::ResumenDelEnvio(const TSituacionEnvio& situacion) {
  const TDateTime periodo = situacion.periodo;
  const bool rectificativa = situacion.rectificativa;
  const int32_t version = situacion.version;
  TResumenEnvio r;
  const DateParts d = DecodeDate(periodo);
  r.anexo = FAnexo ? QString::fromUtf8(FAnexo->caption) : QString::fromStdString(FURLPath);
  r.periodo = QStringLiteral("%1/%2")
                  .arg(d.month, 2, 10, QLatin1Char('0'))
                  .arg(d.year, 4, 10, QLatin1Char('0'));
  r.version = rectificativa ? version : 0;
  r.filas = static_cast<qint64>(FModeloContenido->Tabla().RowCount());
  r.libro = QFileInfo(QString::fromStdString(FLibro->Archivo)).fileName();
  const QString deAnexo = r.anexo + QString::fromUtf8(" del período ") + r.periodo;

  // What makes the send unusual, most serious first; each is a reason for Cancelar as default.
  const auto& sinConfirmar = situacion.sinConfirmar;
  if (sinConfirmar.size() == 1)
    r.inusual << QString::fromUtf8(
                     "Hay un envío sin confirmar de %1: el servicio pudo haberlo "
                     "recibido.")
                     .arg(deAnexo);
  else if (sinConfirmar.size() > 1)
    r.inusual << QString::fromUtf8(
                     "Hay %1 envíos sin confirmar de %2: el servicio pudo haberlos "
                     "recibido.")
                     .arg(sinConfirmar.size())
                     .arg(deAnexo);
  if (!rectificativa && situacion.originales > 0)
    r.inusual << QString::fromUtf8("Ya hay un envío original de %1: este sería otro original.")
                     .arg(deAnexo);

  std::vector<annex::Finding> hallazgos;
  if (const TMarcasRevision* marcas = FRevision->Marcas()) hallazgos = marcas->Hallazgos();
  const QDate hoy = FArranque.hoy;
  const std::optional<annex::Finding> futuro =
      annex::ReviewPeriod(periodo, EncodeDate(hoy.year(), hoy.month(), hoy.day()));
  if (futuro) hallazgos.push_back(*futuro);
  const annex::FindingCount cuenta = annex::CountFindings(hallazgos);
  r.errores = static_cast<qint64>(cuenta.errors);
  r.avisos = static_cast<qint64>(cuenta.warnings);
  constexpr size_t kErroresEnResumen = 3;
  size_t listados = 0;
  for (const annex::Finding& h : hallazgos) {
    if (h.severity != annex::Severity::Error) continue;
    if (listados++ < kErroresEnResumen)
      r.inusual << QString::fromUtf8("Error aceptado: ") +
                       QString::fromStdString(annex::FindingWithPlace(h));
  }
  if (cuenta.errors > kErroresEnResumen)
    r.inusual << QString::fromUtf8("y %1 errores más de la revisión del libro.")
                     .arg(cuenta.errors - kErroresEnResumen);
  if (r.filas == 0 && cuenta.errors == 0)
    r.inusual << QString::fromUtf8("El libro no tiene filas de datos: se enviarían 0 filas.");
  // A period after this month is only an aviso of the review, but an unusual send all the same.
  if (futuro) r.inusual << QString::fromStdString(futuro->text) + QLatin1Char('.');
  return r;
}

void TFrmAPIAnexosMain::EnviarAnexo(const TSituacionEnvio& situacion) {
  const bool rectificativa = situacion.rectificativa;
  const TDateTime periodo = situacion.periodo;
  const int32_t version = situacion.version;
  if (!PreguntarAntesDeEnviar(this, situacion)) return;
  const TResumenEnvio resumen = ResumenDelEnvio(situacion);
  if (!Dialogos().ConfirmarEnvio(this, resumen)) return;

  TFrmLogEnvio dlg(Endpoint(), FHistorial->Registro(), this);
  dlg.Token = FToken;
  dlg.URLMethod = FURLPath;
  dlg.Periodo = periodo;
  dlg.Tipo = TipoEnvio().toStdString();
  dlg.Version = version;
  dlg.Archivo = FLibro->Archivo;
  // The message is made and journaled on the exchange's thread: for 65,535 rows that is seconds
  // of work and of disk, which the window must not wait for; the workbook's bytes (megabytes)
  // are copied there too. The grid cannot change meanwhile: the log window is modal, and the
  // workbook's read is kept by the shared pointer.
  const annex::SheetTable* tabla = &FModeloContenido->Tabla();
  dlg.Preparar = [tabla, fs = FModeloContenido->Formato(), libro = FLibro, periodo, tipo = dlg.Tipo,
                  version, urlPath = FURLPath, resumen,
                  usuario = FUsuarioServicio](api::TLogEnvio& envio) {
    // The workbook stored is the one whose rows are in the grid, as it was read at the import.
    const TEnvioArmado armado = ArmarEnvio(periodo, tipo, version, urlPath, *tabla, fs, *libro);
    // Journaled with the number the user confirmed, before anything leaves, and with what the
    // user accepted in the summary: the record keeps both.
    api::TDatosEnvio enCurso = armado.Registro;
    enCurso.Auditoria.ArchivoNombre = std::filesystem::path(libro->Archivo).filename().string();
    enCurso.Auditoria.UsuarioServicio = usuario;
    enCurso.Auditoria.Filas = static_cast<int32_t>(resumen.filas);
    enCurso.Auditoria.ErroresAceptados = static_cast<int32_t>(resumen.errores);
    enCurso.Auditoria.AvisosAceptados = static_cast<int32_t>(resumen.avisos);
    envio.Auditoria = enCurso.Auditoria;
    history::AnotarEnvioEnCurso(enCurso, false, true);
    envio.JSONObject = armado.Mensaje;
    envio.ArchivoBytes = armado.Registro.ArchivoBytes;
    envio.Iniciado = enCurso.Iniciado;
  };
  FLogEnvio = &dlg;
  dlg.exec();
  FLogEnvio = nullptr;
  ProponerVersion();
  ActualizarBotonSinConfirmar();
  if (FCerrarAlTerminarEnvio) QTimer::singleShot(0, this, &QWidget::close);
}

void TFrmAPIAnexosMain::closeEvent(QCloseEvent* e) {
  if (FLogEnvio && !FLogEnvio->Terminado()) {
    // An annex on its way may be accepted by the service: leaving now would lose its answer and
    // its record. The log window says so and the program closes when the send has ended.
    e->ignore();
    FCerrarAlTerminarEnvio = true;
    FLogEnvio->CerrarAlTerminar();
    return;
  }
  QMainWindow::closeEvent(e);
}

}  // namespace velmora::app
