/*
 * Implements the data grid. TModeloGrilla keeps vista_, the table-row numbers of the rows in view,
 * rebuilt after each filter pass or reorder, so view row r shows table row vista_[r].
 * TCabeceraEntrada paints the captions in the upper part of each section and places one QLineEdit
 * per column in a strip beneath them, recreating the boxes when the column count changes and
 * moving them on every resize, section move or geometry change. TNxGrilla installs that header,
 * turns Enter in a box into FiltrarGrilla (filter, then sort again), maps its selection back to
 * table rows, and builds the clipboard text and column widths.
 */
#include "app/ui/uGrillaDatos.h"

#include <QFocusEvent>

#include <QCollator>
#include <QColor>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <numeric>

#include "app/ui/uDialogos.h"

namespace velmora::app {

// ---------------------------------------------------------------------------------------------
// TModeloGrilla

int TModeloGrilla::rowCount(const QModelIndex& parent) const {
  // Only the invisible root has rows, and their count is the rows in view, not FilasTotales.
  return parent.isValid() ? 0 : static_cast<int>(vista_.size());
}

QVariant TModeloGrilla::data(const QModelIndex& index, int role) const {
  // Guards against indexes that outlive a shrunken vista_ or a narrower column set.
  if (!index.isValid() || index.row() >= static_cast<int>(vista_.size()) ||
      index.column() >= columnCount())
    return {};
  const size_t fila = vista_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
      // TextoCelda is given a buffer to build the text in; t is converted before buffer leaves
      // scope.
      std::string buffer;
      const std::string_view t = TextoCelda(fila, static_cast<size_t>(index.column()), buffer);
      // A short text needs no tip of its own; the model may still have one for the cell.
      if (role == Qt::ToolTipRole && t.size() < 40) return DatoCelda(fila, index.column(), role);
      return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
    }
    case Qt::BackgroundRole:
      // The tint goes by view row, so the alternation stays even after filtering: view rows 0, 2,
      // 4 are tinted, and odd rows get the view's default background.
      if (index.row() % 2 == 0) return QColor(kTintaFilaPar[0], kTintaFilaPar[1], kTintaFilaPar[2]);
      return {};
    default: return DatoCelda(fila, index.column(), role);
  }
}

QVariant TModeloGrilla::DatoCelda(size_t, int, int) const { return {}; }

void TModeloGrilla::ReconstruirVista() {
  const size_t n = FilasTotales();
  vista_.clear();
  vista_.reserve(n);
  // Rows in view keep their table order; the view's order is the table's.
  for (size_t f = 0; f < n; ++f)
    if (FilaVisible(f)) vista_.push_back(static_cast<uint32_t>(f));
}

bool TModeloGrilla::Filtrar(const std::vector<std::string>& entradas) {
  std::vector<unsigned char> visibles;
  // The visibility flags are worked out before the reset starts; the model itself is passed as the
  // source of cell texts.
  const bool valida = FiltrarFilas(FilasTotales(), entradas, *this, visibles);
  // A reset, because any set of rows may appear or vanish; the views drop their selection and
  // current index.
  beginResetModel();
  FijarVisibles(visibles);
  ReconstruirVista();
  endResetModel();
  return valida;
}

void TModeloGrilla::Reordenar(const std::vector<size_t>& perm,
                              const std::function<void(const std::vector<size_t>&)>& mover) {
  // The layout signal comes before mover, so the views record their persistent indexes while they
  // still point at the old rows.
  emit layoutAboutToBeChanged();
  mover(perm);
  const QModelIndexList viejos = persistentIndexList();
  ReconstruirVista();
  // Persistent indexes (the selection) are dropped rather than followed: the order changed.
  QModelIndexList nuevos;
  // Each persistent index is mapped to an invalid one. For example, one selected row gives one
  // invalid index, and the selection is empty afterwards.
  for (int i = 0; i < viejos.size(); ++i) nuevos.push_back(QModelIndex());
  changePersistentIndexList(viejos, nuevos);
  emit layoutChanged();
}

