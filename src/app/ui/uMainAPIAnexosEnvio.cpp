// The send bar of the main window: the period, the rectification number, the message saved as
// text, and the send through the log window with the history record built with its message.
#include "app/ui/uMainAPIAnexos.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QSpinBox>
#include <filesystem>

#include "annex/uMensajeJSON.h"
#include "app/ui/uArmadoEnvio.h"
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
  // Errors of the review are sent only when the user says so, having read them.
  if (!FRevision->ConfirmarEnvio(this)) return;
  Proteger([this] { EnviarAnexo(); });
}

void TFrmAPIAnexosMain::EnviarAnexo() {
  const bool rectificativa = chkRectificatoria->isChecked();
  if (!PreguntarAntesDeEnviar(this, FechaDe(edtPeriodo), FURLPath, rectificativa, Version()))
    return;
  TFrmLogEnvio dlg(Endpoint(), FHistorial->Registro(), this);
  dlg.Token = FToken;
  // The workbook stored is the one whose rows are in the grid, as it was read at the import.
  const TEnvioArmado envio =
      ArmarEnvio(FechaDe(edtPeriodo), TipoEnvio().toStdString(), Version(), FURLPath,
                 FModeloContenido->Tabla(), FModeloContenido->Formato(), *FLibro);
  // Journaled here, with the number the user confirmed, before the log window sends it.
  api::TDatosEnvio enCurso = envio.Registro;
  enCurso.Auditoria.ArchivoNombre = std::filesystem::path(FLibro->Archivo).filename().string();
  enCurso.Auditoria.UsuarioServicio = FUsuarioServicio;
  enCurso.Auditoria.Filas = static_cast<int32_t>(FModeloContenido->Tabla().RowCount());
  if (const TMarcasRevision* marcas = FRevision->Marcas()) {
    enCurso.Auditoria.ErroresAceptados = static_cast<int32_t>(marcas->Cuenta().errors);
    enCurso.Auditoria.AvisosAceptados = static_cast<int32_t>(marcas->Cuenta().warnings);
  }
  history::AnotarEnvioEnCurso(enCurso, false, true);
  dlg.Iniciado = enCurso.Iniciado;
  dlg.URLMethod = envio.Registro.URLMethod;
  dlg.JSONObject = envio.Mensaje;
  dlg.Periodo = envio.Registro.Periodo;
  dlg.Tipo = envio.Registro.Tipo;
  dlg.Version = envio.Registro.Version;
  dlg.Archivo = FLibro->Archivo;
  dlg.ArchivoBytes = envio.Registro.ArchivoBytes;
  dlg.exec();
  ProponerVersion();
}

}  // namespace velmora::app
