/*
 * Shows the history rows in the grid. Cargar swaps in a new list inside one model reset and marks
 * every row visible. TextoCelda gives each column's text, taken from the row or built into the
 * caller's buffer. DatoCelda adds the audit tooltip and the alignment. sort asks the base grid for
 * an order and moves the rows and their visible flags by it together, so each flag stays with its
 * row.
 */
#include "app/ui/uModeloEnvios.h"

#include "core/FormatDateTime.h"
#include "history/uObservacionesServicio.h"

namespace velmora::app {

TModeloEnvios::TModeloEnvios(FormatSettings fs, QObject* parent)
    : TModeloGrilla(parent), fs_(ConAnioCompleto(std::move(fs))) {}

void TModeloEnvios::Cargar(std::vector<TFilaEnvio> filas) {
  beginResetModel();
  filas_ = std::move(filas);
  // Every loaded row starts visible; visibles_ must keep the length of filas_, since FilaVisible
  // reads it with at().
  visibles_.assign(filas_.size(), 1);
  ReconstruirVista();
  endResetModel();
}

int TModeloEnvios::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnas;
}

QVariant TModeloEnvios::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= kColumnas)
    return QAbstractTableModel::headerData(section, orientation, role);
  static const char* const kTitulos[kColumnas] = {"",
                                                  "Período",
                                                  "Tipo",
                                                  "Versión",
                                                  "Anexo",
                                                  "ID Recibido",
                                                  "Filas Enviadas",
                                                  "Momento",
                                                  "Resultado",
                                                  "Observaciones del servicio"};
  return QString::fromUtf8(kTitulos[section]);
}

// Stored strings come back as views into the row; numbers, dates and the summary are written into
// buffer and the view points there, so the caller must keep buffer alive while it uses the result.
// A period or moment of 0 shows as an empty cell.
std::string_view TModeloEnvios::TextoCelda(size_t fila, size_t columna, std::string& buffer) const {
  const TFilaEnvio& f = filas_.at(fila);
  switch (columna) {
    case colEnvioID: return buffer = std::to_string(f.APIEnvioID);
    case colPeriodo:
      return buffer = f.Periodo == 0 ? std::string() : FormatDateTime("ddddd", f.Periodo, fs_);
    case colTipo: return f.Tipo;
    case colVersion: return buffer = std::to_string(f.Version);
    case colAnexo: return f.AnexoEnviado;
    case colIdentificacion: return f.IdentificacionEnvio;
    case colFilasEnviadas: return buffer = std::to_string(f.FilasEnviadas);
    case colMomento:
      return buffer =
                 f.Momento == 0 ? std::string() : FormatDateTime("ddddd hh:nn:ss", f.Momento, fs_);
    case colResultado: return f.Resultado;
    case colObservaciones: return buffer = history::ResumenObservaciones(f.Observaciones);
    default: return {};
  }
}

QVariant TModeloEnvios::DatoCelda(size_t fila, int columna, int role) const {
  // The send's audit details (who sent it, from which workbook, how it was settled) over its row.
  if (role == Qt::ToolTipRole) {
    const TFilaEnvio& f = filas_.at(fila);
    // A row with no audit record has no tooltip.
    if (!f.Auditoria) return {};
    QStringList lineas;
    for (const history::TLineaAuditoria& l : history::LineasAuditoria(*f.Auditoria))
      lineas << QString::fromStdString(l.Rotulo + ": " + l.Valor);
    return lineas.join(QLatin1Char('\n'));
  }
  if (role == Qt::TextAlignmentRole) {
    // Numbers and dates are right-aligned; the texts are left-aligned.
    const bool derecha = columna == colEnvioID || columna == colVersion ||
                         columna == colFilasEnviadas || columna == colPeriodo ||
                         columna == colMomento;
    return QVariant::fromValue((derecha ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  }
  return {};
}

void TModeloEnvios::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= kColumnas) return;
  std::vector<size_t> perm;
  // These columns sort by their stored numeric value, so periods and moments sort by date and not
  // by their shown text.
  const bool numerica = column == colEnvioID || column == colPeriodo || column == colVersion ||
                        column == colFilasEnviadas || column == colMomento;
  if (numerica) {
    std::vector<double> v(filas_.size());
    for (size_t i = 0; i < v.size(); ++i) {
      const TFilaEnvio& f = filas_[i];
      v[i] = column == colEnvioID   ? f.APIEnvioID
             : column == colPeriodo ? f.Periodo
             : column == colVersion ? f.Version
             : column == colMomento ? f.Momento
                                    : f.FilasEnviadas;
    }
    perm = OrdenPorColumna(column, order, &v);
  } else {
    perm = OrdenPorColumna(column, order, nullptr);
  }
  // The new row i is the old row orden[i]: for orden {2,0,1}, the new first row is the old third.
  // Rows and flags go through the same loop, so a hidden row stays hidden after the sort.
  Reordenar(perm, [this](const std::vector<size_t>& orden) {
    std::vector<TFilaEnvio> filas;
    std::vector<unsigned char> visibles;
    filas.reserve(orden.size());
    visibles.reserve(orden.size());
    for (size_t i : orden) {
      filas.push_back(std::move(filas_[i]));
      visibles.push_back(visibles_[i]);
    }
    filas_ = std::move(filas);
    visibles_ = std::move(visibles);
  });
}

}  // namespace velmora::app
