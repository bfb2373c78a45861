// The import panel of the main window: the columns of the annex picked, the file field and its
// dialog, the import on its own thread with its progress bar, the upper grid and the workbook its
// rows came from.
#include "app/ui/uMainAPIAnexos.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QFrame>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <memory>

#include "annex/ImportarExcel.h"
#include "annex/LibroImportado.h"
#include "app/ui/uGrillaDatos.h"
#include "app/ui/uMainAPIAnexosComun.h"
#include "app/ui/uModeloHojaCalculo.h"
#include "app/ui/uRevisionHoja.h"

namespace velmora::app {

using namespace ventana;

void TFrmAPIAnexosMain::ConfigurarColumnasAnexo(const annex::AnnexEntry& entry) {
  pnlFiltros->setVisible(false);
  nxtgrdEnviosRealizados->setVisible(false);
  pnlBottom->setVisible(true);
  pnlArchivo->setVisible(true);
  nxtgrdContenidoExcel->setVisible(true);
  FVersion = 0;
  FAnexo = &entry;
  btnPlantilla->setEnabled(true);
  ++FGeneracionColumnas;  // an import still running belongs to the previous columns
  // The rows and the workbook belong to the annex they were imported for: another annex starts
  // empty, so nothing of one annex can be sent (or stored) as another.
  FModeloContenido->Cambiar(
      [&](annex::SheetTable& t) { t.SetColumns(annex::ColumnSpecsFor(entry)); });
  FLibro.reset();
  FRevision->Limpiar();
  edtArchivoExcel->clear();
  nxtgrdContenidoExcel->AjustarColumnas();
  OrdenTabulacion();  // the filter boxes were made anew with the columns
  ActualizarLineaFilas();
  if (!Importando()) edtArchivoExcel->setEnabled(true);
}

void TFrmAPIAnexosMain::BuscarArchivoExcel() {
  if (!edtArchivoExcel->isEnabled()) return;
  const QString elegido = Dialogos().AbrirArchivo(this, edtArchivoExcel->text(),
                                                  QStringLiteral("Archivos Excel (*.xls *.xlsx);;"
                                                                 "Archivos Excel 97-2003 (*.xls)"));
  // A cancelled dialog hands back the name the field already held: that workbook is read again.
  edtArchivoExcelAfterDialog(elegido.isEmpty() ? edtArchivoExcel->text() : elegido);
}

void TFrmAPIAnexosMain::edtArchivoExcelAfterDialog(const QString& fileName) {
  ImportarExcel(fileName);
}

void TFrmAPIAnexosMain::ImportarExcel(const QString& fileName) {
  if (fileName.isEmpty() || !FAnexo || Importando()) return;
  // The rows are read aside on their own thread and replace the grid's when the whole workbook
  // was read; the window keeps painting and the bar shows the reader's progress.
  auto tabla = std::make_shared<annex::SheetTable>();
  auto libro = std::make_shared<annex::TLibroImportado>();
  auto marcas = std::make_shared<std::shared_ptr<const TMarcasRevision>>();
  tabla->SetColumns(FModeloContenido->Tabla().Columns());
  const annex::AnnexEntry* anexo = FAnexo;
  const std::string nombre = fileName.toStdString();
  const FormatSettings fs = FModeloContenido->Formato();
  const int generacion = FGeneracionColumnas;
  auto ultimo = std::make_shared<int>(-1);
  FImportando = true;
  edtArchivoExcel->setEnabled(false);
  prgImportacion->setValue(0);
  prgImportacion->setVisible(true);
  QApplication::setOverrideCursor(Qt::BusyCursor);
  FImportacion.Iniciar(
      this,
      [this, tabla, libro, marcas, anexo, nombre, fs, ultimo] {
        *libro = annex::ImportarLibro(*anexo, nombre, fs, *tabla, [this, ultimo](double avance) {
          const int v = static_cast<int>(avance * 100);
          if (v == *ultimo) return;
          *ultimo = v;
          EnHiloDe(this, [this, v] { prgImportacion->setValue(v); });
        });
        // Reviewed here, off the window's thread: a big workbook can have many findings.
        *marcas = std::make_shared<TMarcasRevision>(
            annex::ReviewImport(*anexo, *tabla, libro->Relevamiento), *tabla);
      },
      [this, tabla, libro, marcas, fileName, generacion](std::exception_ptr error) {
        FImportando = false;
        QApplication::restoreOverrideCursor();
        prgImportacion->setVisible(false);
        edtArchivoExcel->setEnabled(FAnexo != nullptr);
        if (generacion != FGeneracionColumnas) {
          emit importacionTerminada(false);  // another annex was picked meanwhile
          return;
        }
        if (error) {
          // The field keeps the name it showed before; the grid is as it was.
          Dialogos().Error(this, TextoDeError(error));
          emit importacionTerminada(false);
          return;
        }
        FModeloContenido->Cambiar([&](annex::SheetTable& t) { t.Swap(*tabla); });
        FRevision->Mostrar(*marcas);
        FLibro = libro;
        edtArchivoExcel->setText(fileName);
        nxtgrdContenidoExcel->AjustarColumnas();
        emit importacionTerminada(true);
      });
}

void TFrmAPIAnexosMain::CopiarSeleccionContenido() {
  const QString texto = nxtgrdContenidoExcel->TextoSeleccion();
  if (!texto.isEmpty()) QGuiApplication::clipboard()->setText(texto);
}

}  // namespace velmora::app
