// The review of the imported rows where the user looks: marks on the upper grid's cells and
// column headers (a soft red for errors, amber for avisos, the finding's sentence as tooltip),
// the findings list under the grid, and the question before sending a workbook with errors.
// The findings come from annex::ReviewImport; nothing here decides what is wrong.
//
// TMarcasRevision is built once per import on the import's own thread (65,535 rows of empty
// cells are 65,535 marks) and then only read, on the user-interface thread; everything else
// lives on the user-interface thread.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "annex/ImportReview.h"
#include "annex/SheetTable.h"

class QLabel;
class QTableView;

namespace velmora::app {

class TModeloHojaCalculo;
class TNxGrilla;

// Background of a marked cell or header.
QColor ColorDeGravedad(annex::Severity gravedad);

// Where each finding falls in the grid, by imported row (the order of the workbook, before any
// sort) and column.
class TMarcasRevision {
 public:
  TMarcasRevision(std::vector<annex::Finding> hallazgos, const annex::SheetTable& tabla);

  const std::vector<annex::Finding>& Hallazgos() const { return hallazgos_; }
  annex::FindingCount Cuenta() const { return cuenta_; }
  // The grid column a finding names; -1 for a finding about rows or the whole sheet.
  int Columna(size_t hallazgo) const { return columnaDe_.at(hallazgo); }
  // The finding that marks a cell (the first error, else the first aviso); null when none.
  const annex::Finding* DeCelda(size_t filaImportada, size_t columna) const;
  // The finding that marks a column header; null when none.
  const annex::Finding* DeColumna(size_t columna) const;

 private:
  std::vector<annex::Finding> hallazgos_;
  annex::FindingCount cuenta_;
  std::vector<int> columnaDe_;
  // Per column: per imported row the finding's index plus one (0: none); empty for a column no
  // finding marks cell by cell.
  std::vector<std::vector<uint32_t>> celdas_;
  std::vector<int> cabeceras_;  // per column: the finding's index, or -1
};

// "Enviar Anexo" with errors: the errors (up to ten, then how many more) and the question
// "¿Enviar de todos modos?".
QString TextoPreguntaEnviarConErrores(const TMarcasRevision& marcas);

// The findings as a table: "Línea", "Columna", "Tipo", "Detalle".
class TModeloHallazgos : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  void Cargar(std::shared_ptr<const TMarcasRevision> marcas);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  std::shared_ptr<const TMarcasRevision> marcas_;
};

// The findings list beside the grid, with its count as title; hidden while there is none.
// A double click or Enter on a finding raises hallazgoElegido with its index.
class TPanelRevision : public QWidget {
  Q_OBJECT
 public:
  explicit TPanelRevision(QWidget* parent = nullptr);

  // Shows these findings (null or none: hides the panel).
  void Mostrar(std::shared_ptr<const TMarcasRevision> marcas);
  QTableView* Lista() const { return lista_; }

 signals:
  void hallazgoElegido(int indice);

 private:
  QLabel* titulo_;
  QTableView* lista_;
  TModeloHallazgos* modelo_;
};

// What the main window needs of the review, in one piece: the findings list (to place under the
// grid), the count for the status line, the marks on the grid's model, going to a finding's cell
// and the question before a send.
class TRevisionHoja : public QObject {
  Q_OBJECT
 public:
  TRevisionHoja(TNxGrilla* grilla, TModeloHojaCalculo* modelo, QWidget* parent);

  TPanelRevision* Panel() const { return panel_; }
  // "2 errores, 5 avisos" in the status line; empty without findings.
  QLabel* Estado() const { return estado_; }
  const TMarcasRevision* Marcas() const { return marcas_.get(); }

  // Shows the findings of the import the model now holds (marks, list, count).
  void Mostrar(std::shared_ptr<const TMarcasRevision> marcas);
  // No findings: another annex was picked, or the rows are gone.
  void Limpiar();
  // The list goes with the grid when the window shows the history instead.
  void MostrarPanel(bool visible);
  // True when the rows may be sent: no errors, or the user answered Yes to the question
  // (No is the default button).
  bool ConfirmarEnvio(QWidget* padre) const;
  // Selects the cell of finding `indice` in the grid (its column when it names no row).
  void IrAHallazgo(int indice);

 private:
  TNxGrilla* grilla_;
  TModeloHojaCalculo* modelo_;
  TPanelRevision* panel_;
  QLabel* estado_;
  std::shared_ptr<const TMarcasRevision> marcas_;
};

}  // namespace velmora::app
