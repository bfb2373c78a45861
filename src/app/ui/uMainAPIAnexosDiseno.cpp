// The layout of the main window: the side bar of annex buttons, the header, the history filters,
// the file field, the two grids, the period and send bar, the status line and the tab order.
#include "app/ui/uEnviosSinConfirmar.h"
#include "app/ui/uMainAPIAnexos.h"
#include "app/ui/uEtiquetaRecortada.h"
#include "app/ui/uLibrosParaPersonas.h"
#include "app/ui/uPanelPendientes.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "annex/uAnexosJSONObjects.h"
#include "app/ui/uGrillaDatos.h"
#include "app/ui/uImagenes.h"
#include "app/ui/uNavegacionBarra.h"
#include "app/ui/uMainAPIAnexosComun.h"
#include "app/ui/uModeloEnvios.h"
#include "app/ui/uModeloHojaCalculo.h"
#include "app/ui/uRevisionHoja.h"

namespace velmora::app {

using namespace ventana;

// Builds the row count for the status line. When a filter hides rows it shows both counts, e.g.
// visibles 5, total 12 and seEnvianTodas gives "5 visibles de 12 (se envían todas)". When nothing
// is hidden it shows only the total: 1 gives "1 fila", and 0 or 12 give "0 filas" or "12 filas".
QString TextoLineaFilas(int visibles, int total, bool seEnvianTodas) {
  // This also covers visibles above total, so that case never prints a "visibles de" text.
  if (visibles >= total)
    return total == 1 ? QStringLiteral("1 fila") : QStringLiteral("%1 filas").arg(total);
  QString t = QStringLiteral("%1 visibles de %2").arg(visibles).arg(total);
  if (seEnvianTodas) t += QString::fromUtf8(" (se envían todas)");
  return t;
}

// Builds the scrolling side bar. From top to bottom it holds Login, one button per catalogue
// annex, the sends history and the about button. It stores the buttons in their members and
// returns the scroll area for CrearControles to place at the left.
QWidget* TFrmAPIAnexosMain::CrearBarraLateral() {
  jvxprsMenu = new QScrollArea(this);
  jvxprsMenu->setObjectName(QStringLiteral("jvxprsMenu"));
  jvxprsMenu->setFixedWidth(161);
  jvxprsMenu->setWidgetResizable(true);
  // The content follows the bar's width (widgetResizable), so a horizontal scroll bar would never
  // be needed.
  jvxprsMenu->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  jvxprsMenu->setFrameShape(QFrame::NoFrame);
  // Its buttons take the focus; the scrolling frame around them is no stop of its own.
  jvxprsMenu->setFocusPolicy(Qt::NoFocus);
  // Parented to the scroll area at first; setWidget at the end installs it as the scrolled
  // content.
  auto* contenido = new QWidget(jvxprsMenu);
  contenido->setObjectName(QStringLiteral("ilBotonesMenu"));
  contenido->setAutoFillBackground(true);
  // The buttons are auto-raised and paint no background of their own, so this filled palette gives
  // the whole bar its colour.
  QPalette pal = contenido->palette();
  pal.setColor(QPalette::Window, QColor(238, 243, 250));
  contenido->setPalette(pal);
  auto* lista = new QVBoxLayout(contenido);
  lista->setContentsMargins(4, 2, 4, 2);
  lista->setSpacing(0);
  // The lambda captures contenido and lista by reference. It is only called inside this function,
  // while both are alive.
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
    // The height is the text line plus 24 pixels for the 20-pixel icon and its margins. A 15-pixel
    // font gives buttons 39 pixels high.
    b->setFixedHeight(b->fontMetrics().height() + 24);
    lista->addWidget(b);
    return b;
  };
  ebtnLogin = boton(QStringLiteral("ebtnLogin"), QStringLiteral("Login"), 0);
  connect(ebtnLogin, &QToolButton::clicked, this, &TFrmAPIAnexosMain::ebtnLoginClick);
  // Signing out of the remembered account: the button's context menu (right click, menu key).
  ebtnLogin->setContextMenuPolicy(Qt::ActionsContextMenu);
  // Owned by the login button, so it is destroyed with it.
  auto* actOlvidar = new QAction(QString::fromUtf8("Olvidar la cuenta guardada"), ebtnLogin);
  actOlvidar->setObjectName(QStringLiteral("actOlvidarCuenta"));
  ebtnLogin->addAction(actOlvidar);
  connect(actOlvidar, &QAction::triggered, this, &TFrmAPIAnexosMain::OlvidarCuentaGuardada);
  // The buttons follow catalogue order. Each click lambda keeps a reference to its entry, so the
  // catalogue's entries must outlive the buttons.
  for (const annex::AnnexEntry& entry : annex::Catalogue()) {
    QToolButton* b = boton(QLatin1String(entry.button), QString::fromUtf8(entry.caption), 1);
    // Annex buttons start disabled, unlike Login, the history button and the about button.
    b->setEnabled(false);
    connect(b, &QToolButton::clicked, this, [this, &entry, b] { AnexoClick(entry, b); });
    // FBotonesAnexo keeps the same order as the bar. OrdenTabulacion and the arrow-key list below
    // both read it.
    FBotonesAnexo.push_back(b);
  }
  ebtnVerEnvios = boton(QStringLiteral("ebtnVerEnvios"), QString::fromUtf8("Envíos realizados"), 3);
  connect(ebtnVerEnvios, &QToolButton::clicked, this, &TFrmAPIAnexosMain::ebtnVerEnviosClick);
  ebtnSobreVelmora = boton(QStringLiteral("ebtnSobreVelmora"), QStringLiteral("Sobre Velmora"), 4);
  connect(ebtnSobreVelmora, &QToolButton::clicked, this, &TFrmAPIAnexosMain::ebtnSobreVelmoraClick);
  // The stretch keeps the buttons packed at the top when the window is taller than the list.
  lista->addStretch(1);
  jvxprsMenu->setWidget(contenido);
  // One Tab stop for the whole bar, the arrows inside it: the file field is then a few presses
  // from the annex buttons instead of twenty.
  QVector<QAbstractButton*> botones{ebtnLogin};
  // The vector's order is the arrows' order: Login, the annexes, then the two last buttons, as
  // they appear on screen.
  for (QToolButton* b : FBotonesAnexo) botones.push_back(b);
  botones.push_back(ebtnVerEnvios);
  botones.push_back(ebtnSobreVelmora);
  // No pointer to the navigation object is kept; it is handed the buttons and the content widget.
  new TNavegacionBarra(botones, contenido);
  return jvxprsMenu;
}

