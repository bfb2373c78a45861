// The main window: the side bar of annex kinds, the imported rows in the upper grid, the period
// and rectification settings, saving the message as text, sending it through the log window,
// the history view, and the sign-in, stored credentials and About box. It holds the session's
// bearer token for the life of the program.
//
// Its jobs live in units of their own: the layout (uMainAPIAnexosDiseno.cpp), the import panel
// (uMainAPIAnexosImportacion.cpp), the history panel (uMainAPIAnexosHistorial.cpp), the start-up
// (uMainAPIAnexosArranque.cpp), the send bar with the message and its history record
// (uMainAPIAnexosEnvio.cpp over uArmadoEnvio), and the window with its side bar
// (uMainAPIAnexos.cpp).
//
// Start-up runs each step on its own, reporting its error in a box, so the window always opens
// complete: the history database and the automatic sign-in (each on its own thread: the window
// opens at once, the status line says what is under way, and the annex buttons come alive when
// the service has answered), the default period. History operations wait for the database.
//
// The status line under the grids tells the rows of the grid in view: "N filas", or while a
// filter hides some "M visibles de N (se envían todas)" (a send always takes every row).
// The workbook import also runs on a thread of its own with a progress bar; the window stays
// responsive meanwhile. Everything else runs on the user-interface thread.
#pragma once

#include <QDate>
#include <QRect>
#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "annex/uAnexosJSONObjects.h"
#include "api/HttpClient.h"
#include "annex/LibroImportado.h"
#include "api/uAPIConnect.h"
#include "app/ui/uTrabajoFondo.h"
#include "core/DateTime.h"
#include "core/FormatSettings.h"

class QAction;
class QCheckBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QToolButton;
class QVBoxLayout;

namespace velmora::app {

class TFrmLogEnvio;
class TModeloEnvios;
class TModeloHojaCalculo;
struct TResumenEnvio;
struct TSituacionEnvio;
class TNxGrilla;
class TRevisionHoja;
class TAccesoHistorial;
class TPanelPendientes;
class TPanelCopia;

// Where the window opens: its designed size, smaller when the screen's free area (`disponible`,
// without panels) is smaller, placed so that the whole window and its title bar are inside it.
QRect GeometriaInicial(QSize deseado, const QRect& disponible);

// The row counts of the status line (seEnvianTodas: the grid whose rows are all sent).
QString TextoLineaFilas(int visibles, int total, bool seEnvianTodas);

class TFrmAPIAnexosMain : public QMainWindow {
  Q_OBJECT
 public:
  // What start-up may take from outside (tests fix the date; empty values mean the real ones).
  struct TArranque {
    QDate hoy;                     // today's date
    std::string nombreEjecutable;  // the key of the credential blob
    FormatSettings formato = FormatSettings::FromEnvironment();
  };

  explicit TFrmAPIAnexosMain(const std::string& settingsPath, QWidget* parent = nullptr);
  TFrmAPIAnexosMain(const std::string& settingsPath, const TArranque& arranque,
                    QWidget* parent = nullptr);
  ~TFrmAPIAnexosMain() override;

  // "rectificativa" when the rectification box is checked, else "original".
  QString TipoEnvio() const;
  // The rectification number when the box is checked, else 0; also kept as FVersion.
  int32_t Version();

  const std::string& Token() const { return FToken; }
  const std::string& URLPath() const { return FURLPath; }
  TModeloHojaCalculo* ModeloContenido() const { return FModeloContenido; }
  TModeloEnvios* ModeloEnvios() const { return FModeloEnvios; }
  bool Importando() const { return FImportacion.Activo() || FImportando; }
  bool LoginAutomaticoEnCurso() const { return FLoginAuto.Activo() || FEnLoginAuto; }
  bool PreparandoBaseDeDatos() const { return FEnPreparacionBD; }
  // From "Enviar Anexo" until its questions, summary and log window are over.
  bool EnvioEnCurso() const { return FLeyendoSituacion || FLogEnvio; }

