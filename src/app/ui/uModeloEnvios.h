// The model of the history grid: one row per recorded send, ten columns (the send's number,
// hidden; period; kind; version; annex; operation id; rows sent; moment; result; the service's
// observations). Numbers are shown as integers and sort as numbers, dates sort as dates, texts by
// the user's collation. The rows come ready from the history core; this model only shows them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/ui/uGrillaDatos.h"
#include "core/DateTime.h"
#include "core/FormatSettings.h"
#include "history/uHistorialEnvios.h"

namespace velmora::app {

// One row as the grid shows it, as the history core lists it.
using TFilaEnvio = history::TFilaEnvio;

class TModeloEnvios : public TModeloGrilla {
  Q_OBJECT
 public:
  enum Columna {
    colEnvioID = 0,
    colPeriodo,
    colTipo,
    colVersion,
    colAnexo,
    colIdentificacion,
    colFilasEnviadas,
    colMomento,
    colResultado,
    colObservaciones,  // the service's observations: the first line and how many in all
    kColumnas
  };

  explicit TModeloEnvios(FormatSettings fs, QObject* parent = nullptr);

  void Cargar(std::vector<TFilaEnvio> filas);
  void Vaciar() { Cargar({}); }
  const std::vector<TFilaEnvio>& Filas() const { return filas_; }

  size_t FilasTotales() const override { return filas_.size(); }
  bool FilaVisible(size_t fila) const override { return visibles_.at(fila) != 0; }
  std::string_view TextoCelda(size_t fila, size_t columna, std::string& buffer) const override;

  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 protected:
  void FijarVisibles(const std::vector<unsigned char>& visibles) override { visibles_ = visibles; }
  QVariant DatoCelda(size_t fila, int columna, int role) const override;

 private:
  FormatSettings fs_;
  std::vector<TFilaEnvio> filas_;
  std::vector<unsigned char> visibles_;
};

}  // namespace velmora::app
