/*
 * Brings an imported sheet's review findings to the window in three places. TMarcasRevision
 * indexes the findings once, per column and per imported row, so a cell or a header finds its
 * worst finding by direct lookup. TModeloHallazgos lists the findings in a four-column table for
 * TPanelRevision, which is shown under the grid only when there is at least one finding.
 * TRevisionHoja hands the same shared, read-only marks to the sheet's model and to the panel,
 * keeps a summary label, asks before a send when there are errors, and moves the grid's current
 * cell to a finding picked in the list.
 */
#include "app/ui/uRevisionHoja.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/ui/uDialogos.h"
#include "app/ui/uGrillaDatos.h"
#include "app/ui/uModeloHojaCalculo.h"

namespace velmora::app {

namespace {

// Errors listed in the question before a send; the rest are counted.
constexpr size_t kErroresEnPregunta = 10;

// The list's column order; `kColumnasLista` is the count of columns and stays last.
enum ColumnaLista { colLinea, colColumna, colTipo, colDetalle, kColumnasLista };

}  // namespace

QColor ColorDeGravedad(annex::Severity gravedad) {
  // One background for errors and another for every other severity, shared by the list's Tipo
  // column and by any other caller.
  return gravedad == annex::Severity::Error ? QColor(250, 200, 200) : QColor(255, 226, 160);
}

// `celdas_` holds one vector per column, empty until a finding marks a row in it; an entry is 0
// for none or finding index plus 1. `cabeceras_` holds a finding index per column, or -1 for none.
TMarcasRevision::TMarcasRevision(std::vector<annex::Finding> hallazgos,
                                 const annex::SheetTable& tabla)
    : hallazgos_(std::move(hallazgos)),
      cuenta_(annex::CountFindings(hallazgos_)),
      celdas_(tabla.ColumnCount()),
      cabeceras_(tabla.ColumnCount(), -1) {
  const size_t filas = tabla.RowCount();
  for (size_t k = 0; k < hallazgos_.size(); ++k) {
    const annex::Finding& h = hallazgos_[k];
    // A finding with no column, or naming one the table lacks, gets -1 in `columnaDe_` and marks
    // nothing, yet keeps its place so `columnaDe_` stays aligned with `hallazgos_`.
    const size_t c = h.column.empty() ? annex::SheetTable::npos : tabla.FindColumn(h.column);
    columnaDe_.push_back(c == annex::SheetTable::npos ? -1 : static_cast<int>(c));
    if (c == annex::SheetTable::npos) continue;
    // Errors come first, so the first finding to claim a cell is the worst one on it.
    // A finding about the whole column (no line) marks its header, and its cells when it names
    // them (a mistyped header: every cell goes out as the default).
    if (h.rows.empty() || h.line == 0)
      if (cabeceras_[c] < 0) cabeceras_[c] = static_cast<int>(k);
    if (h.rows.empty()) continue;
    std::vector<uint32_t>& celdas = celdas_[c];
    // Allocated only when needed. For example, finding 3 with rows {0, 5} in a 10-row table fills
    // ten zeros, then sets entries 0 and 5 to 4 unless an earlier finding already claimed them.
    if (celdas.empty()) celdas.assign(filas, 0);
    for (uint32_t f : h.rows)
      if (f < filas && celdas[f] == 0) celdas[f] = static_cast<uint32_t>(k) + 1;
  }
}

const annex::Finding* TMarcasRevision::DeCelda(size_t filaImportada, size_t columna) const {
  // A column without row marks has an empty vector, so any row is out of range there and yields
  // nullptr; `k - 1` undoes the plus one.
  if (columna >= celdas_.size() || filaImportada >= celdas_[columna].size()) return nullptr;
  const uint32_t k = celdas_[columna][filaImportada];
  return k == 0 ? nullptr : &hallazgos_[k - 1];
}

const annex::Finding* TMarcasRevision::DeColumna(size_t columna) const {
  if (columna >= cabeceras_.size() || cabeceras_[columna] < 0) return nullptr;
  return &hallazgos_[static_cast<size_t>(cabeceras_[columna])];
}

QString TextoPreguntaEnviarConErrores(const TMarcasRevision& marcas) {
  // Lists errors only, in the findings' order and at most `kErroresEnPregunta` of them, then
  // counts the rest. For example, 13 errors give 10 bullets and "y 3 errores más"; warnings appear
  // only in the summary line.
  const annex::FindingCount cuenta = marcas.Cuenta();
  QString texto = QStringLiteral("La revisión del libro encontró %1:\n\n")
                      .arg(QString::fromStdString(annex::FindingSummary(cuenta)));
  size_t listados = 0;
  for (const annex::Finding& h : marcas.Hallazgos()) {
    if (h.severity != annex::Severity::Error || listados == kErroresEnPregunta) continue;
    texto += QStringLiteral("• ") + QString::fromStdString(annex::FindingWithPlace(h)) +
             QLatin1Char('\n');
    ++listados;
  }
  if (cuenta.errors > listados) {
    const size_t mas = cuenta.errors - listados;
    texto += mas == 1 ? QStringLiteral("y 1 error más\n")
                      : QStringLiteral("y %1 errores más\n").arg(mas);
  }
  texto += QStringLiteral("\n¿Enviar de todos modos?");
  return texto;
}

// ---------------------------------------------------------------------------------------------

void TModeloHallazgos::Cargar(std::shared_ptr<const TMarcasRevision> marcas) {
  // A full reset, since the row count changes wholesale; null marks leave zero rows.
  beginResetModel();
  marcas_ = std::move(marcas);
  endResetModel();
}

int TModeloHallazgos::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !marcas_ ? 0 : static_cast<int>(marcas_->Hallazgos().size());
}