std::vector<size_t> TModeloGrilla::OrdenPorColumna(int columna, Qt::SortOrder orden,
                                                   const std::vector<double>* numeros) const {
  const size_t n = FilasTotales();
  // Starts as the identity 0..n-1 over all table rows, hidden ones included.
  std::vector<size_t> orden_(n);
  std::iota(orden_.begin(), orden_.end(), size_t{0});
  const bool asc = orden == Qt::AscendingOrder;
  if (numeros) {
    const auto& v = *numeros;
    std::stable_sort(orden_.begin(), orden_.end(),
                     [&](size_t a, size_t b) { return asc ? v[a] < v[b] : v[b] < v[a]; });
    return orden_;
  }
  // One case-insensitive sort key per row is built once, so the comparisons below do not collate
  // the strings again.
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::vector<QCollatorSortKey> claves;
  claves.reserve(n);
  std::string buffer;
  for (size_t f = 0; f < n; ++f) {
    // Indexed by table row f here, not by view row.
    const std::string_view t = TextoCelda(f, static_cast<size_t>(columna), buffer);
    claves.push_back(
        collator.sortKey(QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()))));
  }
  std::stable_sort(orden_.begin(), orden_.end(), [&](size_t a, size_t b) {
    return asc ? claves[a].compare(claves[b]) < 0 : claves[b].compare(claves[a]) < 0;
  });
  return orden_;
}

// ---------------------------------------------------------------------------------------------
// TCabeceraEntrada

TCabeceraEntrada::TCabeceraEntrada(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsClickable(true);
  setHighlightSections(false);
  setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  connect(this, &QHeaderView::sectionResized, this, &TCabeceraEntrada::UbicarEntradas);
  connect(this, &QHeaderView::sectionMoved, this, &TCabeceraEntrada::UbicarEntradas);
  connect(this, &QHeaderView::geometriesChanged, this, &TCabeceraEntrada::UbicarEntradas);
  // A change in the section count recreates the boxes.
  connect(this, &QHeaderView::sectionCountChanged, this, [this] { ReconstruirEntradas(); });
}

void TCabeceraEntrada::setModel(QAbstractItemModel* model) {
  // Drops every connection from the old model to this header, including the headerDataChanged
  // lambda below.
  if (this->model()) disconnect(this->model(), nullptr, this, nullptr);
  QHeaderView::setModel(model);
  if (model) {
    // New columns (another annex) start with empty filter boxes, as the grid's columns do.
    connect(model, &QAbstractItemModel::headerDataChanged, this,
            [this](Qt::Orientation o, int, int) {
              if (o == Qt::Horizontal) {
                // Forcing -1 makes ReconstruirEntradas recreate the boxes even when the count is
                // unchanged, so their texts are cleared.
                columnasModelo_ = -1;
                ReconstruirEntradas();
              }
            });
  }
  // The same applies on a model change: fresh, empty boxes.
  columnasModelo_ = -1;
  ReconstruirEntradas();
}

int TCabeceraEntrada::AltoEntrada() const { return fontMetrics().height() + 8; }

QSize TCabeceraEntrada::sizeHint() const {
  QSize s = QHeaderView::sizeHint();
  const int alto = fontMetrics().height() + 8;
  // Caption height is at least the font height plus 8, and the box strip is added to it. With a
  // 16-pixel font the total is at least 48.
  s.setHeight(std::max(s.height(), alto) + AltoEntrada());
  return s;
}

void TCabeceraEntrada::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  // The caption is painted without the bottom strip, and the strip is filled with the window
  // colour for the boxes to sit on.
  const QRect arriba = rect.adjusted(0, 0, 0, -AltoEntrada());
  painter->fillRect(QRect(rect.left(), arriba.bottom() + 1, rect.width(), AltoEntrada()),
                    palette().window());
  QHeaderView::paintSection(painter, arriba, logicalIndex);
}

bool TCabeceraEntrada::EnLineaEntrada(const QPoint& p) const {
  return p.y() >= height() - AltoEntrada();
}

void TCabeceraEntrada::mousePressEvent(QMouseEvent* e) {
  // Presses in the strip outside any box are swallowed, so they neither sort nor start a resize.
  if (EnLineaEntrada(e->position().toPoint())) return e->accept();
  QHeaderView::mousePressEvent(e);
}

