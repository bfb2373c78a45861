// The data grid of the main window (both the imported rows and the history): a table view with
// a header that carries one filter box per column (the input line), rows tinted alternately,
// full-row selection, sorting by a header click, and column widths fitted to a sample of rows.
//
// TModeloGrilla is the model side every grid model shares: it maps the rows shown to the rows of
// the table behind (hidden rows stay in the table), runs the filter pass over the cells' display
// texts and keeps the tint. Models derive from it and give the cells, the visibility flags and
// the sort. Everything here lives on the user-interface thread.
#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QVector>
#include <cstdint>
#include <string>
#include <vector>

#include "app/ui/MascaraComodin.h"
#include "core/FormatSettings.h"

namespace velmora::app {

// The same settings with the short date's year in four digits ("dd/mm/yy" becomes
// "dd/mm/yyyy"): the grids list dates across decades, and the date fields show four digits too.
FormatSettings ConAnioCompleto(FormatSettings fs);

// Background of an unselected cell in an even row (0, 2, 4, ...).
inline constexpr int kTintaFilaPar[3] = {254, 252, 245};

class TModeloGrilla : public QAbstractTableModel, public IFuenteTextos {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // Rows of the table behind, hidden ones included.
  virtual size_t FilasTotales() const = 0;
  virtual bool FilaVisible(size_t fila) const = 0;
  // TextoCelda (IFuenteTextos): the display text of a cell of the table behind, UTF-8.

  // The row of the table behind that view row `filaVista` shows.
  size_t FilaTabla(int filaVista) const { return vista_.at(static_cast<size_t>(filaVista)); }

  // One filter pass (entradas[c]: the filter text of column c). Answers false when a mask is
  // invalid, every row then being hidden.
  bool Filtrar(const std::vector<std::string>& entradas);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 protected:
  virtual void FijarVisibles(const std::vector<unsigned char>& visibles) = 0;
  // Cell data other than the display text and the tint (alignment, sort values...).
  virtual QVariant DatoCelda(size_t fila, int columna, int role) const;
  // Rebuilds the row map from FilaVisible; call between beginResetModel and endResetModel.
  void ReconstruirVista();
  // Stable order of all rows by one column: by `numeros` (one per row) when given, else by the
  // display texts with the user's collation. Answers the permutation (row i of the result is
  // row order[i]).
  std::vector<size_t> OrdenPorColumna(int columna, Qt::SortOrder orden,
                                      const std::vector<double>* numeros) const;
  // Puts the rows of the table behind in the order `perm` (row i becomes row perm[i]) through
  // `mover`, which moves them and whatever the subclass keeps per row, and tells the views.
  void Reordenar(const std::vector<size_t>& perm,
                 const std::function<void(const std::vector<size_t>&)>& mover);

 private:
  std::vector<uint32_t> vista_;
};

// The horizontal header with the input line: the captions on top and a filter box under each
// visible section. Enter in any box raises entradaAceptada.
class TCabeceraEntrada : public QHeaderView {
  Q_OBJECT
 public:
  explicit TCabeceraEntrada(QWidget* parent = nullptr);

  QString TextoEntrada(int columna) const;
  void FijarTextoEntrada(int columna, const QString& texto);
  std::vector<std::string> TextosEntrada() const;
  QLineEdit* Entrada(int columna) const;
  int AltoEntrada() const;

  QSize sizeHint() const override;
  void setModel(QAbstractItemModel* model) override;

 signals:
  void entradaAceptada();

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool viewportEvent(QEvent* e) override;

 private:
  void ReconstruirEntradas();
  void UbicarEntradas();
  bool EnLineaEntrada(const QPoint& p) const;

  QVector<QLineEdit*> entradas_;
  int columnasModelo_ = -1;
};

class TNxGrilla : public QTableView {
  Q_OBJECT
 public:
  explicit TNxGrilla(QWidget* parent = nullptr);

  TCabeceraEntrada* Cabecera() const { return cabecera_; }
  TModeloGrilla* Modelo() const;
  void setModel(QAbstractItemModel* model) override;

  // Selected row of the table behind and selected column; -1 when none.
  int FilaSeleccionada() const;
  int ColumnaSeleccionada() const;
  // The selected rows as a spreadsheet takes them from the clipboard: the display texts of the
  // visible columns in their on-screen order, separated by tabs, one line per row in view
  // order, each line ending in a line feed; tabs and line breaks inside a cell become spaces.
  // Empty when nothing is selected.
  QString TextoSeleccion() const;

  // The filter of the input line: one pass over every row, then the sorted column (if any) is
  // applied again. An invalid mask shows the information box and hides every row.
  void FiltrarGrilla();
  // Sizes every visible column to its header and a sample of its cells (at most
  // kFilasMuestra rows, never all 65,535).
  void AjustarColumnas();
  static constexpr int kFilasMuestra = 400;

  // Makes the row of the table behind at `filaTabla` the current, selected one (nothing when it
  // is not in view).
  void SeleccionarFilaTabla(int filaTabla);

 signals:
  // Ctrl+C (or the platform's copy key).
  void copiarSolicitado();
  // Enter on a selected row: what a double click on it does. (Tab leaves the grid; Shift+F10
  // opens the context menu at the current cell.)
  void filaAceptada(const QModelIndex& index);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  // Reached by Tab with no row chosen, the grid takes its first row in view, so that Enter at
  // once acts on it.
  void focusInEvent(QFocusEvent* e) override;

 private:
  TCabeceraEntrada* cabecera_;
};

}  // namespace velmora::app