// Builds the whole central area: the side bar at the left and pnlApp at the right, holding the
// panels top to bottom. The order matters. Every Crear* call must come before OrdenTabulacion,
// which chains their widgets. CrearGrillas must come before CrearLineaEstado, which places
// FRevision->Estado() in the status bar.
void TFrmAPIAnexosMain::CrearControles() {
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("central"));
  auto* horizontal = new QHBoxLayout(central);
  horizontal->setContentsMargins(0, 0, 0, 0);
  horizontal->setSpacing(0);
  horizontal->addWidget(CrearBarraLateral());

  // pnlApp must exist before the Crear* calls below, which parent their panels to it.
  pnlApp = new QWidget(central);
  pnlApp->setObjectName(QStringLiteral("pnlApp"));
  auto* app = new QVBoxLayout(pnlApp);
  app->setContentsMargins(0, 0, 0, 0);
  app->setSpacing(0);
  // Stretch 1 gives pnlApp all the width the fixed-width side bar leaves.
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
  // A fixed height of 56 pixels. The autofilled palette paints it in ColorCeleste behind the
  // title.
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

// Builds the history's filter panel. The Alt mnemonics of the labels (I, N) move focus to their
// date fields through setBuddy.
QFrame* TFrmAPIAnexosMain::CrearFiltros() {
  // Two rows, so that the page stays narrower than a laptop's screen whatever buttons it gains:
  // the range and its refresh above, the history's other actions below.
  pnlFiltros = Panel(pnlApp, "pnlFiltros", 76);
  auto* filas = new QVBoxLayout(pnlFiltros);
  filas->setContentsMargins(10, 6, 10, 6);
  filas->setSpacing(6);
  auto* filtros = new QHBoxLayout;
  filtros->setSpacing(8);
  auto* acciones = new QHBoxLayout;
  acciones->setSpacing(8);
  filas->addLayout(filtros);
  filas->addLayout(acciones);
  auto* lblInicio = new QLabel(QStringLiteral("Fecha &Inicio"), pnlFiltros);
  edtFechaInicio = CampoFecha(pnlFiltros, "edtFechaInicio");
  lblInicio->setBuddy(edtFechaInicio);
  auto* lblFin = new QLabel(QStringLiteral("Fecha Fi&n"), pnlFiltros);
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
  btnExportar = new QPushButton(QString::fromUtf8("E&xportar…"), pnlFiltros);
  btnExportar->setObjectName(QStringLiteral("btnExportar"));
  btnExportar->setToolTip(QString::fromUtf8("Guarda los envíos listados en un libro de Excel"));
  filtros->addWidget(btnExportar);
  connect(btnExportar, &QPushButton::clicked, this, &TFrmAPIAnexosMain::ExportarEnviosListados);
  filtros->addSpacing(12);
  // With stretch 1 the pending panel takes the first row's free width, after the fixed buttons.
  pnlPendientes = CrearPanelPendientes(pnlFiltros);
  filtros->addWidget(pnlPendientes, 1);
  // The sends whose fate is unknown, to settle or discard.
  btnSinConfirmar = new QPushButton(QString::fromUtf8("Envíos &sin confirmar"), pnlFiltros);
  btnSinConfirmar->setObjectName(QStringLiteral("btnSinConfirmar"));
  acciones->addWidget(btnSinConfirmar);
  acciones->addWidget(CrearPanelCopia(pnlFiltros));
  acciones->addStretch(1);
  // The panel starts hidden, like the history grid built in CrearGrillas.
  pnlFiltros->setVisible(false);
  connect(btnFiltrar, &QPushButton::clicked, this, &TFrmAPIAnexosMain::btnFiltrarClick);
  // Once the modal dialog closes, the history and the button are refreshed, since sends may have
  // been settled or discarded in it.
  connect(btnSinConfirmar, &QPushButton::clicked, this, [this] {
    TFrmEnviosSinConfirmar dlg(this);
    // The id is checked with the session of the window, when there is one.
    if (!FToken.empty())
      dlg.Verificador = [endpoint = Endpoint(), token = FToken](const std::string& id) {
        api::TLimitesEspera limites;
        // Only the per-request wait is changed, to 30 seconds; the other limits keep their
        // defaults.
        limites.porPedidoSegundos = 30;
        return api::VerificarOperacion(endpoint, token, id, limites);
      };
    dlg.exec();
    CargarEnviosRealizados();
    ActualizarBotonSinConfirmar();
  });
  return pnlFiltros;
}