int TModeloHallazgos::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnasLista;
}

QVariant TModeloHallazgos::data(const QModelIndex& index, int role) const {
  // The row is checked against `rowCount()` as well, as a view may ask about an index from before
  // a reset.
  if (!marcas_ || !index.isValid() || index.row() >= rowCount()) return {};
  const annex::Finding& h = marcas_->Hallazgos()[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case colLinea: return h.line > 0 ? QVariant(h.line) : QVariant();
        case colColumna: return QString::fromStdString(h.column);
        case colTipo: return QString::fromLatin1(annex::SeverityName(h.severity));
        case colDetalle: return QString::fromStdString(h.text);
      }
      return {};
    case Qt::ToolTipRole:
      return index.column() == colDetalle ? QString::fromStdString(h.text) : QVariant();
    case Qt::BackgroundRole:
      return index.column() == colTipo ? QVariant(ColorDeGravedad(h.severity)) : QVariant();
    case Qt::TextAlignmentRole:
      return index.column() == colLinea ? QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter)
                                        : QVariant();
  }
  return {};
}

QVariant TModeloHallazgos::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case colLinea: return QStringLiteral("Línea");
    case colColumna: return QStringLiteral("Columna");
    case colTipo: return QStringLiteral("Tipo");
    case colDetalle: return QStringLiteral("Detalle");
  }
  return {};
}

// ---------------------------------------------------------------------------------------------

TPanelRevision::TPanelRevision(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnlRevision"));
  auto* capa = new QVBoxLayout(this);
  capa->setContentsMargins(0, 4, 0, 0);
  capa->setSpacing(2);
  titulo_ = new QLabel(this);
  titulo_->setObjectName(QStringLiteral("lblRevision"));
  capa->addWidget(titulo_);
  lista_ = new QTableView(this);
  lista_->setObjectName(QStringLiteral("lstHallazgos"));
  modelo_ = new TModeloHallazgos(this);
  lista_->setModel(modelo_);
  lista_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lista_->setSelectionMode(QAbstractItemView::SingleSelection);
  lista_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lista_->setWordWrap(false);
  // Tab leaves the list (the arrows move inside it), as in any list of the window.
  lista_->setTabKeyNavigation(false);
  lista_->verticalHeader()->setVisible(false);
  // Rows a little taller than the font, 6 pixels more; the list's heights below are counted in
  // these rows.
  lista_->verticalHeader()->setDefaultSectionSize(lista_->fontMetrics().height() + 6);
  lista_->horizontalHeader()->setStretchLastSection(true);
  // A few lines of findings under the grid; the grid keeps the room, the list scrolls.
  const int alto = lista_->verticalHeader()->defaultSectionSize();
  // The list stays between 4 and 8 rows tall, so the grid keeps most of the room.
  lista_->setMinimumHeight(alto * 4);
  lista_->setMaximumHeight(alto * 8);
  capa->addWidget(lista_);
  // Enter, and a double click on platforms that activate on it.
  connect(lista_, &QTableView::activated, this,
          [this](const QModelIndex& i) { emit hallazgoElegido(i.row()); });
  // Hidden until `Mostrar` receives findings.
  setVisible(false);
}

