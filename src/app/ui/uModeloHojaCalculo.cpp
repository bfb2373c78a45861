/*
 * Shows the imported sheet table in the grid. Cambiar opens a model reset and Terminar closes it.
 * Terminar rebuilds the number masks of each column, drops the review marks and resets each row's
 * imported position, and it signals new headers only when the columns changed. The marks are found
 * through that imported position, so sorting, which reorders the table and importada_ together,
 * keeps them on their rows. Filtering sets the table's own visible flags.
 */
#include "app/ui/uModeloHojaCalculo.h"

#include <numeric>

#include "app/ui/uRevisionHoja.h"
#include "core/FormatDateTime.h"

namespace velmora::app {

using annex::ColumnKind;

TModeloHojaCalculo::TModeloHojaCalculo(FormatSettings fs, QObject* parent)
    : TModeloGrilla(parent), fs_(std::move(fs)), fsFechas_(ConAnioCompleto(fs_)) {}

void TModeloHojaCalculo::Terminar(const std::vector<annex::SheetColumn>& antes) {
  // One entry per column, in column order, so mascaras_[c] belongs to column c. Text and date
  // columns, and numbers with no mask, hold null.
  mascaras_.clear();
  for (const auto& c : tabla_.Columns()) {
    std::unique_ptr<FloatPicture> p;
    if (c.kind == ColumnKind::Number && !c.mask.empty()) {
      try {
        p = std::make_unique<FloatPicture>(c.mask);
      } catch (const std::exception&) {
        p.reset();  // a mask the formatter refuses shows the general form
      }
    }
    mascaras_.push_back(std::move(p));
  }
  // The marks named the previous rows; whoever changes the table must set them again.
  marcas_.reset();
  importada_.resize(tabla_.RowCount());
  // importada_ becomes 0,1,2,…: after a change, each row's imported position is its place in the
  // table.
  std::iota(importada_.begin(), importada_.end(), 0u);
  ReconstruirVista();
  // This closes the reset that Cambiar opened. It runs even when the change throws, so the view
  // never stays mid-reset.
  endResetModel();
  // Headers are signalled only when the column count, a caption or a kind differs. Reimporting for
  // the same annex leaves them alone.
  bool mismas = antes.size() == tabla_.ColumnCount();
  for (size_t i = 0; mismas && i < antes.size(); ++i)
    mismas = antes[i].caption == tabla_.Column(i).caption && antes[i].kind == tabla_.Column(i).kind;
  if (!mismas && tabla_.ColumnCount() > 0)
    emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(tabla_.ColumnCount()) - 1);
}

void TModeloHojaCalculo::FijarMarcas(std::shared_ptr<const TMarcasRevision> marcas) {
  marcas_ = std::move(marcas);
  // The guards keep index() and the ranges from using -1 when the table is empty.
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// Two linear scans: first the table row holding that imported position, then the view row that
// shows that table row. The result is -1 when either scan finds nothing.
int TModeloHojaCalculo::FilaVistaDeImportada(size_t filaImportada) const {
  const auto fila = std::find(importada_.begin(), importada_.end(), filaImportada);
  if (fila == importada_.end()) return -1;
  const size_t enTabla = static_cast<size_t>(fila - importada_.begin());
  for (int v = 0; v < rowCount(); ++v)
    if (FilaTabla(v) == enTabla) return v;
  return -1;
}

QVariant TModeloHojaCalculo::data(const QModelIndex& index, int role) const {
  if (marcas_ && index.isValid() && index.row() < rowCount() &&
      (role == Qt::BackgroundRole || role == Qt::ToolTipRole)) {
    // View row to table row to imported position: the key the marks are stored under.
    const size_t fila = importada_.at(FilaTabla(index.row()));
    if (const annex::Finding* h = marcas_->DeCelda(fila, static_cast<size_t>(index.column())))
      return role == Qt::BackgroundRole ? QVariant(ColorDeGravedad(h->severity))
                                        : QVariant(QString::fromStdString(h->text));
  }
  return TModeloGrilla::data(index, role);
}

int TModeloHojaCalculo::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(tabla_.ColumnCount());
}

QVariant TModeloHojaCalculo::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 ||
      section >= static_cast<int>(tabla_.ColumnCount()))
    return QAbstractTableModel::headerData(section, orientation, role);
  if (role == Qt::DisplayRole)
    return QString::fromStdString(tabla_.Column(static_cast<size_t>(section)).caption);
  if (marcas_ && (role == Qt::BackgroundRole || role == Qt::ToolTipRole)) {
    if (const annex::Finding* h = marcas_->DeColumna(static_cast<size_t>(section)))
      return role == Qt::BackgroundRole ? QVariant(ColorDeGravedad(h->severity))
                                        : QVariant(QString::fromStdString(h->text));
  }
  return {};
}

std::string_view TModeloHojaCalculo::TextoCelda(size_t fila, size_t columna,
                                                std::string& buffer) const {
  const annex::SheetColumn& c = tabla_.Column(columna);
  switch (c.kind) {
    case ColumnKind::Text: return tabla_.Text(fila, columna);
    case ColumnKind::Number: {
      const double v = tabla_.Number(fila, columna);
      buffer.clear();
      // A null mask, whether absent or refused in Terminar, falls back to the general form.
      if (mascaras_[columna])
        mascaras_[columna]->AppendTo(buffer, v, fs_);
      else
        buffer = FloatToStr(v, fs_);
      return buffer;
    }
    case ColumnKind::Date: {
      const double v = tabla_.Number(fila, columna);
      // Date 0 means no date and shows as an empty cell.
      if (v == 0) return {};
      buffer = FormatDateTime("ddddd", v, fsFechas_);
      return buffer;
    }
  }
  return {};
}

QVariant TModeloHojaCalculo::DatoCelda(size_t, int columna, int role) const {
  if (role == Qt::TextAlignmentRole) {
    const auto& c = tabla_.Column(static_cast<size_t>(columna));
    return QVariant::fromValue(
        (c.alignment == annex::Alignment::Right ? Qt::AlignRight : Qt::AlignLeft) |
        Qt::AlignVCenter);
  }
  return {};
}

void TModeloHojaCalculo::FijarVisibles(const std::vector<unsigned char>& visibles) {
  // The bound on both sizes keeps a vector of another length from reaching rows past the table's
  // end.
  for (size_t f = 0; f < visibles.size() && f < tabla_.RowCount(); ++f)
    tabla_.SetVisible(f, visibles[f] != 0);
}

void TModeloHojaCalculo::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= columnCount()) return;
  const size_t c = static_cast<size_t>(column);
  std::vector<size_t> perm;
  // Text columns are ordered without values; number and date columns by their numeric cell value.
  if (tabla_.Column(c).kind == ColumnKind::Text) {
    perm = OrdenPorColumna(column, order, nullptr);
  } else {
    std::vector<double> v(tabla_.RowCount());
    for (size_t f = 0; f < v.size(); ++f) v[f] = tabla_.Number(f, c);
    perm = OrdenPorColumna(column, order, &v);
  }
  Reordenar(perm, [this](const std::vector<size_t>& orden) {
    tabla_.Reorder(orden);
    std::vector<uint32_t> importada(orden.size());
    // Each imported position moves with its row: importada_ {0,1,2} reordered by {2,0,1} becomes
    // {2,0,1}.
    for (size_t i = 0; i < orden.size(); ++i) importada[i] = importada_.at(orden[i]);
    importada_.swap(importada);
  });
}

}  // namespace velmora::app
