// The model of the upper grid: the sheet table of the imported rows, shown through the grid.
// Columns follow the table's column specifications (caption, kind, mask, alignment); number
// cells are shown with their column's mask in the user's locale (the general form when the
// column has none), date cells with the locale's short date (nothing for date 0). Sorting
// reorders the table itself, so the message is built in the order the user sees; filtering sets
// the table's visible flags, hidden rows staying in the table and in the message. The review's
// marks (uRevisionHoja) colour the cells and headers they name and give them their tooltip; they
// follow the rows through every sort.
#pragma once

#include <memory>
#include <vector>

#include "annex/SheetTable.h"
#include "app/ui/uGrillaDatos.h"
#include "core/FloatText.h"
#include "core/FloatPicture.h"
#include "core/FormatSettings.h"

namespace velmora::app {

class TMarcasRevision;

class TModeloHojaCalculo : public TModeloGrilla {
  Q_OBJECT
 public:
  explicit TModeloHojaCalculo(FormatSettings fs, QObject* parent = nullptr);

  const annex::SheetTable& Tabla() const { return tabla_; }
  const FormatSettings& Formato() const { return fs_; }

  // Changes the table (columns, rows, cells, masks) inside one model reset.
  template <typename F>
  void Cambiar(F&& f) {
    beginResetModel();
    const auto antes = tabla_.Columns();
    try {
      f(tabla_);
    } catch (...) {
      Terminar(antes);
      throw;
    }
    Terminar(antes);
  }

  // The review's marks of the rows now in the table (null: none). Cleared by every Cambiar.
  void FijarMarcas(std::shared_ptr<const TMarcasRevision> marcas);
  const TMarcasRevision* Marcas() const { return marcas_.get(); }
  // The view row that shows the row imported in position `filaImportada`; -1 when it is hidden
  // by the filter or does not exist.
  int FilaVistaDeImportada(size_t filaImportada) const;

  size_t FilasTotales() const override { return tabla_.RowCount(); }
  bool FilaVisible(size_t fila) const override { return tabla_.Visible(fila); }
  std::string_view TextoCelda(size_t fila, size_t columna, std::string& buffer) const override;

  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 protected:
  void FijarVisibles(const std::vector<unsigned char>& visibles) override;
  QVariant DatoCelda(size_t fila, int columna, int role) const override;

 private:
  void Terminar(const std::vector<annex::SheetColumn>& antes);

  FormatSettings fs_;
  FormatSettings fsFechas_;  // fs_ with four-digit years, for the date cells only
  annex::SheetTable tabla_;
  std::vector<std::unique_ptr<FloatPicture>> mascaras_;  // per column; null: general form
  std::shared_ptr<const TMarcasRevision> marcas_;
  std::vector<uint32_t> importada_;  // per table row: its position when it was imported
};

}  // namespace velmora::app