void TCabeceraEntrada::mouseDoubleClickEvent(QMouseEvent* e) {
  if (EnLineaEntrada(e->position().toPoint())) return e->accept();
  QHeaderView::mouseDoubleClickEvent(e);
}

void TCabeceraEntrada::resizeEvent(QResizeEvent* e) {
  QHeaderView::resizeEvent(e);
  UbicarEntradas();
}

bool TCabeceraEntrada::viewportEvent(QEvent* e) {
  const bool r = QHeaderView::viewportEvent(e);
  // The header is shown with its final geometry only now, so the boxes are placed again.
  if (e->type() == QEvent::Show) UbicarEntradas();
  return r;
}

void TCabeceraEntrada::ReconstruirEntradas() {
  const int n = count();
  // With the same count the boxes and their typed texts are kept and only moved.
  if (n == columnasModelo_) {
    UbicarEntradas();
    return;
  }
  columnasModelo_ = n;
  // Deleting the boxes loses every filter text typed so far.
  qDeleteAll(entradas_);
  entradas_.clear();
  for (int i = 0; i < n; ++i) {
    // The boxes are children of the viewport, so they share the coordinates of the scrolled
    // sections.
    auto* e = new QLineEdit(viewport());
    e->setObjectName(QStringLiteral("entrada%1").arg(i));
    e->setFrame(true);
    e->setClearButtonEnabled(false);
    e->setAccessibleName(QStringLiteral("Filtro de columna %1").arg(i + 1));
    connect(e, &QLineEdit::returnPressed, this, &TCabeceraEntrada::entradaAceptada);
    entradas_.push_back(e);
  }
  UbicarEntradas();
}

void TCabeceraEntrada::UbicarEntradas() {
  const int alto = AltoEntrada();
  const int y = height() - alto;
  for (int i = 0; i < entradas_.size(); ++i) {
    QLineEdit* e = entradas_[i];
    // Boxes beyond the count, or under hidden or zero-width sections, are hidden rather than
    // deleted.
    if (i >= count() || isSectionHidden(i) || sectionSize(i) <= 0) {
      e->hide();
      continue;
    }
    // i is the logical column; sectionViewportPosition takes in both scrolling and moved sections.
    e->setGeometry(sectionViewportPosition(i), y, sectionSize(i), alto);
    e->show();
  }
}

QLineEdit* TCabeceraEntrada::Entrada(int columna) const {
  // Out of range gives null, which TextoEntrada and FijarTextoEntrada both allow for.
  return (columna >= 0 && columna < entradas_.size()) ? entradas_[columna] : nullptr;
}

QString TCabeceraEntrada::TextoEntrada(int columna) const {
  QLineEdit* e = Entrada(columna);
  return e ? e->text() : QString();
}

void TCabeceraEntrada::FijarTextoEntrada(int columna, const QString& texto) {
  if (QLineEdit* e = Entrada(columna)) e->setText(texto);
}

std::vector<std::string> TCabeceraEntrada::TextosEntrada() const {
  std::vector<std::string> r;
  r.reserve(static_cast<size_t>(entradas_.size()));
  // One text per box in logical column order, hidden columns included.
  for (QLineEdit* e : entradas_) r.push_back(e->text().toStdString());
  return r;
}

// ---------------------------------------------------------------------------------------------
// TNxGrilla

TNxGrilla::TNxGrilla(QWidget* parent) : QTableView(parent), cabecera_(new TCabeceraEntrada(this)) {
  setHorizontalHeader(cabecera_);
  cabecera_->setSortIndicatorClearable(true);
  // A clearable indicator at section -1 starts with no sort; a third click on a caption removes
  // the sort again.
  cabecera_->setSortIndicator(-1, Qt::AscendingOrder);
  cabecera_->setStretchLastSection(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 5);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setWordWrap(false);
  setShowGrid(true);
  // Header clicks now call the model's sort with the clicked column and order.
  setSortingEnabled(true);
  // Tab leaves the grid, as it leaves any other control; the arrow keys move between cells.
  // Walking every cell with Tab took rows times columns presses to get past a grid.
  setTabKeyNavigation(false);
  connect(cabecera_, &TCabeceraEntrada::entradaAceptada, this, &TNxGrilla::FiltrarGrilla);
}

