// The history of sends as an .xlsx workbook for people (an auditor, a manager): the sends of a
// range of periods with the columns of the history grid and of `history`'s TSV, then the
// service's observations at the last answered query and the send's audit details (workbook,
// who sent it from where, the findings accepted, how it was settled); a second sheet lists the
// sends whose fate is
// unknown (the journal's entries). Dates and times are real spreadsheet dates, the header line is
// frozen and carries an autofilter. Each sheet's columns are one table in the .cpp: a new
// column (the audit details of a send, for one) is one line there.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "history/uEnviosEnCurso.h"
#include "history/uHistorialEnvios.h"
#include "history/uObservacionesServicio.h"

namespace velmora::exportacion {

struct TDatosExportacion {
  TDateTime Desde = 0;
  TDateTime Hasta = 0;
  std::vector<history::TFilaEnvio> Envios;                           // in the grid's order
  std::map<int32_t, history::TObservacionesServicio> Observaciones;  // by APIEnvioID
  std::map<int32_t, history::TAuditoria> Auditorias;                 // by APIEnvioID
  std::vector<history::TEnvioEnCurso> SinConfirmar;                  // oldest first
};

// The sends whose period lies in [desde, hasta] with their observations and audit details, and
// the unconfirmed
// sends of those periods, read through the history's shared connection. A database failure
// raises std::runtime_error with the database's message.
TDatosExportacion CargarDatosExportacion(TDateTime desde, TDateTime hasta);

// Keeps only the sends whose APIEnvioID is in `ids` (the rows a window lists after its filter).
void ConservarEnvios(TDatosExportacion& datos, const std::vector<int32_t>& ids);

// The default name of the export: "historial_envios_2024-01-01_2024-03-01.xlsx".
std::string NombreExportacion(TDateTime desde, TDateTime hasta);

// Writes the workbook to `path` (TLibroXlsx: atomic, 0600, replacing a file there). Raises
// EArchivoNoEscrito when it cannot be written.
void EscribirHistorialXlsx(const TDatosExportacion& datos, const std::string& path);

}  // namespace velmora::exportacion