// Builds the file row: a label, the read-only name field with its open icon, a hidden progress bar
// and the template button.
QFrame* TFrmAPIAnexosMain::CrearPanelArchivo() {
  pnlArchivo = Panel(pnlApp, "pnlArchivo", 49);
  auto* archivo = new QHBoxLayout(pnlArchivo);
  archivo->setContentsMargins(10, 8, 10, 8);
  archivo->setSpacing(8);
  auto* lblArchivo = new QLabel(QStringLiteral("Seleccione el &archivo a subir"), pnlArchivo);
  edtArchivoExcel = new QLineEdit(pnlArchivo);
  edtArchivoExcel->setObjectName(QStringLiteral("edtArchivoExcel"));
  // The field starts disabled, like the annex buttons.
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
  // This window's eventFilter sees the field's events before the field does, which is where keys
  // such as F4 can be caught.
  edtArchivoExcel->installEventFilter(this);
  connect(actBuscarArchivo, &QAction::triggered, this, &TFrmAPIAnexosMain::BuscarArchivoExcel);
  // Enter in the field opens the same file dialog as the icon; the field emits returnPressed even
  // while read-only.
  connect(edtArchivoExcel, &QLineEdit::returnPressed, this, &TFrmAPIAnexosMain::BuscarArchivoExcel);
  prgImportacion = new QProgressBar(pnlArchivo);
  prgImportacion->setObjectName(QStringLiteral("prgImportacion"));
  // The range 0 to 100 makes the value a percentage.
  prgImportacion->setRange(0, 100);
  prgImportacion->setFixedWidth(180);
  prgImportacion->setVisible(false);
  archivo->addWidget(lblArchivo);
  archivo->addWidget(edtArchivoExcel, 1);
  archivo->addWidget(prgImportacion);
  // The template asks nothing of the service: it only needs the annex picked.
  btnPlantilla = new QPushButton(QString::fromUtf8("&Plantilla…"), pnlArchivo);
  btnPlantilla->setObjectName(QStringLiteral("btnPlantilla"));
  btnPlantilla->setToolTip(QString::fromUtf8("Guarda un libro vacío de este anexo para llenar"));
  btnPlantilla->setEnabled(false);
  archivo->addWidget(btnPlantilla);
  connect(btnPlantilla, &QPushButton::clicked, this, [this] {
    // With no annex picked the click does nothing. An exception from GuardarPlantilla is shown by
    // Proteger and the window goes on.
    if (FAnexo) Proteger([this] { GuardarPlantilla(this, *FAnexo); });
  });
  return pnlArchivo;
}

