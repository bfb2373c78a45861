// The history panel of the main window: the filters, the lower grid of sends, the status
// consultation of a send, the download of its stored workbook, and the copy of a cell.
#include "app/ui/uMainAPIAnexos.h"
#include "history/uEnviosEnCurso.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <vector>

#include "app/ui/uFrmLogEnvio.h"
#include "app/ui/uGrillaDatos.h"
#include "app/ui/uAccesoHistorial.h"
#include "app/ui/uMainAPIAnexosComun.h"
#include "app/ui/uModeloEnvios.h"
#include "app/ui/uRevisionHoja.h"
#include "app/ui/uNombreArchivoEnviado.h"
#include "app/ui/uConstanciaVentana.h"
#include "app/ui/uPanelCopia.h"
#include "app/ui/uPanelPendientes.h"
#include "app/ui/uLibrosParaPersonas.h"
#include "history/uConexionHistorial.h"
#include "history/uCopiaHistorial.h"
#include "settings/Settings.h"
#include "settings/TIniFile.h"
#include "core/Platform.h"

namespace velmora::app {

using namespace ventana;

void TFrmAPIAnexosMain::ebtnVerEnviosClick() { MostrarEnviosRealizados(); }

void TFrmAPIAnexosMain::MostrarEnviosRealizados() {
  pnlArchivo->setVisible(false);
  pnlBottom->setVisible(false);
  nxtgrdContenidoExcel->setVisible(false);
  FRevision->MostrarPanel(false);
  pnlFiltros->setVisible(true);
  nxtgrdEnviosRealizados->setVisible(true);
  ActualizarLineaFilas();
  ActualizarBotonSinConfirmar();
}

void TFrmAPIAnexosMain::ActualizarBotonSinConfirmar() {
  if (!btnSinConfirmar || FEnPreparacionBD) return;
  size_t cuantos = 0;
  try {
    cuantos = history::EnviosSinConfirmar().size();
  } catch (const std::exception&) {
    // Without a history there is nothing to count; the list says why when it is opened.
  }
  btnSinConfirmar->setText(cuantos == 0
                               ? QString::fromUtf8("Envíos &sin confirmar")
                               : QString::fromUtf8("Envíos &sin confirmar (%1)").arg(cuantos));
}

void TFrmAPIAnexosMain::btnFiltrarClick() { CargarEnviosRealizados(); }

void TFrmAPIAnexosMain::CargarEnviosRealizados() {
  FModeloEnvios->Vaciar();
  // A range that ends before it starts lists nothing; said, it is not taken for an empty history.
  if (edtFechaInicio->date() > edtFechaFin->date()) {
    Dialogos().Informacion(this, QString::fromUtf8("Información"),
                           QString::fromUtf8("La fecha de inicio (") +
                               edtFechaInicio->date().toString(QStringLiteral("dd/MM/yyyy")) +
                               QString::fromUtf8(") es posterior a la fecha de fin (") +
                               edtFechaFin->date().toString(QStringLiteral("dd/MM/yyyy")) +
                               QString::fromUtf8("): no hay envíos que mostrar."));
    return;
  }
  Proteger([this] {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<TFilaEnvio> filas;
    try {
      filas = FHistorial->CargarEnviosRealizados(FechaDe(edtFechaInicio), FechaDe(edtFechaFin));
    } catch (...) {
      QApplication::restoreOverrideCursor();
      throw;
    }
    QApplication::restoreOverrideCursor();
    FModeloEnvios->Cargar(std::move(filas));
    nxtgrdEnviosRealizados->resizeColumnToContents(TModeloEnvios::colResultado);
    if (nxtgrdEnviosRealizados->columnWidth(TModeloEnvios::colResultado) < 137)
      nxtgrdEnviosRealizados->setColumnWidth(TModeloEnvios::colResultado, 137);
    // The date and time of a send are wider than the column's first width in most fonts.
    nxtgrdEnviosRealizados->resizeColumnToContents(TModeloEnvios::colMomento);
    if (nxtgrdEnviosRealizados->columnWidth(TModeloEnvios::colMomento) < 120)
      nxtgrdEnviosRealizados->setColumnWidth(TModeloEnvios::colMomento, 120);
  });
}

void TFrmAPIAnexosMain::nxtgrdEnviosRealizadosCellDblClick() { ConsultarEnvio(); }

void TFrmAPIAnexosMain::ConsultarEnvio() {
  const int fila = nxtgrdEnviosRealizados->FilaSeleccionada();
  if (fila < 0) return;
  const int32_t consultado = FModeloEnvios->Filas().at(static_cast<size_t>(fila)).APIEnvioID;
  Proteger([this, fila] {
    TFrmLogEnvio dlg(Endpoint(), FHistorial->Registro(), this);
    dlg.Token = FToken;
    dlg.IDEnvio = FModeloEnvios->Filas().at(static_cast<size_t>(fila)).IdentificacionEnvio;
    dlg.ModoConsulta = true;
    dlg.exec();
  });
  CargarEnviosRealizados();
  // The cursor stays on the send just consulted, wherever the reload put it.
  const auto& filas = FModeloEnvios->Filas();
  for (size_t i = 0; i < filas.size(); ++i)
    if (filas[i].APIEnvioID == consultado) {
      nxtgrdEnviosRealizados->SeleccionarFilaTabla(static_cast<int>(i));
      break;
    }
}

void TFrmAPIAnexosMain::DescargarArchivoenviado1Click() {
  if (nxtgrdEnviosRealizados->FilaSeleccionada() < 0) return;
  Proteger([this] { GuardarArchivoEnviado(); });
}

void TFrmAPIAnexosMain::GuardarArchivoEnviado() {
  const int fila = nxtgrdEnviosRealizados->FilaSeleccionada();
  if (fila < 0) return;
  const TFilaEnvio& envio = FModeloEnvios->Filas().at(static_cast<size_t>(fila));
  const std::string bytes = FHistorial->LeerArchivoEnviado(envio.APIEnvioID);
  // The stored workbook keeps its format: a ZIP container is an .xlsx.
  const bool xlsx = EsLibroXlsx(bytes);
  const QString archivo = Dialogos().GuardarArchivo(
      this, QString::fromStdString(NombreArchivoEnviado(envio, bytes)),
      xlsx ? QStringLiteral("Archivos excel (*.xlsx)") : QStringLiteral("Archivos excel (*.xls)"),
      xlsx ? QStringLiteral("xlsx") : QStringLiteral("xls"));
  if (archivo.isEmpty()) return;
  platform::WriteFileAtomically(archivo.toStdString(), bytes, platform::FileAccess::OwnerOnly);
}

TPanelPendientes* TFrmAPIAnexosMain::CrearPanelPendientes(QWidget* padre) {
  TPanelPendientes::TOrigen origen;
  // The sends the grid lists: rows its filter line hides are not asked for.
  origen.Envios = [this] {
    std::vector<TFilaEnvio> listados;
    for (size_t i = 0; i < FModeloEnvios->FilasTotales(); ++i)
      if (FModeloEnvios->FilaVisible(i)) listados.push_back(FModeloEnvios->Filas()[i]);
    return listados;
  };
  origen.Token = [this] { return FToken; };
  origen.Endpoint = [this] { return Endpoint(); };
  origen.Registro = [this]() -> api::IRegistroEnvios& { return FHistorial->Registro(); };
  auto* panel = new TPanelPendientes(std::move(origen), padre);
  // The run owns the history until it ends: nothing else may query or send meanwhile.
  const auto habilitar = [this](bool si) {
    jvxprsMenu->setEnabled(si);
    btnFiltrar->setEnabled(si);
    btnExportar->setEnabled(si);
    nxtgrdEnviosRealizados->setEnabled(si);
  };
  connect(panel, &TPanelPendientes::iniciado, this, [habilitar] { habilitar(false); });
  connect(panel, &TPanelPendientes::terminado, this, [this, habilitar] {
    habilitar(true);
    CargarEnviosRealizados();
  });
  return panel;
}

QWidget* TFrmAPIAnexosMain::CrearPanelCopia(QWidget* padre) {
  TPanelCopia::TOrigen origen;
  origen.Configuracion = [this] {
    return settings::LeerConfiguracionBD(settings::TIniFile(FSettingsPath));
  };
  // The restore replaces the file only when nobody has it open, this window included.
  origen.Soltar = [] { history::LiberarConexionBD(); };
  origen.Reabrir = [this] { PrepararBaseDeDatos(); };
  pnlCopia = new TPanelCopia(std::move(origen), padre);
  const auto habilitar = [this](bool si) {
    jvxprsMenu->setEnabled(si);
    btnFiltrar->setEnabled(si);
    nxtgrdEnviosRealizados->setEnabled(si);
    if (pnlPendientes) pnlPendientes->setEnabled(si);
  };
  connect(pnlCopia, &TPanelCopia::iniciado, this, [habilitar] { habilitar(false); });
  connect(pnlCopia, &TPanelCopia::terminado, this,
          [habilitar](bool, const QString&) { habilitar(true); });
  // The restored history is listed once it is open again.
  connect(this, &TFrmAPIAnexosMain::baseDeDatosPreparada, this, [this](bool ok) {
    if (ok && nxtgrdEnviosRealizados->isVisible()) CargarEnviosRealizados();
  });
  return pnlCopia;
}

void TFrmAPIAnexosMain::AvisarCopias() {
  const auto avisos = history::TomarAvisosCopia();
  if (avisos.empty()) return;
  QString texto;
  for (const auto& a : avisos) texto += (texto.isEmpty() ? "" : "\n\n") + Utf8(a);
  Dialogos().Informacion(this, QString::fromUtf8("Información"), texto);
}

void TFrmAPIAnexosMain::IniciarCopiaSemanal() {
  if (FCopiaSemanalHecha) return;
  FCopiaSemanalHecha = true;
  const settings::TIniFile ini(FSettingsPath);
  const settings::TCopiasAutomaticas automaticas = settings::LeerCopiasAutomaticas(ini);
  if (automaticas.Carpeta.empty()) return;
  const settings::TConfiguracionBD c = settings::LeerConfiguracionBD(ini);
  FCopiaSemanal.Iniciar(
      this,
      [c, automaticas, hoy = FArranque.hoy] {
        history::CopiaSemanalSiCorresponde(c, automaticas,
                                           EncodeDate(hoy.year(), hoy.month(), hoy.day()));
      },
      [this](std::exception_ptr) {
        // Said in the status line: a box every week would be a nuisance; a failure is a box.
        for (const auto& a : history::TomarAvisosCopia()) {
          if (a.rfind("No se pudo", 0) == 0)
            Dialogos().Error(this, Utf8(a));
          else
            lblBaseDatos->setText(Utf8(a));
        }
      });
}

void TFrmAPIAnexosMain::ConstanciaEnvioPDF1Click() {
  const int fila = nxtgrdEnviosRealizados->FilaSeleccionada();
  if (fila < 0) return;
  const TFilaEnvio& envio = FModeloEnvios->Filas().at(static_cast<size_t>(fila));
  Proteger([this, id = envio.APIEnvioID, op = envio.IdentificacionEnvio] {
    GuardarConstanciaEnvio(this, id, op);
  });
}

void TFrmAPIAnexosMain::ExportarEnviosListados() {
  std::vector<int32_t> listados;
  TDateTime desde = FechaDe(edtFechaInicio), hasta = FechaDe(edtFechaFin);
  // The dates may have changed since the list was loaded: the range covers what it shows.
  for (size_t i = 0; i < FModeloEnvios->FilasTotales(); ++i) {
    if (!FModeloEnvios->FilaVisible(i)) continue;
    const TFilaEnvio& f = FModeloEnvios->Filas()[i];
    listados.push_back(f.APIEnvioID);
    desde = std::min(desde, f.Periodo);
    hasta = std::max(hasta, f.Periodo);
  }
  if (listados.empty()) {
    Dialogos().Informacion(this, QString::fromUtf8("Información"),
                           QString::fromUtf8("No hay envíos listados para exportar: elija las "
                                             "fechas y pulse \"Filtrar\"."));
    return;
  }
  Proteger([&] { ExportarHistorial(this, desde, hasta, listados); });
}

void TFrmAPIAnexosMain::nxtgrdEnviosRealizadosCopiarSolicitado() { CopiarCeldaPortapapeles(); }

void TFrmAPIAnexosMain::CopiarCeldaPortapapeles() {
  const QModelIndex i = nxtgrdEnviosRealizados->currentIndex();
  if (nxtgrdEnviosRealizados->FilaSeleccionada() < 0 || !i.isValid()) return;
  QGuiApplication::clipboard()->setText(i.data().toString());
}

}  // namespace velmora::app
