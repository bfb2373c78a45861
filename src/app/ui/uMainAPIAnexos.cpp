#include "app/ui/uMainAPIAnexos.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "annex/ImportarExcel.h"
#include "annex/uMensajeJSON.h"
#include "api/LibroImportado.h"
#include "app/ui/uDialogos.h"
#include "app/ui/uFrmLogMensaje.h"
#include "app/ui/uFrmLogin.h"
#include "app/ui/uFrmSobreVelmora.h"
#include "app/ui/uGrillaDatos.h"
#include "app/ui/uHistorialVentana.h"
#include "app/ui/uImagenes.h"
#include "app/ui/uModeloEnvios.h"
#include "app/ui/uModeloHojaCalculo.h"
#include "core/Platform.h"
#include "settings/Settings.h"
#include "settings/TIniFile.h"
#include "settings/uCredenciales.h"
#include "xlsx/WorkbookOpener.h"

namespace velmora::app {

QString TextoLineaFilas(int visibles, int total, bool seEnvianTodas) {
  if (visibles >= total)
    return total == 1 ? QStringLiteral("1 fila") : QStringLiteral("%1 filas").arg(total);
  QString t = QStringLiteral("%1 visibles de %2").arg(visibles).arg(total);
  if (seEnvianTodas) t += QString::fromUtf8(" (se envían todas)");
  return t;
}

namespace {

QString Utf8(const std::string& s) { return QString::fromStdString(s); }

QString TextoDeError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return Utf8(e.what());
  } catch (...) {
    return QStringLiteral("Error desconocido");
  }
}

QFrame* Panel(QWidget* padre, const char* nombre, int alto) {
  auto* p = new QFrame(padre);
  p->setObjectName(QLatin1String(nombre));
  p->setFixedHeight(alto);
  return p;
}

QDateEdit* CampoFecha(QWidget* padre, const char* nombre) {
  auto* d = new QDateEdit(padre);
  d->setObjectName(QLatin1String(nombre));
  d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  d->setCalendarPopup(true);
  d->setMinimumWidth(110);
  return d;
}

}  // namespace

template <typename F>
void TFrmAPIAnexosMain::Proteger(F&& f) {
  // The application's default error report: an error that ends a handler is shown with its text
  // and the window goes on.
  try {
    f();
  } catch (const std::exception& e) {
    Dialogos().Error(this, Utf8(e.what()));
  }
}

TFrmAPIAnexosMain::TFrmAPIAnexosMain(const std::string& settingsPath, QWidget* parent)
    : TFrmAPIAnexosMain(settingsPath, TArranque{}, parent) {}