// Builds both grids over their models: the imported sheet with its review panel, and the hidden
// history with its attachments menu. It then links both models to the row count.
void TFrmAPIAnexosMain::CrearGrillas(QVBoxLayout* app) {
  // Both models take FArranque.formato and are owned by the window.
  FModeloContenido = new TModeloHojaCalculo(FArranque.formato, this);
  nxtgrdContenidoExcel = new TNxGrilla(pnlApp);
  nxtgrdContenidoExcel->setObjectName(QStringLiteral("nxtgrdContenidoExcel"));
  nxtgrdContenidoExcel->setModel(FModeloContenido);
  // Several rows may be picked for the copy key, as in a spreadsheet.
  nxtgrdContenidoExcel->setSelectionMode(QAbstractItemView::ExtendedSelection);
  app->addWidget(nxtgrdContenidoExcel, 1);
  connect(nxtgrdContenidoExcel, &TNxGrilla::copiarSolicitado, this,
          &TFrmAPIAnexosMain::CopiarSeleccionContenido);
  // The review panel sits right under the content grid. Its status part goes into the status bar
  // later, in CrearLineaEstado.
  FRevision = new TRevisionHoja(nxtgrdContenidoExcel, FModeloContenido, pnlApp);
  app->addWidget(FRevision->Panel());

  FModeloEnvios = new TModeloEnvios(FArranque.formato, this);
  nxtgrdEnviosRealizados = new TNxGrilla(pnlApp);
  nxtgrdEnviosRealizados->setObjectName(QStringLiteral("nxtgrdEnviosRealizados"));
  nxtgrdEnviosRealizados->setModel(FModeloEnvios);
  // EnvioID stays in the model but is never shown.
  nxtgrdEnviosRealizados->setColumnHidden(TModeloEnvios::colEnvioID, true);
  nxtgrdEnviosRealizados->setColumnWidth(TModeloEnvios::colPeriodo, 80);
  nxtgrdEnviosRealizados->setColumnWidth(TModeloEnvios::colTipo, 100);
  nxtgrdEnviosRealizados->setColumnWidth(TModeloEnvios::colVersion, 60);
  nxtgrdEnviosRealizados->setColumnWidth(TModeloEnvios::colAnexo, 120);
  nxtgrdEnviosRealizados->setColumnWidth(TModeloEnvios::colIdentificacion, 150);
  nxtgrdEnviosRealizados->setColumnWidth(TModeloEnvios::colFilasEnviadas, 90);
  nxtgrdEnviosRealizados->setColumnWidth(TModeloEnvios::colMomento, 120);
  nxtgrdEnviosRealizados->setColumnWidth(TModeloEnvios::colResultado, 137);
  nxtgrdEnviosRealizados->setColumnWidth(TModeloEnvios::colObservaciones, 240);
  // CustomContextMenu makes the grid emit customContextMenuRequested instead of showing a menu
  // itself. The menu is opened at the end of this function.
  nxtgrdEnviosRealizados->setContextMenuPolicy(Qt::CustomContextMenu);
  // The grid starts hidden. ActualizarLineaFilas picks its model from this visibility.
  nxtgrdEnviosRealizados->setVisible(false);
  app->addWidget(nxtgrdEnviosRealizados, 1);
  connect(nxtgrdEnviosRealizados, &QAbstractItemView::doubleClicked, this,
          &TFrmAPIAnexosMain::nxtgrdEnviosRealizadosCellDblClick);
  // Enter on a row consults it, as the double click does.
  connect(nxtgrdEnviosRealizados, &TNxGrilla::filaAceptada, this,
          &TFrmAPIAnexosMain::nxtgrdEnviosRealizadosCellDblClick);
  connect(nxtgrdEnviosRealizados, &TNxGrilla::copiarSolicitado, this,
          &TFrmAPIAnexosMain::nxtgrdEnviosRealizadosCopiarSolicitado);

  pmAdjuntos = new QMenu(this);
  pmAdjuntos->setObjectName(QStringLiteral("pmAdjuntos"));
  DescargarArchivoenviado1 = pmAdjuntos->addAction(QStringLiteral("Descargar Archivo enviado"));
  DescargarArchivoenviado1->setObjectName(QStringLiteral("DescargarArchivoenviado1"));
  connect(DescargarArchivoenviado1, &QAction::triggered, this,
          &TFrmAPIAnexosMain::DescargarArchivoenviado1Click);
  ConstanciaEnvioPDF1 = pmAdjuntos->addAction(QString::fromUtf8("Constancia de envío (PDF)..."));
  ConstanciaEnvioPDF1->setObjectName(QStringLiteral("ConstanciaEnvioPDF1"));
  connect(ConstanciaEnvioPDF1, &QAction::triggered, this,
          &TFrmAPIAnexosMain::ConstanciaEnvioPDF1Click);
  connect(nxtgrdEnviosRealizados, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) {
            // The point comes in the viewport's coordinates, so the viewport is the widget that
            // maps it to the screen.
            pmAdjuntos->popup(nxtgrdEnviosRealizados->viewport()->mapToGlobal(p));
          });

  // The row counts follow whatever changes the rows: an import, a filter, a new annex, a load.
  for (QAbstractItemModel* m : {static_cast<QAbstractItemModel*>(FModeloContenido),
                                static_cast<QAbstractItemModel*>(FModeloEnvios)}) {
    // layoutChanged covers sorts and filters that reorder rows without a reset; the other three
    // cover loads, additions and removals.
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
  auto* lblPeriodo = new QLabel(QString::fromUtf8("&Período"), pnlBottom);
  edtPeriodo = CampoFecha(pnlBottom, "edtPeriodo");
  lblPeriodo->setBuddy(edtPeriodo);
  edtPeriodo->installEventFilter(this);
  chkRectificatoria = new QCheckBox(QString::fromUtf8("&Rectificatoria Número"), pnlBottom);
  chkRectificatoria->setObjectName(QStringLiteral("chkRectificatoria"));
  edtRectificatoria = new QSpinBox(pnlBottom);
  edtRectificatoria->setObjectName(QStringLiteral("edtRectificatoria"));
  // The range is 1 to 100, with 1 at start. The box stays disabled until chkRectificatoriaClick
  // enables it, which also proposes the next version.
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
  // clicked fires on the user's click and not on setChecked, so setting the box in code never asks
  // the history for a version.
  connect(chkRectificatoria, &QCheckBox::clicked, this, &TFrmAPIAnexosMain::chkRectificatoriaClick);
  connect(btnGuardar, &QPushButton::clicked, this, &TFrmAPIAnexosMain::btnGuardarClick);
  connect(btnEnviar, &QPushButton::clicked, this, &TFrmAPIAnexosMain::btnEnviarClick);
  return pnlBottom;
}

