// The template of an annex: an empty .xlsx workbook a person fills in and the import then takes
// as it is. Its first sheet, named after the annex, has the catalogue's header row in the
// catalogue's order (bold, frozen, columns wide enough to read), and each column carries what its
// kind needs: a number format (dates dd/mm/aaaa, amounts with two decimals, CUITs as whole
// numbers, texts as text so that leading zeros and dashes survive typing), a data validation of
// that kind on its data lines (a text CUIT column takes 11 digits), and an input message on its
// header cell. The second sheet, "Instrucciones", says per column its kind, whether it may be
// empty, an example and what the review checks, then how to send the workbook.
//
// The header texts are those the import and the review match (ColumnSpecFor), so a template
// imported as it is gives no rows and only the finding that it has none.
#pragma once

#include <string>
#include <vector>

#include "annex/uAnexosJSONObjects.h"

namespace velmora::exportacion {

// The name the window proposes: "plantilla_anexo_d.xlsx".
std::string NombrePlantilla(const annex::AnnexEntry& annex);

// "Plantilla del Anexo D", "Plantilla de Vinculación y Control": the file's title.
std::string TituloPlantilla(const annex::AnnexEntry& annex);

// The name of the template's first sheet: the annex's caption.
std::string HojaPlantilla(const annex::AnnexEntry& annex);

// What the template says about one column of the annex.
struct TColumnaPlantilla {
  std::string Columna;     // the header text (the catalogue's caption)
  std::string Tipo;        // "Fecha", "Importe", "CUIT", "CUIT (texto)" or "Texto"
  std::string Formato;     // the Excel number format of its cells
  std::string PuedeVacia;  // whether it may be left empty, and what is sent then
  std::string Revisa;      // what the review checks in it
  std::string Mensaje;     // the input message of its header cell
};
std::vector<TColumnaPlantilla> ColumnasPlantilla(const annex::AnnexEntry& annex);

// Writes the template of `annex` to `path` (TLibroXlsx: atomic, 0600, replacing a file there).
// Raises EArchivoNoEscrito when it cannot be written.
void EscribirPlantilla(const annex::AnnexEntry& annex, const std::string& path);

}  // namespace velmora::exportacion