TFrmAPIAnexosMain::TFrmAPIAnexosMain(const std::string& settingsPath, const TArranque& arranque,
                                     QWidget* parent)
    : QMainWindow(parent),
      FSettingsPath(settingsPath),
      FArranque(arranque),
      FHistorial(std::make_unique<THistorialVentana>(settingsPath)) {
  // libcurl's process-wide set-up, before any request thread starts.
  api::InicializarHttp();
  if (FArranque.hoy.isNull()) FArranque.hoy = QDate::currentDate();
  if (FArranque.nombreEjecutable.empty())
    FArranque.nombreEjecutable =
        settings::NombreEjecutable(QCoreApplication::applicationFilePath().toStdString());
  setObjectName(QStringLiteral("FrmAPIAnexosMain"));
  setWindowTitle(QString::fromUtf8("Velmora - API Anexos - Cliente Genérico"));
  setWindowIcon(IconoAplicacion());
  CrearControles();
  resize(1030, 789);
  if (QScreen* s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
  FormCreate();
}

TFrmAPIAnexosMain::~TFrmAPIAnexosMain() {
  FCancelarLoginAuto.Cancelar();
  FLoginAuto.Esperar();
  FImportacion.Esperar();
}

// ---------------------------------------------------------------------------------------------
// Layout

QWidget* TFrmAPIAnexosMain::CrearBarraLateral() {
  jvxprsMenu = new QScrollArea(this);
  jvxprsMenu->setObjectName(QStringLiteral("jvxprsMenu"));
  jvxprsMenu->setFixedWidth(161);
  jvxprsMenu->setWidgetResizable(true);
  jvxprsMenu->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  jvxprsMenu->setFrameShape(QFrame::NoFrame);
  // Its buttons take the focus; the scrolling frame around them is no stop of its own.
  jvxprsMenu->setFocusPolicy(Qt::NoFocus);
  auto* contenido = new QWidget(jvxprsMenu);
  contenido->setObjectName(QStringLiteral("ilBotonesMenu"));
  contenido->setAutoFillBackground(true);
  QPalette pal = contenido->palette();
  pal.setColor(QPalette::Window, QColor(238, 243, 250));
  contenido->setPalette(pal);
  auto* lista = new QVBoxLayout(contenido);
  lista->setContentsMargins(4, 2, 4, 2);
  lista->setSpacing(0);
  const auto boton = [&](const QString& nombre, const QString& texto, int icono) {
    auto* b = new QToolButton(contenido);
    b->setObjectName(nombre);
    b->setText(texto);
    b->setIcon(IconoMenu(icono));
    // Sized so that the twenty buttons fit the window's height without scrolling.
    b->setIconSize(QSize(20, 20));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setFixedHeight(b->fontMetrics().height() + 24);
    lista->addWidget(b);
    return b;
  };
  ebtnLogin = boton(QStringLiteral("ebtnLogin"), QStringLiteral("Login"), 0);
  connect(ebtnLogin, &QToolButton::clicked, this, &TFrmAPIAnexosMain::ebtnLoginClick);
  for (const annex::AnnexEntry& entry : annex::Catalogue()) {
    QToolButton* b = boton(QLatin1String(entry.button), QString::fromUtf8(entry.caption), 1);
    b->setEnabled(false);
    connect(b, &QToolButton::clicked, this, [this, &entry, b] { AnexoClick(entry, b); });
    FBotonesAnexo.push_back(b);
  }
  ebtnVerEnvios = boton(QStringLiteral("ebtnVerEnvios"), QString::fromUtf8("Envíos realizados"), 3);
  connect(ebtnVerEnvios, &QToolButton::clicked, this, &TFrmAPIAnexosMain::ebtnVerEnviosClick);
  ebtnSobreVelmora = boton(QStringLiteral("ebtnSobreVelmora"), QStringLiteral("Sobre Velmora"), 4);
  connect(ebtnSobreVelmora, &QToolButton::clicked, this, &TFrmAPIAnexosMain::ebtnSobreVelmoraClick);
  lista->addStretch(1);
  jvxprsMenu->setWidget(contenido);
  return jvxprsMenu;
}

void TFrmAPIAnexosMain::CrearControles() {
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("central"));
  auto* horizontal = new QHBoxLayout(central);
  horizontal->setContentsMargins(0, 0, 0, 0);
  horizontal->setSpacing(0);
  horizontal->addWidget(CrearBarraLateral());

  pnlApp = new QWidget(central);
  pnlApp->setObjectName(QStringLiteral("pnlApp"));
  auto* app = new QVBoxLayout(pnlApp);
  app->setContentsMargins(0, 0, 0, 0);
  app->setSpacing(0);
  horizontal->addWidget(pnlApp, 1);

  app->addWidget(CrearCabecera());
  app->addWidget(CrearFiltros());
  app->addWidget(CrearPanelArchivo());
  CrearGrillas(app);
  app->addWidget(CrearPie());
  setCentralWidget(central);
  CrearLineaEstado();
  OrdenTabulacion();
}

QFrame* TFrmAPIAnexosMain::CrearCabecera() {
  pnlHeader = Panel(pnlApp, "pnlHeader", 56);
  pnlHeader->setAutoFillBackground(true);
  QPalette pal = pnlHeader->palette();
  pal.setColor(QPalette::Window, ColorCeleste());
  pnlHeader->setPalette(pal);
  auto* cabecera = new QHBoxLayout(pnlHeader);
  cabecera->setContentsMargins(12, 0, 12, 0);
  lblTitulo = new QLabel(QStringLiteral("Velmora API Anexos"), pnlHeader);
  lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
  lblTitulo->setFont(FuenteEnPixeles(26, true));
  lblTitulo->setMinimumHeight(32);
  cabecera->addWidget(lblTitulo, 1);
  lblVersion = new QLabel(QStringLiteral("API CASFOG v1.1 - APIAnexos 2.3"), pnlHeader);
  lblVersion->setObjectName(QStringLiteral("lblVersion"));
  lblVersion->setFont(FuenteEnPixeles(12, true));
  lblVersion->setMinimumHeight(15);
  cabecera->addWidget(lblVersion, 0, Qt::AlignRight | Qt::AlignVCenter);
  return pnlHeader;
}