void TNxGrilla::setModel(QAbstractItemModel* model) { QTableView::setModel(model); }

TModeloGrilla* TNxGrilla::Modelo() const { return qobject_cast<TModeloGrilla*>(model()); }

int TNxGrilla::FilaSeleccionada() const {
  const QModelIndex i = currentIndex();
  // The current index counts only when its row is selected. The answer is a table row, not a view
  // row.
  if (!i.isValid() || !selectionModel() || !selectionModel()->isRowSelected(i.row(), QModelIndex()))
    return -1;
  TModeloGrilla* m = Modelo();
  // For a model that is not a TModeloGrilla, view rows are taken as the rows.
  return m ? static_cast<int>(m->FilaTabla(i.row())) : i.row();
}

void TNxGrilla::SeleccionarFilaTabla(int filaTabla) {
  if (!model() || !selectionModel() || filaTabla < 0) return;
  TModeloGrilla* m = Modelo();
  // Starts at the current column, or 0, and moves right to the first visible one. With none
  // visible it does nothing.
  int columna = std::max(0, currentIndex().column());
  while (columna < model()->columnCount() && isColumnHidden(columna)) ++columna;
  if (columna >= model()->columnCount()) return;
  // Looks for the table row by scanning the view rows one by one.
  for (int r = 0; r < model()->rowCount(); ++r) {
    if (isRowHidden(r)) continue;
    if ((m ? static_cast<int>(m->FilaTabla(r)) : r) != filaTabla) continue;
    const QModelIndex i = model()->index(r, columna);
    selectionModel()->setCurrentIndex(
        i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(i);
    return;
  }
}

void TNxGrilla::focusInEvent(QFocusEvent* e) {
  QTableView::focusInEvent(e);
  const bool porTeclado =
      e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
  // Acts only on focus by Tab or Backtab, and only when no row is selected yet.
  if (!porTeclado || !model() || !selectionModel() || FilaSeleccionada() >= 0) return;
  int fila = 0;
  while (fila < model()->rowCount() && isRowHidden(fila)) ++fila;
  if (fila >= model()->rowCount()) return;
  TModeloGrilla* m = Modelo();
  SeleccionarFilaTabla(m ? static_cast<int>(m->FilaTabla(fila)) : fila);
}

int TNxGrilla::ColumnaSeleccionada() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? i.column() : -1;
}

void TNxGrilla::FiltrarGrilla() {
  TModeloGrilla* m = Modelo();
  if (!m) return;
  const bool valida = m->Filtrar(cabecera_->TextosEntrada());
  if (!valida)
    Dialogos().Informacion(this, QStringLiteral("Atención"),
                           QString::fromUtf8("La mácara ingresada no es válida"));
  // A cleared indicator has section -1, so no sort is asked for then.
  const int seccion = cabecera_->sortIndicatorSection();
  if (isSortingEnabled() && seccion >= 0 && seccion < m->columnCount())
    m->sort(seccion, cabecera_->sortIndicatorOrder());
}

void TNxGrilla::AjustarColumnas() {
  QAbstractItemModel* m = model();
  if (!m) return;
  const QFontMetrics fmCelda(font());
  const QFontMetrics fmCabecera(cabecera_->font());
  const int filas = m->rowCount();
  // The rows measured: all of a small grid; else the first ones and an even spread of the rest.
  std::vector<int> muestra;
  // With kFilasMuestra at 400 and 1000 rows, primeras is 300 (rows 0 to 299), resto is 100, paso
  // is 700 / 100 = 7, and the rest sampled are rows 300, 307, ..., 993.
  if (filas <= kFilasMuestra) {
    muestra.resize(static_cast<size_t>(filas));
    std::iota(muestra.begin(), muestra.end(), 0);
  } else {
    const int primeras = kFilasMuestra * 3 / 4;
    for (int r = 0; r < primeras; ++r) muestra.push_back(r);
    const int resto = kFilasMuestra - primeras;
    const double paso = double(filas - primeras) / resto;
    for (int k = 0; k < resto; ++k) muestra.push_back(primeras + int(k * paso));
  }
  for (int c = 0; c < m->columnCount(); ++c) {
    if (isColumnHidden(c)) continue;
    int ancho = fmCabecera.horizontalAdvance(m->headerData(c, Qt::Horizontal).toString()) + 24;
    for (int r : muestra)
      ancho = std::max(ancho, fmCelda.horizontalAdvance(m->index(r, c).data().toString()) + 12);
    // The header text gets 24 pixels of margin and cells get 12; no column is set wider than 480.
    setColumnWidth(c, std::min(ancho, 480));
  }
}