 signals:
  // An import ended (ok: the grid holds the workbook's rows).
  void importacionTerminada(bool ok);
  void loginAutomaticoTerminado();
  // The database set-up of start-up ended (ok: the history is open).
  void baseDeDatosPreparada(bool ok);

 private slots:
  // uMainAPIAnexos.cpp
  void ebtnLoginClick();
  void ebtnSobreVelmoraClick();
  // Deletes the remembered account (keyring item and settings), after asking; the session goes on.
  void OlvidarCuentaGuardada();
  // uMainAPIAnexosEnvio.cpp
  void edtPeriodoExit();
  void chkRectificatoriaClick();
  void btnEnviarClick();
  void btnGuardarClick();
  // uMainAPIAnexosHistorial.cpp
  void ebtnVerEnviosClick();
  void btnFiltrarClick();
  void nxtgrdEnviosRealizadosCellDblClick();
  void nxtgrdEnviosRealizadosCopiarSolicitado();
  void DescargarArchivoenviado1Click();
  void ConstanciaEnvioPDF1Click();

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override;
  // During a send the window does not close: it closes itself once the send has ended.
  void closeEvent(QCloseEvent* e) override;

 private:
  // The layout (uMainAPIAnexosDiseno.cpp).
  void CrearControles();
  QWidget* CrearBarraLateral();
  QFrame* CrearCabecera();
  QFrame* CrearFiltros();
  TPanelPendientes* CrearPanelPendientes(QWidget* padre);  // uMainAPIAnexosHistorial.cpp
  QWidget* CrearPanelCopia(QWidget* padre);                // uMainAPIAnexosHistorial.cpp
  QFrame* CrearPanelArchivo();
  void CrearGrillas(QVBoxLayout* app);
  QFrame* CrearPie();
  void CrearLineaEstado();
  void OrdenTabulacion();
  void ActualizarLineaFilas();
  // "Envíos sin confirmar (N)": the count read from the history (no count when it cannot be read).
  void ActualizarBotonSinConfirmar();

  // The start-up (uMainAPIAnexosArranque.cpp).
  void FormCreate();
  void PrepararBaseDeDatos();
  void LoginAutomatico();
  // After an automatic sign-in with a blob: once, the offer to move it into the keyring.
  void OfrecerPasarAlLlavero();

  // The side bar (uMainAPIAnexos.cpp).
  void AnexoClick(const annex::AnnexEntry& entry, QToolButton* boton);
  void HabilitarAnexos();
  void GuardarCredenciales(const QString& usuario, const QString& clave);

  // The import panel (uMainAPIAnexosImportacion.cpp).
  void ConfigurarColumnasAnexo(const annex::AnnexEntry& entry);
  void BuscarArchivoExcel();
  void edtArchivoExcelAfterDialog(const QString& fileName);
  void ImportarExcel(const QString& fileName);
  void CopiarSeleccionContenido();

  // The message and the send (uMainAPIAnexosEnvio.cpp).
  std::string ArmarMensajeJSON();
  void EnviarAnexo(const TSituacionEnvio& situacion);
  // What the summary before the send states (history and review included).
  TResumenEnvio ResumenDelEnvio(const TSituacionEnvio& situacion);
  int32_t ObtenerProximaVersion();
  // Shows the number to propose for the annex and period now chosen (rectification only).
  void ProponerVersion();

  // The history panel (uMainAPIAnexosHistorial.cpp).
  void MostrarEnviosRealizados();
  void CargarEnviosRealizados();
  void ConsultarEnvio();
  void GuardarArchivoEnviado();
  void CopiarCeldaPortapapeles();
  // "Exportar…": the sends the grid shows, to a workbook.
  void ExportarEnviosListados();
  // What the history's backups have to say (a backup before new tables), and the week's
  // automatic backup when the settings ask for one.
  void AvisarCopias();
  void IniciarCopiaSemanal();