QFrame* TFrmAPIAnexosMain::CrearFiltros() {
  pnlFiltros = Panel(pnlApp, "pnlFiltros", 41);
  auto* filtros = new QHBoxLayout(pnlFiltros);
  filtros->setContentsMargins(10, 6, 10, 6);
  filtros->setSpacing(8);
  auto* lblInicio = new QLabel(QStringLiteral("Fecha Inicio"), pnlFiltros);
  edtFechaInicio = CampoFecha(pnlFiltros, "edtFechaInicio");
  lblInicio->setBuddy(edtFechaInicio);
  auto* lblFin = new QLabel(QStringLiteral("Fecha Fin"), pnlFiltros);
  edtFechaFin = CampoFecha(pnlFiltros, "edtFechaFin");
  lblFin->setBuddy(edtFechaFin);
  btnFiltrar = new QPushButton(QStringLiteral("&Filtrar"), pnlFiltros);
  btnFiltrar->setObjectName(QStringLiteral("btnFiltrar"));
  filtros->addWidget(lblInicio);
  filtros->addWidget(edtFechaInicio);
  filtros->addSpacing(12);
  filtros->addWidget(lblFin);
  filtros->addWidget(edtFechaFin);
  filtros->addSpacing(12);
  filtros->addWidget(btnFiltrar);
  filtros->addStretch(1);
  pnlFiltros->setVisible(false);
  connect(btnFiltrar, &QPushButton::clicked, this, &TFrmAPIAnexosMain::btnFiltrarClick);
  return pnlFiltros;
}

QFrame* TFrmAPIAnexosMain::CrearPanelArchivo() {
  pnlArchivo = Panel(pnlApp, "pnlArchivo", 49);
  auto* archivo = new QHBoxLayout(pnlArchivo);
  archivo->setContentsMargins(10, 8, 10, 8);
  archivo->setSpacing(8);
  auto* lblArchivo = new QLabel(QStringLiteral("Seleccione el archivo a subir"), pnlArchivo);
  edtArchivoExcel = new QLineEdit(pnlArchivo);
  edtArchivoExcel->setObjectName(QStringLiteral("edtArchivoExcel"));
  edtArchivoExcel->setEnabled(false);
  // Only the file dialog names the workbook: the name shown is always the one imported.
  edtArchivoExcel->setReadOnly(true);
  lblArchivo->setBuddy(edtArchivoExcel);
  actBuscarArchivo = edtArchivoExcel->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                                QLineEdit::TrailingPosition);
  actBuscarArchivo->setObjectName(QStringLiteral("actBuscarArchivo"));
  // The button inside the field takes no focus: the keys below are the keyboard's way to it.
  actBuscarArchivo->setToolTip(QStringLiteral("Buscar archivo (F4, Alt+Abajo o Intro)"));
  edtArchivoExcel->setToolTip(actBuscarArchivo->toolTip());
  edtArchivoExcel->installEventFilter(this);
  connect(actBuscarArchivo, &QAction::triggered, this, &TFrmAPIAnexosMain::BuscarArchivoExcel);
  connect(edtArchivoExcel, &QLineEdit::returnPressed, this, &TFrmAPIAnexosMain::BuscarArchivoExcel);
  prgImportacion = new QProgressBar(pnlArchivo);
  prgImportacion->setObjectName(QStringLiteral("prgImportacion"));
  prgImportacion->setRange(0, 100);
  prgImportacion->setFixedWidth(180);
  prgImportacion->setVisible(false);
  archivo->addWidget(lblArchivo);
  archivo->addWidget(edtArchivoExcel, 1);
  archivo->addWidget(prgImportacion);
  return pnlArchivo;
}

