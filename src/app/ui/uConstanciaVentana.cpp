/*
 * Proposes a receipt file name from a send's operation id, then writes that send's PDF receipt
 * where the user chooses. The receipt's data is gathered before the save dialog opens, so an
 * unknown send fails before any file is picked.
 */
#include "app/ui/uConstanciaVentana.h"

#include <string>

#include "app/ui/uDialogos.h"
#include "history/uAPIAnexosEntidades.h"
#include "receipt/uConstanciaPDF.h"
#include "receipt/uDatosConstancia.h"

namespace velmora::app {

QString NombreConstanciaPropuesto(const std::string& operationId) {
  QString nombre = QString::fromUtf8(operationId);
  for (QChar& c : nombre)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20) c = QLatin1Char('_');
  if (nombre.isEmpty() || nombre == QLatin1String(".") || nombre == QLatin1String(".."))
    nombre = QStringLiteral("envio");
  return QStringLiteral("constancia-") + nombre + QStringLiteral(".pdf");
}

QString GuardarConstanciaEnvio(QWidget* padre, int32_t apiEnvioID, const std::string& operationId) {
  // The data first: an unknown send or a missing workbook is said before asking for a file.
  receipt::TDatosConstancia datos =
      receipt::ArmarDatosConstancia(apiEnvioID, AhoraLocal());
  const QString ruta =
      Dialogos().GuardarArchivo(padre, NombreConstanciaPropuesto(operationId),
                                QStringLiteral("Documentos PDF (*.pdf)"), QStringLiteral("pdf"));
  if (ruta.isEmpty()) return {};
  // Set again after the dialog, so the receipt carries the moment it was written, not the moment
  // the dialog opened.
  datos.MomentoConstancia = AhoraLocal();
  receipt::GuardarConstanciaPDF(datos, ruta.toStdString());
  return ruta;
}

}  // namespace velmora::app