  api::TAPIEndpoint Endpoint() const;
  TDateTime FechaDe(const QDateEdit* edit) const;
  // Defined in uMainAPIAnexosComun.h.
  template <typename F>
  void Proteger(F&& f);

  std::string FSettingsPath;
  TArranque FArranque;
  std::string FToken;
  std::string FUsuarioServicio;  // the e-mail the session signed in with, kept with each send
  std::string FURLPath;
  int32_t FVersion = 0;
  const annex::AnnexEntry* FAnexo = nullptr;
  int FGeneracionColumnas = 0;
  // The workbook the grid's rows were imported from, with its bytes as read then; none until an
  // import succeeded for the annex shown.
  std::shared_ptr<const annex::TLibroImportado> FLibro;
  std::unique_ptr<TAccesoHistorial> FHistorial;

  // The log window of the send under way, if any; the window closes after it when asked to close
  // meanwhile (the close button, the end of the desktop session).
  TFrmLogEnvio* FLogEnvio = nullptr;
  bool FCerrarAlTerminarEnvio = false;
  TTrabajoFondo FSituacionEnvio;  // the history's word on the send, read before the questions
  bool FLeyendoSituacion = false;

  TTrabajoFondo FImportacion;
  bool FImportando = false;
  TTrabajoFondo FLoginAuto;
  bool FEnLoginAuto = false;
  bool FEnPreparacionBD = false;
  api::TCancelacion FCancelarLoginAuto;
  TTrabajoFondo FCopiaSemanal;
  bool FCopiaSemanalHecha = false;

  TModeloHojaCalculo* FModeloContenido = nullptr;
  TRevisionHoja* FRevision = nullptr;  // the review's marks, list and count (uRevisionHoja)
  TModeloEnvios* FModeloEnvios = nullptr;

  QScrollArea* jvxprsMenu = nullptr;
  QToolButton* ebtnLogin = nullptr;
  std::vector<QToolButton*> FBotonesAnexo;
  QToolButton* ebtnVerEnvios = nullptr;
  QToolButton* ebtnSobreVelmora = nullptr;
  QWidget* pnlApp = nullptr;
  QFrame* pnlHeader = nullptr;
  QLabel* lblTitulo = nullptr;
  QLabel* lblVersion = nullptr;
  QFrame* pnlFiltros = nullptr;
  QDateEdit* edtFechaInicio = nullptr;
  QDateEdit* edtFechaFin = nullptr;
  QPushButton* btnFiltrar = nullptr;
  QFrame* pnlArchivo = nullptr;
  QLineEdit* edtArchivoExcel = nullptr;
  QAction* actBuscarArchivo = nullptr;
  QProgressBar* prgImportacion = nullptr;
  TNxGrilla* nxtgrdContenidoExcel = nullptr;
  TNxGrilla* nxtgrdEnviosRealizados = nullptr;
  QFrame* pnlBottom = nullptr;
  QDateEdit* edtPeriodo = nullptr;
  QCheckBox* chkRectificatoria = nullptr;
  QSpinBox* edtRectificatoria = nullptr;
  QPushButton* btnGuardar = nullptr;
  QPushButton* btnEnviar = nullptr;
  QMenu* pmAdjuntos = nullptr;
  QAction* DescargarArchivoenviado1 = nullptr;
  QAction* ConstanciaEnvioPDF1 = nullptr;
  // "Actualizar pendientes" (uPanelPendientes); while it runs, nothing else uses the history.
  TPanelPendientes* pnlPendientes = nullptr;
  QPushButton* btnSinConfirmar = nullptr;
  TPanelCopia* pnlCopia = nullptr;
  QLabel* lblBaseDatos = nullptr;
  QLabel* lblSesion = nullptr;
  QLabel* lblFilas = nullptr;
  // "Plantilla…" of the annex shown and "Exportar…" of the sends listed (uLibrosParaPersonas).
  QPushButton* btnPlantilla = nullptr;
  QPushButton* btnExportar = nullptr;
};

}  // namespace velmora::app