void TFrmAPIAnexosMain::CrearGrillas(QVBoxLayout* app) {
  FModeloContenido = new TModeloHojaCalculo(FArranque.formato, this);
  nxtgrdContenidoExcel = new TNxGrilla(pnlApp);
  nxtgrdContenidoExcel->setObjectName(QStringLiteral("nxtgrdContenidoExcel"));
  nxtgrdContenidoExcel->setModel(FModeloContenido);
  // Several rows may be picked for the copy key, as in a spreadsheet.
  nxtgrdContenidoExcel->setSelectionMode(QAbstractItemView::ExtendedSelection);
  app->addWidget(nxtgrdContenidoExcel, 1);
  connect(nxtgrdContenidoExcel, &TNxGrilla::copiarSolicitado, this,
          &TFrmAPIAnexosMain::CopiarSeleccionContenido);

  FModeloEnvios = new TModeloEnvios(FArranque.formato, this);
  nxtgrdEnviosRealizados = new TNxGrilla(pnlApp);
  nxtgrdEnviosRealizados->setObjectName(QStringLiteral("nxtgrdEnviosRealizados"));
  nxtgrdEnviosRealizados->setModel(FModeloEnvios);
  nxtgrdEnviosRealizados->setColumnHidden(TModeloEnvios::colEnvioID, true);
  nxtgrdEnviosRealizados->setColumnWidth(TModeloEnvios::colPeriodo, 80);
  nxtgrdEnviosRealizados->setColumnWidth(TModeloEnvios::colTipo, 100);
  nxtgrdEnviosRealizados->setColumnWidth(TModeloEnvios::colVersion, 60);
  nxtgrdEnviosRealizados->setColumnWidth(TModeloEnvios::colAnexo, 120);
  nxtgrdEnviosRealizados->setColumnWidth(TModeloEnvios::colIdentificacion, 150);
  nxtgrdEnviosRealizados->setColumnWidth(TModeloEnvios::colFilasEnviadas, 90);
  nxtgrdEnviosRealizados->setColumnWidth(TModeloEnvios::colMomento, 120);
  nxtgrdEnviosRealizados->setColumnWidth(TModeloEnvios::colResultado, 137);
  nxtgrdEnviosRealizados->setContextMenuPolicy(Qt::CustomContextMenu);
  nxtgrdEnviosRealizados->setVisible(false);
  app->addWidget(nxtgrdEnviosRealizados, 1);
  connect(nxtgrdEnviosRealizados, &QAbstractItemView::doubleClicked, this,
          &TFrmAPIAnexosMain::nxtgrdEnviosRealizadosCellDblClick);
  connect(nxtgrdEnviosRealizados, &TNxGrilla::copiarSolicitado, this,
          &TFrmAPIAnexosMain::nxtgrdEnviosRealizadosKeyPress);

  pmAdjuntos = new QMenu(this);
  pmAdjuntos->setObjectName(QStringLiteral("pmAdjuntos"));
  DescargarArchivoenviado1 = pmAdjuntos->addAction(QStringLiteral("Descargar Archivo enviado"));
  DescargarArchivoenviado1->setObjectName(QStringLiteral("DescargarArchivoenviado1"));
  connect(DescargarArchivoenviado1, &QAction::triggered, this,
          &TFrmAPIAnexosMain::DescargarArchivoenviado1Click);
  connect(nxtgrdEnviosRealizados, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) {
            pmAdjuntos->popup(nxtgrdEnviosRealizados->viewport()->mapToGlobal(p));
          });

  // The row counts follow whatever changes the rows: an import, a filter, a new annex, a load.
  for (QAbstractItemModel* m : {static_cast<QAbstractItemModel*>(FModeloContenido),
                                static_cast<QAbstractItemModel*>(FModeloEnvios)}) {
    connect(m, &QAbstractItemModel::modelReset, this, &TFrmAPIAnexosMain::ActualizarLineaFilas);
    connect(m, &QAbstractItemModel::layoutChanged, this, &TFrmAPIAnexosMain::ActualizarLineaFilas);
    connect(m, &QAbstractItemModel::rowsInserted, this, &TFrmAPIAnexosMain::ActualizarLineaFilas);
    connect(m, &QAbstractItemModel::rowsRemoved, this, &TFrmAPIAnexosMain::ActualizarLineaFilas);
  }
}

