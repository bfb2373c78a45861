/*
 * Lists the sends the journal holds as started but never confirmed, and lets the user settle each
 * one. A send can be registered under an operation id the service gave: the history is first
 * checked for that id, then the service is asked when a verifier is set. A send can also be
 * discarded. The same journal feeds a start-up notice and the questions asked before a new send,
 * where each unconfirmed send of that annex and period, a used rectification number, and an
 * existing or missing original each need a Yes. History calls made through Mostrando turn a
 * failure into an error box.
 */
#include "app/ui/uEnviosSinConfirmar.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <exception>
#include <optional>

#include "app/ui/uDialogos.h"
#include "history/uHistorialEnvios.h"

namespace velmora::app {

namespace {

QString Texto(const std::string& s) { return QString::fromStdString(s); }

// Month and year with zero padding, so March 2026 reads "03/2026".
QString Periodo(TDateTime periodo) {
  const DateParts d = DecodeDate(periodo);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%04d", d.month, d.year);
  return QString::fromLatin1(buf);
}

// The URL path gives the stored annex name, then its display name, followed by " del período " and
// the period.
QString AnexoYPeriodo(const std::string& urlPath, TDateTime periodo) {
  return Texto(history::NombreVisibleAnexo(history::NombreAnexoAlmacenado(urlPath))) +
         QString::fromUtf8(" del período ") + Periodo(periodo);
}

// Runs `f`; a failure is shown in the error box and answers false.
template <class F>
bool Mostrando(QWidget* padre, F&& f) {
  // Only std::exception is caught; its message is read as UTF-8 for the error box.
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    Dialogos().Error(padre, QString::fromUtf8(e.what()));
    return false;
  }
}

}  // namespace

// An ISO timestamp with milliseconds becomes day/month/year and time; a text that does not parse
// is shown as stored, so an odd journal entry still displays.
QString MomentoVisible(const std::string& iniciado) {
  const QDateTime momento =
      QDateTime::fromString(QString::fromStdString(iniciado), Qt::ISODateWithMs);
  return momento.isValid() ? momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                           : QString::fromStdString(iniciado);
}

TFrmEnviosSinConfirmar::TFrmEnviosSinConfirmar(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("FrmEnviosSinConfirmar"));
  setWindowTitle(QString::fromUtf8("Envíos sin confirmar"));
  resize(720, 360);
  auto* raiz = new QVBoxLayout(this);
  lblExplicacion = new QLabel(
      QString::fromUtf8("Estos envíos no llegaron a confirmarse: el servicio pudo haberlos "
                        "recibido. Si encuentra su código de identificación, regístrelo; si el "
                        "servicio no los recibió, descártelos."),
      this);
  lblExplicacion->setObjectName(QStringLiteral("lblExplicacion"));
  lblExplicacion->setWordWrap(true);
  raiz->addWidget(lblExplicacion);

  // "Libro" and "Filas" stay empty for an entry that does not keep them.
  grdSinConfirmar = new QTableWidget(0, 10, this);
  grdSinConfirmar->setObjectName(QStringLiteral("grdSinConfirmar"));
  // These ten labels must stay in the order of the cells Cargar builds for each row.
  grdSinConfirmar->setHorizontalHeaderLabels(
      {QStringLiteral("Iniciado"), QStringLiteral("Anexo"), QString::fromUtf8("Período"),
       QStringLiteral("Tipo"), QString::fromUtf8("Versión"), QStringLiteral("Libro"),
       QStringLiteral("Filas"), QStringLiteral("Equipo"), QStringLiteral("Usuario"),
       QString::fromUtf8("Código recibido")});
  // Tab leaves the list for the id field: the arrows move inside it.
  grdSinConfirmar->setTabKeyNavigation(false);
  // Whole rows, one at a time and read-only: the selected row is the send the buttons act on.
  grdSinConfirmar->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdSinConfirmar->setSelectionMode(QAbstractItemView::SingleSelection);
  grdSinConfirmar->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdSinConfirmar->verticalHeader()->setVisible(false);
  grdSinConfirmar->horizontalHeader()->setStretchLastSection(true);
  raiz->addWidget(grdSinConfirmar, 1);

  auto* fila = new QHBoxLayout;
  auto* lblCodigo = new QLabel(QString::fromUtf8("Có&digo recibido:"), this);
  lblCodigo->setObjectName(QStringLiteral("lblCodigo"));
  edtCodigo = new QLineEdit(this);
  edtCodigo->setObjectName(QStringLiteral("edtCodigo"));
  edtCodigo->setPlaceholderText(QString::fromUtf8("Código de identificación recibido"));
  edtCodigo->setMaxLength(30);
  btnRegistrar = new QPushButton(QString::fromUtf8("&Registrar envío"), this);
  btnRegistrar->setObjectName(QStringLiteral("btnRegistrar"));
  btnDescartar = new QPushButton(QStringLiteral("&Descartar"), this);
  btnDescartar->setObjectName(QStringLiteral("btnDescartar"));
  btnCerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
  btnCerrar->setObjectName(QStringLiteral("btnCerrar"));
  lblCodigo->setBuddy(edtCodigo);
  fila->addWidget(lblCodigo);
  fila->addWidget(edtCodigo, 1);
  fila->addWidget(btnRegistrar);
  fila->addWidget(btnDescartar);
  fila->addStretch();
  fila->addWidget(btnCerrar);
  raiz->addLayout(fila);

  connect(btnRegistrar, &QPushButton::clicked, this, &TFrmEnviosSinConfirmar::btnRegistrarClick);
  connect(btnDescartar, &QPushButton::clicked, this, &TFrmEnviosSinConfirmar::btnDescartarClick);
  // Cerrar only accepts the dialog; each register or discard has already written to the history.
  connect(btnCerrar, &QPushButton::clicked, this, &QDialog::accept);
  // Both a change of selection and each edit of the id re-evaluate which buttons are enabled.
  connect(grdSinConfirmar, &QTableWidget::itemSelectionChanged, this,
          &TFrmEnviosSinConfirmar::ActualizarBotones);
  connect(edtCodigo, &QLineEdit::textChanged, this, &TFrmEnviosSinConfirmar::ActualizarBotones);
  // The list is read here and again after each register or discard attempt.
  Cargar();
}

