/*
 * Both saves go through ElegirArchivoXlsx, which shows the save dialog and, for a file already
 * there, asks whether to replace it with No as the default. An empty answer ends each save before
 * any data is read or written.
 */
#include "app/ui/uLibrosParaPersonas.h"

#include <QFileInfo>

#include "app/ui/uDialogos.h"
#include "export/ExportacionHistorial.h"
#include "export/PlantillaAnexo.h"

namespace velmora::app {

QString ElegirArchivoXlsx(QWidget* padre, const std::string& nombrePropuesto) {
  const QString archivo =
      Dialogos().GuardarArchivo(padre, QString::fromStdString(nombrePropuesto),
                                QStringLiteral("Libros de Excel (*.xlsx)"), QStringLiteral("xlsx"));
  // An empty name means the dialog was cancelled; the replace question is then never asked.
  if (archivo.isEmpty()) return QString();
  if (QFileInfo::exists(archivo) &&
      !Dialogos().PreguntaNoPorDefecto(
          padre, QStringLiteral("Reemplazar archivo"),
          QString::fromUtf8("El archivo \"") + QFileInfo(archivo).fileName() +
              QString::fromUtf8("\" ya existe en esa carpeta. ¿Desea reemplazarlo?")))
    return QString();
  return archivo;
}

bool GuardarPlantilla(QWidget* padre, const annex::AnnexEntry& anexo) {
  const QString archivo = ElegirArchivoXlsx(padre, exportacion::NombrePlantilla(anexo));
  if (archivo.isEmpty()) return false;
  exportacion::EscribirPlantilla(anexo, archivo.toStdString());
  return true;
}

bool ExportarHistorial(QWidget* padre, TDateTime desde, TDateTime hasta,
                       const std::vector<int32_t>& listados) {
  const QString archivo = ElegirArchivoXlsx(padre, exportacion::NombreExportacion(desde, hasta));
  if (archivo.isEmpty()) return false;
  // The range's data is loaded first and then trimmed to the listed sends, so the workbook holds
  // only what the grid shows.
  exportacion::TDatosExportacion datos = exportacion::CargarDatosExportacion(desde, hasta);
  exportacion::ConservarEnvios(datos, listados);
  exportacion::EscribirHistorialXlsx(datos, archivo.toStdString());
  return true;
}

}  // namespace velmora::app