QFrame* TFrmAPIAnexosMain::CrearPie() {
  pnlBottom = Panel(pnlApp, "pnlBottom", 37);
  auto* abajo = new QHBoxLayout(pnlBottom);
  abajo->setContentsMargins(10, 5, 10, 5);
  abajo->setSpacing(8);
  auto* lblPeriodo = new QLabel(QString::fromUtf8("Período"), pnlBottom);
  edtPeriodo = CampoFecha(pnlBottom, "edtPeriodo");
  lblPeriodo->setBuddy(edtPeriodo);
  edtPeriodo->installEventFilter(this);
  chkRectificatoria = new QCheckBox(QString::fromUtf8("Rectificatoria Número"), pnlBottom);
  chkRectificatoria->setObjectName(QStringLiteral("chkRectificatoria"));
  edtRectificatoria = new QSpinBox(pnlBottom);
  edtRectificatoria->setObjectName(QStringLiteral("edtRectificatoria"));
  edtRectificatoria->setRange(1, 100);
  edtRectificatoria->setValue(1);
  edtRectificatoria->setAlignment(Qt::AlignRight);
  edtRectificatoria->setEnabled(false);
  edtRectificatoria->setMinimumWidth(60);
  btnGuardar = new QPushButton(QStringLiteral("&Guardar Mensaje JSON como TEXTO"), pnlBottom);
  btnGuardar->setObjectName(QStringLiteral("btnGuardar"));
  btnEnviar = new QPushButton(QStringLiteral("&Enviar Anexo"), pnlBottom);
  btnEnviar->setObjectName(QStringLiteral("btnEnviar"));
  abajo->addWidget(lblPeriodo);
  abajo->addWidget(edtPeriodo);
  abajo->addSpacing(12);
  abajo->addWidget(chkRectificatoria);
  abajo->addWidget(edtRectificatoria);
  abajo->addStretch(1);
  abajo->addWidget(btnGuardar);
  abajo->addWidget(btnEnviar);
  connect(chkRectificatoria, &QCheckBox::clicked, this, &TFrmAPIAnexosMain::chkRectificatoriaClick);
  connect(btnGuardar, &QPushButton::clicked, this, &TFrmAPIAnexosMain::btnGuardarClick);
  connect(btnEnviar, &QPushButton::clicked, this, &TFrmAPIAnexosMain::btnEnviarClick);
  return pnlBottom;
}

void TFrmAPIAnexosMain::CrearLineaEstado() {
  // Left: what the program is doing on its own (database, sign-in); right: the row counts.
  QStatusBar* barra = statusBar();
  barra->setObjectName(QStringLiteral("stbEstado"));
  barra->setSizeGripEnabled(true);
  lblBaseDatos = new QLabel(barra);
  lblBaseDatos->setObjectName(QStringLiteral("lblBaseDatos"));
  lblSesion = new QLabel(barra);
  lblSesion->setObjectName(QStringLiteral("lblSesion"));
  lblFilas = new QLabel(barra);
  lblFilas->setObjectName(QStringLiteral("lblFilas"));
  barra->addWidget(lblBaseDatos);
  barra->addWidget(lblSesion, 1);
  barra->addPermanentWidget(lblFilas);
  ActualizarLineaFilas();
}

void TFrmAPIAnexosMain::OrdenTabulacion() {
  // Top to bottom, left to right, as the eye reads the window. The grids' filter boxes are made
  // with the columns, after everything else, and would otherwise come last.
  std::vector<QWidget*> orden;
  orden.push_back(ebtnLogin);
  orden.insert(orden.end(), FBotonesAnexo.begin(), FBotonesAnexo.end());
  orden.insert(orden.end(), {ebtnVerEnvios, ebtnSobreVelmora, edtFechaInicio, edtFechaFin,
                             btnFiltrar, edtArchivoExcel});
  for (TNxGrilla* g : {nxtgrdContenidoExcel, nxtgrdEnviosRealizados}) {
    for (int c = 0; c < g->model()->columnCount(); ++c)
      if (QLineEdit* e = g->Cabecera()->Entrada(c)) orden.push_back(e);
    orden.push_back(g);
  }
  orden.insert(orden.end(),
               {edtPeriodo, chkRectificatoria, edtRectificatoria, btnGuardar, btnEnviar});
  for (size_t i = 1; i < orden.size(); ++i) setTabOrder(orden[i - 1], orden[i]);
}

void TFrmAPIAnexosMain::ActualizarLineaFilas() {
  if (!lblFilas) return;
  const bool historial = nxtgrdEnviosRealizados->isVisibleTo(this);
  const TModeloGrilla* m = historial ? static_cast<TModeloGrilla*>(FModeloEnvios)
                                     : static_cast<TModeloGrilla*>(FModeloContenido);
  lblFilas->setText(
      TextoLineaFilas(m->rowCount(), static_cast<int>(m->FilasTotales()), !historial));
}