void TFrmEnviosSinConfirmar::Cargar() {
  std::vector<history::TEnvioEnCurso> envios;
  // A failed read shows its error and leaves envios empty, so the grid is rebuilt with no rows.
  Mostrando(this, [&] { envios = history::EnviosSinConfirmar(); });
  envios_ = std::move(envios);
  // Setting the row count and then every cell replaces whatever an earlier load showed.
  grdSinConfirmar->setRowCount(static_cast<int>(envios_.size()));
  for (int i = 0; i < static_cast<int>(envios_.size()); ++i) {
    const history::TEnvioEnCurso& e = envios_[static_cast<size_t>(i)];
    // An entry journaled by an older program keeps neither its workbook's name nor its rows.
    const bool conDetalle = !e.ArchivoNombre.empty() || e.Filas > 0;
    const QStringList celdas = {MomentoVisible(e.Iniciado),
                                Texto(history::NombreVisibleAnexo(e.AnexoEnviado)),
                                Periodo(e.Periodo),
                                Texto(e.Tipo),
                                QString::number(e.Version),
                                Texto(e.ArchivoNombre),
                                conDetalle ? QString::number(e.Filas) : QString(),
                                Texto(e.Equipo),
                                Texto(e.Usuario),
                                Texto(e.OperationId)};
    for (int c = 0; c < celdas.size(); ++c)
      grdSinConfirmar->setItem(i, c, new QTableWidgetItem(celdas[c]));
  }
  grdSinConfirmar->resizeColumnsToContents();
  // The first row is selected so the buttons and the id field start from a send.
  if (!envios_.empty()) grdSinConfirmar->selectRow(0);
  // Also run for an empty list, where it disables both action buttons.
  ActualizarBotones();
}

const history::TEnvioEnCurso* TFrmEnviosSinConfirmar::Seleccionado() const {
  // -1 when there is no current row; any row outside envios_ gives null as well.
  const int fila = grdSinConfirmar->currentRow();
  if (fila < 0 || fila >= static_cast<int>(envios_.size())) return nullptr;
  return &envios_[static_cast<size_t>(fila)];
}