// Builds the status line. Labels added with addWidget sit at the left; addPermanentWidget pins the
// review state and the row count at the right.
void TFrmAPIAnexosMain::CrearLineaEstado() {
  // Left: what the program is doing on its own (database, sign-in); right: the row counts.
  QStatusBar* barra = statusBar();
  barra->setObjectName(QStringLiteral("stbEstado"));
  // The size grip lets the window be resized from its corner.
  barra->setSizeGripEnabled(true);
  lblBaseDatos = new QLabel(barra);
  lblBaseDatos->setObjectName(QStringLiteral("lblBaseDatos"));
  // The session's line may be long: it is cut to the room there is, never widening the window.
  lblSesion = new TEtiquetaRecortada(barra);
  lblSesion->setObjectName(QStringLiteral("lblSesion"));
  lblFilas = new QLabel(barra);
  lblFilas->setObjectName(QStringLiteral("lblFilas"));
  barra->addWidget(lblBaseDatos);
  // Stretch 1 gives the session label the space left over, which the cut-to-fit label then fills.
  barra->addWidget(lblSesion, 1);
  barra->addPermanentWidget(FRevision->Estado());
  barra->addPermanentWidget(lblFilas);
  // Fills the row count at once, so the label is never empty at start.
  ActualizarLineaFilas();
}