// ---------------------------------------------------------------------------------------------
// Start-up

void TFrmAPIAnexosMain::FormCreate() {
  // Each step runs on its own: a failing one is reported and the next ones still run, so the
  // window always opens with its period set and, when possible, signed in. The database is
  // opened aside: a server that does not answer would otherwise keep the window from showing
  // until Firebird gives up.
  PrepararBaseDeDatos();
  Proteger([this] {
    if (QFileInfo::exists(QString::fromStdString(FSettingsPath))) LoginAutomatico();
  });
  const QDate anterior = FArranque.hoy.addMonths(-1);
  const QDate periodo(anterior.year(), anterior.month(), 1);
  edtPeriodo->setDate(periodo);
  edtFechaInicio->setDate(periodo);
  edtFechaFin->setDate(periodo);
}

void TFrmAPIAnexosMain::PrepararBaseDeDatos() {
  FEnPreparacionBD = true;
  lblBaseDatos->setText(QStringLiteral("Abriendo la base de datos..."));
  FHistorial->ConfigurarConexionBDEnFondo(
      this, [this](std::exception_ptr error, std::string creada) {
        FEnPreparacionBD = false;
        // Said before any box: a box waits for the user, the end of start-up must not.
        emit baseDeDatosPreparada(!error);
        if (error) {
          lblBaseDatos->setText(QStringLiteral("Sin base de datos de historial"));
          lblBaseDatos->setToolTip(TextoDeError(error));
          Dialogos().Error(this, TextoDeError(error));
        } else {
          lblBaseDatos->clear();
          // The very first run made the history: the user learns where it lives.
          if (!creada.empty())
            Dialogos().Informacion(
                this, QString::fromUtf8("Información"),
                QString::fromUtf8("Se creó la base de datos del historial de envíos en ") +
                    Utf8(creada));
        }
      });
}

void TFrmAPIAnexosMain::LoginAutomatico() {
  FEnLoginAuto = true;
  // Only a stored account makes a sign-in worth announcing; without one nothing is asked.
  const bool conCuenta =
      settings::LeerCredenciales(settings::TIniFile(FSettingsPath), FArranque.nombreEjecutable)
          .has_value();
  if (conCuenta) lblSesion->setText(QStringLiteral("Conectando..."));
  auto token = std::make_shared<std::string>();
  const std::string settingsPath = FSettingsPath;
  const std::string exe = FArranque.nombreEjecutable;
  api::TCancelacion* cancelacion = &FCancelarLoginAuto;
  FLoginAuto.Iniciar(
      this,
      [token, settingsPath, exe, cancelacion] {
        *token = settings::LoginAutomatico(settingsPath, exe, cancelacion);
      },
      [this, token, conCuenta](std::exception_ptr error) {
        FEnLoginAuto = false;
        if (error) {
          if (!FCancelarLoginAuto.Cancelado()) {
            lblSesion->setText(QString::fromUtf8("No se pudo iniciar la sesión automática: ") +
                               TextoDeError(error));
            Dialogos().Error(this, TextoDeError(error));
          }
        } else if (!token->empty() && FToken.empty()) {
          // A manual sign-in made meanwhile keeps its own token.
          FToken = *token;
          HabilitarAnexos();
          lblSesion->setText(QString::fromUtf8("Sesión iniciada"));
        } else if (token->empty() && conCuenta && FToken.empty()) {
          lblSesion->setText(QString::fromUtf8(
              "No se pudo iniciar la sesión automática: el servicio rechazó la cuenta guardada"));
        }
        emit loginAutomaticoTerminado();
      });
}

api::TAPIEndpoint TFrmAPIAnexosMain::Endpoint() const {
  return settings::LeerEndpointAPI(settings::TIniFile(FSettingsPath));
}

// ---------------------------------------------------------------------------------------------
// Side bar

void TFrmAPIAnexosMain::HabilitarAnexos() {
  for (QToolButton* b : FBotonesAnexo) b->setEnabled(true);
}

void TFrmAPIAnexosMain::AnexoClick(const annex::AnnexEntry& entry, QToolButton* boton) {
  FURLPath = entry.path;
  lblTitulo->setText(QStringLiteral("API Anexos - ") + boton->text());
  ConfigurarColumnasAnexo(entry);
}