void TFrmEnviosSinConfirmar::ActualizarBotones() {
  const history::TEnvioEnCurso* e = Seleccionado();
  const bool hay = e != nullptr;
  // The id the service gave, when the history could not record it, is the one to settle with.
  if (hay && !e->OperationId.empty() && edtCodigo->text().trimmed().isEmpty()) {
    // The blocker keeps setText from emitting textChanged, which would run this method again.
    const QSignalBlocker bloqueo(edtCodigo);
    edtCodigo->setText(Texto(e->OperationId));
  }
  btnDescartar->setEnabled(hay);
  // Registering needs a selected send and a non-blank id; discarding needs only a selected send.
  btnRegistrar->setEnabled(hay && !edtCodigo->text().trimmed().isEmpty());
}

void TFrmEnviosSinConfirmar::btnRegistrarClick() {
  const history::TEnvioEnCurso* e = Seleccionado();
  const std::string codigo = edtCodigo->text().trimmed().toStdString();
  if (!e || codigo.empty()) return;
  // The start moment is the key the journal entry is settled by; it is copied before any dialog or
  // history call runs.
  const std::string iniciado = e->Iniciado;
  history::TRegularizacion regularizacion;
  regularizacion.OperationId = codigo;
  const QString id = Texto(codigo);
  // One id names one send: refused before the service is asked.
  std::optional<history::TFilaEnvio> ya;
  // A failed lookup shows its error and stops without recording anything.
  if (!Mostrando(this, [&] { ya = history::EnvioConOperacion(codigo); })) return;
  if (ya) {
    Dialogos().Error(this, QString::fromUtf8("El código de operación ") + id +
                               QString::fromUtf8(" ya está registrado en el ") +
                               Texto(history::DescripcionEnvio(*ya)) + QStringLiteral("."));
    return;
  }
  const QString titulo = QString::fromUtf8("Registrar envío");
  std::string noSeVerifico;
  // Verificador may be unset; then the id cannot be checked, and the reason given is that no
  // session is open.
  if (Verificador) {
    const api::TVerificacionOperacion v = Verificador(codigo);
    // An id the service does not know stops here with the service's reason, and the send stays
    // unconfirmed.
    if (v.Resultado == api::TVerificacionOperacion::Desconocida) {
      Dialogos().Error(this, QString::fromUtf8("El servicio no conoce el código de operación ") +
                                 id + QStringLiteral(" (") + Texto(v.Motivo) +
                                 QString::fromUtf8("): el envío sigue sin confirmar."));
      return;
    }
    // The reason is kept for the unverified-send question below; a known id that the user accepts
    // skips that question.
    noSeVerifico = v.Motivo;
    if (v.Resultado == api::TVerificacionOperacion::Conocida) {
      // What the service answered is shown before anything is recorded.
      if (!Dialogos().Pregunta(this, titulo,
                               QString::fromUtf8("El servicio informa el código de operación ") +
                                   id + QStringLiteral(": Estado (") +
                                   QString::number(v.Estado.Codigo) + QStringLiteral("): ") +
                                   Texto(v.Estado.Descripcion) +
                                   QString::fromUtf8(".\n¿Registrar el envío con ese código?")))
        return;
      // Only a confirmed id records the service's status code with the entry.
      regularizacion.Verificado = true;
      regularizacion.CodigoEstado = v.Estado.Codigo;
    }
  } else {
    noSeVerifico = "no hay una sesión iniciada";
  }
  // Reached when no verifier is set, or the result was neither known nor unknown: recording still
  // needs an explicit Yes.
  if (!regularizacion.Verificado &&
      !Dialogos().PreguntaNoPorDefecto(
          this, titulo,
          QString::fromUtf8("No se pudo verificar el código de operación ") + id +
              QString::fromUtf8(" con el servicio: ") + Texto(noSeVerifico) +
              QString::fromUtf8(".\n¿Registrar el envío sin verificar? El historial dirá que "
                                "no se verificó.")))
    return;
  // The id field is cleared only when recording succeeded; the list is reloaded either way, so a
  // settled send drops out of it.
  if (Mostrando(this, [&] { history::ConfirmarEnvioEnCurso(iniciado, regularizacion); }))
    edtCodigo->clear();
  Cargar();
}