// Chains the tab order through every focusable control. Each grid's column filter boxes come just
// before their grid.
void TFrmAPIAnexosMain::OrdenTabulacion() {
  // Top to bottom, left to right, as the eye reads the window. The grids' filter boxes are made
  // with the columns, after everything else, and would otherwise come last.
  std::vector<QWidget*> orden;
  orden.push_back(ebtnLogin);
  orden.insert(orden.end(), FBotonesAnexo.begin(), FBotonesAnexo.end());
  orden.insert(orden.end(), {ebtnVerEnvios, ebtnSobreVelmora, edtFechaInicio, edtFechaFin,
                             btnFiltrar, btnExportar, edtArchivoExcel, btnPlantilla});
  for (TNxGrilla* g : {nxtgrdContenidoExcel, nxtgrdEnviosRealizados}) {
    // Columns whose header has no entry box give a null pointer and are skipped.
    for (int c = 0; c < g->model()->columnCount(); ++c)
      if (QLineEdit* e = g->Cabecera()->Entrada(c)) orden.push_back(e);
    orden.push_back(g);
  }
  orden.insert(orden.end(),
               {edtPeriodo, chkRectificatoria, edtRectificatoria, btnGuardar, btnEnviar});
  // Each call links one widget to the next, so n widgets need n-1 calls; the loop starts at 1 for
  // that reason.
  for (size_t i = 1; i < orden.size(); ++i) setTabOrder(orden[i - 1], orden[i]);
}

// Shows the rows of the grid in view: the history when its grid is visible, otherwise the sheet.
// Only the sheet gets the "se envían todas" note, since a filter there hides rows that are still
// sent.
void TFrmAPIAnexosMain::ActualizarLineaFilas() {
  // The model signals are connected in CrearGrillas, before CrearLineaEstado creates lblFilas. A
  // signal in that gap finds no label and returns.
  if (!lblFilas) return;
  // isVisibleTo(this) asks whether the grid would show if the window did, so the choice is right
  // even before the window is shown.
  const bool historial = nxtgrdEnviosRealizados->isVisibleTo(this);
  // Both models are read through TModeloGrilla, which gives the visible rowCount and FilasTotales,
  // the count before filtering.
  const TModeloGrilla* m = historial ? static_cast<TModeloGrilla*>(FModeloEnvios)
                                     : static_cast<TModeloGrilla*>(FModeloContenido);
  lblFilas->setText(
      TextoLineaFilas(m->rowCount(), static_cast<int>(m->FilasTotales()), !historial));
}

}  // namespace velmora::app