void TFrmAPIAnexosMain::ConfigurarColumnasAnexo(const annex::AnnexEntry& entry) {
  pnlFiltros->setVisible(false);
  nxtgrdEnviosRealizados->setVisible(false);
  pnlBottom->setVisible(true);
  pnlArchivo->setVisible(true);
  nxtgrdContenidoExcel->setVisible(true);
  FVersion = 0;
  FAnexo = &entry;
  ++FGeneracionColumnas;  // an import still running belongs to the previous columns
  // The rows and the workbook belong to the annex they were imported for: another annex starts
  // empty, so nothing of one annex can be sent (or stored) as another.
  FModeloContenido->Cambiar(
      [&](annex::SheetTable& t) { t.SetColumns(annex::ColumnSpecsFor(entry)); });
  FLibro.reset();
  edtArchivoExcel->clear();
  nxtgrdContenidoExcel->AjustarColumnas();
  OrdenTabulacion();  // the filter boxes were made anew with the columns
  ActualizarLineaFilas();
  if (!Importando()) edtArchivoExcel->setEnabled(true);
}

void TFrmAPIAnexosMain::ebtnLoginClick() {
  Proteger([this] {
    TFrmLogin dlg(Endpoint(), this);
    if (dlg.exec() != QDialog::Accepted) return;
    FToken = dlg.Token().toStdString();
    if (FToken.empty()) return;
    HabilitarAnexos();
    lblSesion->setText(QString::fromUtf8("Sesión iniciada"));
    if (Dialogos().Pregunta(
            this, QStringLiteral("Confirmar"),
            QString::fromUtf8("La conexión ha sido exitosa. \n¿Desea crear un archivo de "
                              "configuración con sus credenciales para realizar un login "
                              "automático?")))
      GuardarCredenciales(dlg.Usuario(), dlg.Clave());
  });
}

void TFrmAPIAnexosMain::GuardarCredenciales(const QString& usuario, const QString& clave) {
  settings::GuardarCredenciales(FSettingsPath, FArranque.nombreEjecutable, usuario.toStdString(),
                                clave.toStdString());
}

void TFrmAPIAnexosMain::ebtnSobreVelmoraClick() {
  TFrmSobreVelmora dlg(this);
  dlg.exec();
}

// ---------------------------------------------------------------------------------------------
// Workbook import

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
  auto libro = std::make_shared<api::TLibroImportado>();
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
      [this, tabla, libro, anexo, nombre, fs, ultimo] {
        *libro = api::ImportarLibro(*anexo, nombre, fs, *tabla, [this, ultimo](double avance) {
          const int v = static_cast<int>(avance * 100);
          if (v == *ultimo) return;
          *ultimo = v;
          EnHiloDe(this, [this, v] { prgImportacion->setValue(v); });
        });
      },
      [this, tabla, libro, fileName, generacion](std::exception_ptr error) {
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
        FLibro = libro;
        edtArchivoExcel->setText(fileName);
        nxtgrdContenidoExcel->AjustarColumnas();
        emit importacionTerminada(true);
      });
}

// ---------------------------------------------------------------------------------------------
// Period, rectification, message

bool TFrmAPIAnexosMain::eventFilter(QObject* obj, QEvent* e) {
  // The file field's keys for its browse button, as a combo box opens its list.
  if (obj == edtArchivoExcel && e->type() == QEvent::KeyPress) {
    const auto* k = static_cast<QKeyEvent*>(e);
    const auto mods = k->modifiers() & ~Qt::KeypadModifier;
    if ((k->key() == Qt::Key_F4 && mods == Qt::NoModifier) ||
        (k->key() == Qt::Key_Down && mods == Qt::AltModifier)) {
      BuscarArchivoExcel();
      return true;
    }
  }
  if (obj == edtPeriodo && e->type() == QEvent::FocusOut &&
      static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason)
    edtPeriodoExit();
  return QMainWindow::eventFilter(obj, e);
}

void TFrmAPIAnexosMain::edtPeriodoExit() {
  const QDate d = edtPeriodo->date();
  if (d.isValid()) edtPeriodo->setDate(QDate(d.year(), d.month(), 1));
}

TDateTime TFrmAPIAnexosMain::FechaDe(const QDateEdit* edit) const {
  const QDate d = edit->date();
  return EncodeDate(d.year(), d.month(), d.day());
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
                                  annex::MensajeJSONComoTexto(ArmarMensajeJSON()));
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
  Proteger([this] { EnviarAnexo(); });
}