void TFrmEnviosSinConfirmar::btnDescartarClick() {
  const history::TEnvioEnCurso* e = Seleccionado();
  if (!e) return;
  const std::string iniciado = e->Iniciado;
  // Discarding needs a Yes that names the start moment; No is the default answer.
  if (!Dialogos().Pregunta(
          this, QStringLiteral("Descartar"),
          QString::fromUtf8("¿Descartar el envío iniciado el %1? Hágalo solo si verificó que el "
                            "servicio no lo recibió.")
              .arg(MomentoVisible(iniciado))))
    return;
  // A failure shows its error; the reload still runs and shows what the journal now holds.
  Mostrando(this, [&] { history::DescartarEnvioEnCurso(iniciado); });
  Cargar();
}

// Answers false only when the journal cannot be read; with no unconfirmed sends no box is shown.
// Each send's notice is one paragraph, followed by the text on where to verify.
bool AvisarEnviosSinConfirmar(QWidget* padre) {
  std::vector<history::TEnvioEnCurso> envios;
  if (!Mostrando(padre, [&] { envios = history::EnviosSinConfirmar(); })) return false;
  if (envios.empty()) return true;
  QStringList avisos;
  for (const auto& e : envios) avisos << Texto(history::AvisoEnvioSinConfirmar(e));
  avisos << Texto(kDondeVerificar);
  Dialogos().Informacion(padre, QString::fromUtf8("Envíos sin confirmar"),
                         avisos.join(QStringLiteral("\n\n")));
  return true;
}

// Gathers everything the pre-send questions need in one value, so it can be read apart from
// showing them; the used-rectification check runs only for a rectification.
TSituacionEnvio LeerSituacionEnvio(TDateTime periodo, const std::string& urlPath,
                                   bool rectificativa, int32_t version) {
  TSituacionEnvio s;
  s.periodo = periodo;
  s.urlPath = urlPath;
  s.rectificativa = rectificativa;
  s.version = version;
  // Exceptions from these reads are not caught here; the overload below wraps the call in
  // Mostrando.
  s.sinConfirmar = history::EnviosSinConfirmar(periodo, urlPath);
  s.originales = history::OriginalesRegistrados(periodo, urlPath);
  if (rectificativa) s.usada = history::RectificacionUsada(periodo, urlPath, version);
  return s;
}

bool PreguntarAntesDeEnviar(QWidget* padre, TDateTime periodo, const std::string& urlPath,
                            bool rectificativa, int32_t version) {
  TSituacionEnvio situacion;
  // A failed read shows its error and counts as not sending.
  if (!Mostrando(padre,
                 [&] { situacion = LeerSituacionEnvio(periodo, urlPath, rectificativa, version); }))
    return false;
  return PreguntarAntesDeEnviar(padre, situacion);
}

// The questions come in a fixed order and the first No stops the send: one per unconfirmed send,
// then a used rectification number, then the original check.
bool PreguntarAntesDeEnviar(QWidget* padre, const TSituacionEnvio& s) {
  const std::string& urlPath = s.urlPath;
  const TDateTime periodo = s.periodo;
  const QString titulo = QStringLiteral("Enviar Anexo");
  const QString seguir = QString::fromUtf8(" ¿Enviar de todos modos?");
  for (const auto& e : s.sinConfirmar)
    if (!Dialogos().Pregunta(padre, titulo, Texto(history::AvisoEnvioSinConfirmar(e)) + seguir))
      return false;
  if (s.usada && !Dialogos().Pregunta(padre, titulo,
                                      QString::fromUtf8("La rectificativa %1 de %2 ya fue enviada "
                                                        "o está en curso.")
                                              .arg(s.version)
                                              .arg(AnexoYPeriodo(urlPath, periodo)) +
                                          seguir))
    return false;
  // An original when one is already registered, or a rectification when there is none (originales
  // 0), each asks before sending.
  if (!s.rectificativa && s.originales > 0 &&
      !Dialogos().Pregunta(padre, titulo,
                           QString::fromUtf8("Ya hay un envío original de %1.")
                                   .arg(AnexoYPeriodo(urlPath, periodo)) +
                               seguir))
    return false;
  if (s.rectificativa && s.originales == 0 &&
      !Dialogos().Pregunta(padre, titulo,
                           QString::fromUtf8("No hay un envío original de %1.")
                                   .arg(AnexoYPeriodo(urlPath, periodo)) +
                               seguir))
    return false;
  // Every check either did not apply or was answered Yes.
  return true;
}

}  // namespace velmora::app
