#include "app/ui/uModeloHojaCalculo.h"

#include "core/FormatDateTime.h"

namespace velmora::app {

using annex::ColumnKind;

TModeloHojaCalculo::TModeloHojaCalculo(FormatSettings fs, QObject* parent)
    : TModeloGrilla(parent), fs_(std::move(fs)), fsFechas_(ConAnioCompleto(fs_)) {}

void TModeloHojaCalculo::Terminar(const std::vector<annex::SheetColumn>& antes) {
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
  ReconstruirVista();
  endResetModel();
  bool mismas = antes.size() == tabla_.ColumnCount();
  for (size_t i = 0; mismas && i < antes.size(); ++i)
    mismas = antes[i].caption == tabla_.Column(i).caption && antes[i].kind == tabla_.Column(i).kind;
  if (!mismas && tabla_.ColumnCount() > 0)
    emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(tabla_.ColumnCount()) - 1);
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
      if (mascaras_[columna])
        mascaras_[columna]->AppendTo(buffer, v, fs_);
      else
        buffer = FloatToStr(v, fs_);
      return buffer;
    }
    case ColumnKind::Date: {
      const double v = tabla_.Number(fila, columna);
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
  for (size_t f = 0; f < visibles.size() && f < tabla_.RowCount(); ++f)
    tabla_.SetVisible(f, visibles[f] != 0);
}

void TModeloHojaCalculo::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= columnCount()) return;
  const size_t c = static_cast<size_t>(column);
  std::vector<size_t> perm;
  if (tabla_.Column(c).kind == ColumnKind::Text) {
    perm = OrdenPorColumna(column, order, nullptr);
  } else {
    std::vector<double> v(tabla_.RowCount());
    for (size_t f = 0; f < v.size(); ++f) v[f] = tabla_.Number(f, c);
    perm = OrdenPorColumna(column, order, &v);
  }
  emit layoutAboutToBeChanged();
  tabla_.Reorder(perm);
  const QModelIndexList viejos = persistentIndexList();
  ReconstruirVista();
  // Persistent indexes (the selection) are dropped rather than followed: the order changed.
  QModelIndexList nuevos;
  for (int i = 0; i < viejos.size(); ++i) nuevos.push_back(QModelIndex());
  changePersistentIndexList(viejos, nuevos);
  emit layoutChanged();
}

}  // namespace velmora::app