void TFrmAPIAnexosMain::EnviarAnexo() {
  TFrmLogEnvio dlg(Endpoint(), FHistorial->Registro(), this);
  dlg.Token = FToken;
  dlg.URLMethod = FURLPath;
  dlg.JSONObject = ArmarMensajeJSON();
  dlg.Periodo = FechaDe(edtPeriodo);
  dlg.Tipo = TipoEnvio().toStdString();
  dlg.Version = FVersion;
  // The workbook stored is the one whose rows are in the grid, as it was read at the import.
  dlg.Archivo = FLibro->Archivo;
  dlg.ArchivoBytes = FLibro->Bytes;
  dlg.exec();
}

// ---------------------------------------------------------------------------------------------
// History view

void TFrmAPIAnexosMain::ebtnVerEnviosClick() { MostrarEnviosRealizados(); }

void TFrmAPIAnexosMain::MostrarEnviosRealizados() {
  pnlArchivo->setVisible(false);
  pnlBottom->setVisible(false);
  nxtgrdContenidoExcel->setVisible(false);
  pnlFiltros->setVisible(true);
  nxtgrdEnviosRealizados->setVisible(true);
  ActualizarLineaFilas();
}

void TFrmAPIAnexosMain::btnFiltrarClick() { CargarEnviosRealizados(); }

void TFrmAPIAnexosMain::CargarEnviosRealizados() {
  FModeloEnvios->Vaciar();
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
  });
}

void TFrmAPIAnexosMain::nxtgrdEnviosRealizadosCellDblClick() { ConsultarEnvio(); }

void TFrmAPIAnexosMain::ConsultarEnvio() {
  const int fila = nxtgrdEnviosRealizados->FilaSeleccionada();
  if (fila < 0) return;
  Proteger([this, fila] {
    TFrmLogEnvio dlg(Endpoint(), FHistorial->Registro(), this);
    dlg.Token = FToken;
    dlg.IDEnvio = FModeloEnvios->Filas().at(static_cast<size_t>(fila)).IdentificacionEnvio;
    dlg.ModoConsulta = true;
    dlg.exec();
  });
  CargarEnviosRealizados();
}

void TFrmAPIAnexosMain::DescargarArchivoenviado1Click() {
  if (nxtgrdEnviosRealizados->FilaSeleccionada() < 0) return;
  Proteger([this] { GuardarArchivoEnviado(); });
}

void TFrmAPIAnexosMain::GuardarArchivoEnviado() {
  const int fila = nxtgrdEnviosRealizados->FilaSeleccionada();
  if (fila < 0) return;
  const int32_t id = FModeloEnvios->Filas().at(static_cast<size_t>(fila)).APIEnvioID;
  const std::string bytes = FHistorial->LeerArchivoEnviado(id);
  // The stored workbook keeps its format: a ZIP container is an .xlsx.
  const bool xlsx =
      xlsx::DetectWorkbookFormat(bytes.data(), bytes.size()) == xlsx::TWorkbookFormat::Xlsx;
  const QString archivo = Dialogos().GuardarArchivo(
      this, QString(),
      xlsx ? QStringLiteral("Archivos excel (*.xlsx)") : QStringLiteral("Archivos excel (*.xls)"),
      xlsx ? QStringLiteral("xlsx") : QStringLiteral("xls"));
  if (archivo.isEmpty()) return;
  platform::WriteFileAtomically(archivo.toStdString(), bytes);
}

void TFrmAPIAnexosMain::nxtgrdEnviosRealizadosKeyPress() { CopiarCeldaPortapapeles(); }

void TFrmAPIAnexosMain::CopiarSeleccionContenido() {
  const QString texto = nxtgrdContenidoExcel->TextoSeleccion();
  if (!texto.isEmpty()) QGuiApplication::clipboard()->setText(texto);
}

void TFrmAPIAnexosMain::CopiarCeldaPortapapeles() {
  const QModelIndex i = nxtgrdEnviosRealizados->currentIndex();
  if (nxtgrdEnviosRealizados->FilaSeleccionada() < 0 || !i.isValid()) return;
  QGuiApplication::clipboard()->setText(i.data().toString());
}

}  // namespace velmora::app