// Every run of y or Y becomes lowercase y, at least four long: "yy" gives "yyyy" and "YYYYY" gives
// "yyyyy". Other characters are copied as they are.
FormatSettings ConAnioCompleto(FormatSettings fs) {
  std::string& f = fs.ShortDateFormat;
  std::string r;
  for (size_t i = 0; i < f.size();) {
    if (f[i] != 'y' && f[i] != 'Y') {
      r += f[i++];
      continue;
    }
    size_t n = 0;
    while (i + n < f.size() && (f[i + n] == 'y' || f[i + n] == 'Y')) ++n;
    r += std::string(n < 4 ? 4 : n, 'y');
    i += n;
  }
  f = r;
  return fs;
}

QString TNxGrilla::TextoSeleccion() const {
  if (!model() || !selectionModel()) return {};
  std::vector<int> filas;
  // selectedIndexes gives one index per selected cell, so rows are sorted and deduplicated into
  // view order.
  for (const QModelIndex& i : selectionModel()->selectedIndexes()) filas.push_back(i.row());
  std::sort(filas.begin(), filas.end());
  filas.erase(std::unique(filas.begin(), filas.end()), filas.end());
  std::vector<int> columnas;
  for (int v = 0; v < horizontalHeader()->count(); ++v) {
    // Visual position v is turned into the logical column shown there, for the on-screen order.
    const int c = horizontalHeader()->logicalIndex(v);
    if (!isColumnHidden(c)) columnas.push_back(c);
  }
  QString texto;
  for (const int f : filas) {
    if (isRowHidden(f)) continue;
    for (size_t k = 0; k < columnas.size(); ++k) {
      if (k > 0) texto += QLatin1Char('\t');
      QString celda = model()->index(f, columnas[k]).data().toString();
      for (QChar& ch : celda)
        if (ch == QLatin1Char('\t') || ch == QLatin1Char('\n') || ch == QLatin1Char('\r'))
          ch = QLatin1Char(' ');
      texto += celda;
    }
    texto += QLatin1Char('\n');
  }
  return texto;
}

void TNxGrilla::keyPressEvent(QKeyEvent* e) {
  // The grid builds nothing here; it only raises copiarSolicitado.
  if (e->matches(QKeySequence::Copy)) {
    emit copiarSolicitado();
    e->accept();
    return;
  }
  // The keypad flag is masked out, so the keypad's Enter counts as an unmodified Enter.
  const auto mods = e->modifiers() & ~Qt::KeypadModifier;
  if (e->key() == Qt::Key_F10 && mods == Qt::ShiftModifier) {
    // The keyboard's way to the context menu, shown at the current cell as a right click there
    // would show it.
    const QModelIndex actual = currentIndex();
    const QRect celda = actual.isValid() ? visualRect(actual) : QRect();
    // With no current cell the menu opens at the viewport's top-left corner.
    const QPoint pos = celda.isValid() ? celda.center() : QPoint(0, 0);
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, pos, viewport()->mapToGlobal(pos));
    QCoreApplication::sendEvent(viewport(), &menu);
    e->accept();
    return;
  }
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
    const QModelIndex actual = currentIndex();
    // Enter acts only on a selected current row; otherwise it goes to QTableView's own handling.
    if (actual.isValid() && selectionModel() && selectionModel()->isRowSelected(actual.row(), {})) {
      emit filaAceptada(actual);
      e->accept();
      return;
    }
  }
  QTableView::keyPressEvent(e);
}

}  // namespace velmora::app