void TPanelRevision::Mostrar(std::shared_ptr<const TMarcasRevision> marcas) {
  // Null marks and an empty list both hide the panel; the title is only rewritten when there is
  // something to show.
  const bool hay = marcas && !marcas->Hallazgos().empty();
  if (hay)
    titulo_->setText(QStringLiteral("Revisión del libro: %1")
                         .arg(QString::fromStdString(annex::FindingSummary(marcas->Cuenta()))));
  // When there are no findings the model gets nullptr, so it holds no marks.
  modelo_->Cargar(hay ? std::move(marcas) : nullptr);
  if (hay) {
    // Only the first three columns are fitted; the last one stretches to fill the width.
    lista_->resizeColumnToContents(colLinea);
    lista_->resizeColumnToContents(colColumna);
    lista_->resizeColumnToContents(colTipo);
  }
  setVisible(hay);
}

// ---------------------------------------------------------------------------------------------

TRevisionHoja::TRevisionHoja(TNxGrilla* grilla, TModeloHojaCalculo* modelo, QWidget* parent)
    : QObject(parent),
      grilla_(grilla),
      modelo_(modelo),
      panel_(new TPanelRevision(parent)),
      estado_(new QLabel(parent)) {
  estado_->setObjectName(QStringLiteral("lblRevisionEstado"));
  estado_->setContentsMargins(0, 0, 12, 0);  // apart from the row count beside it
  connect(panel_, &TPanelRevision::hallazgoElegido, this, &TRevisionHoja::IrAHallazgo);
}

void TRevisionHoja::Mostrar(std::shared_ptr<const TMarcasRevision> marcas) {
  marcas_ = std::move(marcas);
  // The sheet's model receives the same marks (nullptr clears them), so cell colours and the list
  // always agree.
  modelo_->FijarMarcas(marcas_);
  panel_->Mostrar(marcas_);
  const bool hay = marcas_ && !marcas_->Hallazgos().empty();
  estado_->setText(hay ? QString::fromStdString(annex::FindingSummary(marcas_->Cuenta()))
                       : QString());
}

void TRevisionHoja::Limpiar() { Mostrar(nullptr); }

void TRevisionHoja::MostrarPanel(bool visible) {
  // Hiding always works, but showing happens only when there are findings.
  panel_->setVisible(visible && marcas_ && !marcas_->Hallazgos().empty());
}

bool TRevisionHoja::ConfirmarEnvio(QWidget* padre) const {
  // With no marks, or with warnings only, the send goes ahead without asking.
  if (!marcas_ || marcas_->Cuenta().errors == 0) return true;
  return Dialogos().PreguntaNoPorDefecto(padre, QStringLiteral("Revisión del libro"),
                                         TextoPreguntaEnviarConErrores(*marcas_));
}

void TRevisionHoja::IrAHallazgo(int indice) {
  if (!marcas_ || indice < 0 || static_cast<size_t>(indice) >= marcas_->Hallazgos().size()) return;
  const annex::Finding& h = marcas_->Hallazgos()[static_cast<size_t>(indice)];
  // A finding without a known column falls back to column 0.
  const int columna = std::max(0, marcas_->Columna(static_cast<size_t>(indice)));
  int fila = -1;
  if (!h.rows.empty())
    fila = modelo_->FilaVistaDeImportada(h.rows.front());
  else if (h.line >= 2)
    fila = modelo_->FilaVistaDeImportada(static_cast<size_t>(h.line - 2));
  // A column-wide finding keeps the row the user is on.
  if (fila < 0) fila = std::max(0, grilla_->currentIndex().row());
  // Guards against marks that no longer match the model's size.
  if (fila >= modelo_->rowCount() || columna >= modelo_->columnCount()) return;
  const QModelIndex celda = modelo_->index(fila, columna);
  grilla_->setCurrentIndex(celda);
  grilla_->scrollTo(celda);
  grilla_->setFocus();
}

}  // namespace velmora::app
