/*
 * Builds an annex's fill-in workbook through libxlsxwriter. ColumnasPlantilla classifies each
 * catalogue column (date, amount, numeric CUIT, text CUIT, text) and writes that class's texts
 * into a TColumnaPlantilla. EscribirPlantilla hands that list to HojaDatos and HojaInstrucciones,
 * which classify each catalogue column again by index to pick formats, widths, validations and
 * examples. Both sheet writers therefore need a list built by ColumnasPlantilla for the same
 * annex, so that entry i matches catalogue column i. Most libxlsxwriter statuses go to
 * TLibroXlsx::Verificar together with a description of the step.
 */
#include "export/PlantillaAnexo.h"

#include <xlsxwriter.h>

#include <algorithm>

#include "core/DateTime.h"
#include "core/TextUtils.h"
#include "export/LibroXlsx.h"

namespace velmora::exportacion {

namespace {

// The data lines a validation covers: line 2 to the last line the readers take.
constexpr lxw_row_t kPrimeraFilaDatos = 1;
constexpr lxw_row_t kUltimaFilaDatos = 65535;

// The five kinds drive every per-column choice below: type name, number format, width, validation,
// example and review texts.
enum class Clase { Fecha, Importe, CuitNumero, CuitTexto, Texto };

// Picks a kind from the catalogue kind, the mask and the caption; only text columns look at the
// caption, so a number column captioned "CUIT" with a mask is still an amount.
Clase ClaseDe(const annex::SheetColumn& c) {
  // The search is case-sensitive: "Cuit" in a caption does not count.
  const bool cuit = c.caption.find("CUIT") != std::string::npos;
  switch (c.kind) {
    case annex::ColumnKind::Date: return Clase::Fecha;
    // The catalogue leaves CUIT number columns without a mask: they hold whole numbers.
    case annex::ColumnKind::Number: return c.mask.empty() ? Clase::CuitNumero : Clase::Importe;
    // Example: a text column captioned "CUIT Proveedor" becomes CuitTexto, and one captioned
    // "Observaciones" becomes Texto.
    case annex::ColumnKind::Text: return cuit ? Clase::CuitTexto : Clase::Texto;
  }
  // Reached only for a ColumnKind value that none of the cases above names.
  return Clase::Texto;
}

// These strings are the Tipo texts of the instructions sheet and the titles of the header input
// messages.
const char* TipoDe(Clase clase) {
  switch (clase) {
    case Clase::Fecha: return "Fecha";
    case Clase::Importe: return "Importe";
    case Clase::CuitNumero: return "CUIT";
    case Clase::CuitTexto: return "CUIT (texto)";
    case Clase::Texto: return "Texto";
  }
  return "";
}

// Excel number-format codes: both text kinds use "@", so typed values stay text and keep leading
// zeros and dashes.
const char* FormatoDe(Clase clase) {
  switch (clase) {
    case Clase::Fecha: return "dd/mm/yyyy";
    case Clase::Importe: return "#,##0.00";
    case Clase::CuitNumero: return "0";
    case Clase::CuitTexto:
    case Clase::Texto: return "@";
  }
  return "General";
}

// Characters of width each kind needs beside its header.
double AnchoDe(Clase clase, const std::string& columna) {
  double minimo = 18;
  switch (clase) {
    case Clase::Fecha: minimo = 12; break;
    case Clase::Importe: minimo = 16; break;
    case Clase::CuitNumero:
    case Clase::CuitTexto: minimo = 14; break;
    case Clase::Texto: minimo = 18; break;
  }
  // Utf8Length counts characters rather than bytes. Example: "Fecha de emisión" is 16 characters,
  // so a date column gets max(12, 16 + 3) = 19.
  return std::max(minimo, static_cast<double>(Utf8Length(columna)) + 3);
}

// One example value per kind, each one the review accepts (the CUITs have right check digits).
constexpr double kCuitEjemplo = 20123456786.0;
// Written as a string so that the example cell shows exactly the eleven digits of a text CUIT.
constexpr const char* kCuitTextoEjemplo = "30712345671";
constexpr double kImporteEjemplo = 1234.56;

// `primera` marks the catalogue's first column; for it the emptiness rule below replaces the
// per-kind one.
TColumnaPlantilla Describir(const annex::SheetColumn& c, bool primera) {
  const Clase clase = ClaseDe(c);
  TColumnaPlantilla d;
  d.Columna = c.caption;
  d.Tipo = TipoDe(clase);
  d.Formato = FormatoDe(clase);
  // Every Revisa text starts with this sentence and completes its parenthesis with what a missing
  // header sends for that kind.
  const std::string encabezado =
      "Que la línea 1 tenga el encabezado " + c.caption +
      " (si falta o está mal escrito, es un error y todas las filas envían ";
  switch (clase) {
    case Clase::Fecha:
      d.PuedeVacia = "Sí, con aviso: se envía sin fecha";
      d.Revisa = encabezado + "una fecha vacía). Celdas vacías: aviso.";
      d.Mensaje = c.caption + ": una fecha, escrita dd/mm/aaaa.";
      break;
    case Clase::Importe:
      d.PuedeVacia = "Sí, con aviso: se envía 0";
      d.Revisa = encabezado + "0). Celdas vacías: aviso. Un texto en lugar de un número: error.";
      d.Mensaje = c.caption + ": un número; se muestra con dos decimales.";
      break;
    case Clase::CuitNumero:
      d.PuedeVacia = "Sí, con aviso: se envía 0";
      d.Revisa = encabezado +
                 "0). Que el CUIT tenga 11 dígitos, un prefijo que se emite y el dígito "
                 "verificador correcto: error si no. Celdas vacías: aviso.";
      d.Mensaje = c.caption + ": el CUIT como número de 11 dígitos, sin guiones.";
      break;
    case Clase::CuitTexto:
      d.PuedeVacia = "Sí: se envía un texto vacío";
      d.Revisa = encabezado +
                 "un texto vacío). Que el CUIT tenga 11 dígitos (o la forma 20-12345678-6), un "
                 "prefijo que se emite y el dígito verificador correcto: error si no; otro texto: "
                 "aviso.";
      d.Mensaje = c.caption + ": el CUIT como texto de 11 dígitos, sin guiones.";
      break;
    case Clase::Texto:
      d.PuedeVacia = "Sí: se envía un texto vacío";
      d.Revisa = encabezado +
                 "un texto vacío). El texto se envía tal cual, sin los espacios de "
                 "los extremos.";
      d.Mensaje = c.caption + ": un texto; los ceros a la izquierda y los guiones se conservan.";
      break;
  }
  // Only the first column ends the data, so only it gets "No" for emptiness and the extra error
  // about data below a gap.
  if (primera) {
    // The import reads rows down to the first one whose first cell is empty.
    d.PuedeVacia = "No: la primera fila cuya celda de esta columna está vacía termina los datos";
    d.Revisa += " Datos debajo de una fila con esta celda vacía: error (no se importan).";
  }
  return d;
}

// Writes one string cell and passes the status to Verificar, with the text itself named in the
// step's description.
void Escribir(lxw_worksheet* hoja, lxw_row_t fila, lxw_col_t columna, const std::string& texto,
              lxw_format* formato) {
  TLibroXlsx::Verificar(worksheet_write_string(hoja, fila, columna, texto.c_str(), formato),
                        "escribir \"" + texto + "\"");
}

// The validation of a column's data lines.
void ValidarDatos(lxw_worksheet* hoja, lxw_col_t col, Clase clase, const std::string& columna) {
  // Value-initialized so every field not set below stays zero or null.
  lxw_data_validation v{};
  // STOP makes Excel refuse the entry instead of only warning about it.
  v.error_type = LXW_VALIDATION_ERROR_TYPE_STOP;
  // Declared outside the switch because `v` keeps only raw pointers into these strings, and they
  // must still be alive when worksheet_data_validation_range runs at the end.
  std::string formula;
  std::string titulo = "Valor no válido";
  std::string error;
  switch (clase) {
    case Clase::Fecha:
      v.validate = LXW_VALIDATION_TYPE_DATE;
      v.criteria = LXW_VALIDATION_CRITERIA_BETWEEN;
      // Any date from 1900-01-01 to 9999-12-31 passes; a typed text that Excel does not read as a
      // date fails.
      v.minimum_datetime = lxw_datetime{1900, 1, 1, 0, 0, 0};
      v.maximum_datetime = lxw_datetime{9999, 12, 31, 0, 0, 0};
      error = columna + " lleva una fecha, dd/mm/aaaa.";
      break;
    case Clase::Importe:
      v.validate = LXW_VALIDATION_TYPE_DECIMAL;
      v.criteria = LXW_VALIDATION_CRITERIA_BETWEEN;
      // The bounds are wide so that any ordinary amount, negative ones included, passes and only
      // non-numbers are refused.
      v.minimum_number = -1e15;
      v.maximum_number = 1e15;
      error = columna + " lleva un número.";
      break;
    case Clase::CuitNumero:
      v.validate = LXW_VALIDATION_TYPE_INTEGER;
      v.criteria = LXW_VALIDATION_CRITERIA_BETWEEN;
      v.minimum_number = 0;
      // The largest 11-digit number: this bound stops longer numbers, while the digit count and
      // check digit are left to the review.
      v.maximum_number = 99999999999.0;
      error = columna + " lleva un CUIT: un número de 11 dígitos, sin guiones.";
      break;
    case Clase::CuitTexto: {
      // Eleven characters, each one a digit.
      char celda[LXW_MAX_CELL_NAME_LENGTH];
      // The formula names only the first data cell (for example "C2" for column 2); Excel shifts
      // that relative reference for each row of the range.
      lxw_rowcol_to_cell(celda, kPrimeraFilaDatos, col);
      // MID takes characters 1 to 11 one by one, and -- turns each into a number or an error.
      // Example: a text with a dash in place 3 gives 10 numbers, so the sum is not 11 and the
      // entry is refused.
      formula = std::string("=AND(LEN(") + celda + ")=11,SUMPRODUCT(--ISNUMBER(--MID(" + celda +
                ",ROW($1:$11),1)))=11)";
      v.validate = LXW_VALIDATION_TYPE_CUSTOM_FORMULA;
      v.value_formula = formula.data();
      error = columna + " lleva un CUIT: 11 dígitos, sin guiones.";
      break;
    }
    // Returning here leaves text columns with no data validation, so nothing is written for them.
    case Clase::Texto: return;  // any text is sent as written
  }
  v.error_title = titulo.data();
  v.error_message = error.data();
  TLibroXlsx::Verificar(
      worksheet_data_validation_range(hoja, kPrimeraFilaDatos, col, kUltimaFilaDatos, col, &v),
      "poner la validación de " + columna);
}

// The input message of a header cell: a validation that takes anything and only shows it.
void MensajeEncabezado(lxw_worksheet* hoja, lxw_col_t col, const TColumnaPlantilla& d) {
  // Type ANY accepts every value; the validation exists only to show the input title and message
  // when the header cell is selected.
  lxw_data_validation v{};
  v.validate = LXW_VALIDATION_TYPE_ANY;
  // Copied into locals because `v` takes non-const char pointers and they must stay valid until
  // the call below returns.
  std::string titulo = d.Tipo;
  std::string mensaje = d.Mensaje;
  v.input_title = titulo.data();
  v.input_message = mensaje.data();
  TLibroXlsx::Verificar(worksheet_data_validation_cell(hoja, 0, col, &v),
                        "poner el mensaje de " + d.Columna);
}

// Columns are written in list order starting at column A, so their header order is the
// catalogue's.
void HojaDatos(TLibroXlsx& libro, const annex::AnnexEntry& annex,
               const std::vector<TColumnaPlantilla>& columnas) {
  lxw_worksheet* hoja = libro.Hoja(HojaPlantilla(annex));
  lxw_format* encabezado = libro.NuevoFormato();
  format_set_bold(encabezado);
  // The header row is text-formatted, so captions that look like numbers or dates stay exactly as
  // the import matches them.
  format_set_num_format(encabezado, "@");
  format_set_bottom(encabezado, LXW_BORDER_THIN);
  const std::vector<annex::SheetColumn> specs = annex::ColumnSpecsFor(annex);
  for (size_t i = 0; i < columnas.size(); ++i) {
    const auto col = static_cast<lxw_col_t>(i);
    // specs and columnas come from the same catalogue call, so index i names the same column in
    // both.
    const Clase clase = ClaseDe(specs[i]);
    lxw_format* formato = libro.NuevoFormato();
    // A separate format per column, set as the column default, so cells typed later already have
    // the right number format.
    format_set_num_format(formato, FormatoDe(clase));
    TLibroXlsx::Verificar(
        worksheet_set_column(hoja, col, col, AnchoDe(clase, columnas[i].Columna), formato),
        "dar formato a la columna " + columnas[i].Columna);
    Escribir(hoja, 0, col, columnas[i].Columna, encabezado);
    MensajeEncabezado(hoja, col, columnas[i]);
    ValidarDatos(hoja, col, clase, columnas[i].Columna);
  }
  worksheet_freeze_panes(hoja, 1, 0);
  // Makes the data sheet the one shown when the workbook opens, even though the instructions sheet
  // is added after it.
  worksheet_activate(hoja);
}

// Writes one row per column with its kind, emptiness rule, example and checks, then a blank row,
// then the sending paragraphs merged across all five columns.
void HojaInstrucciones(TLibroXlsx& libro, const annex::AnnexEntry& annex,
                       const std::vector<TColumnaPlantilla>& columnas) {
  lxw_worksheet* hoja = libro.Hoja("Instrucciones");
  lxw_format* negrita = libro.NuevoFormato();
  format_set_bold(negrita);
  lxw_format* ajustado = libro.NuevoFormato();
  format_set_text_wrap(ajustado);
  format_set_align(ajustado, LXW_ALIGN_VERTICAL_TOP);
  // The numeric examples sit at the left like the texts beside them.
  const auto ejemploNumerico = [&libro](Clase clase) {
    lxw_format* f = libro.NuevoFormato();
    format_set_num_format(f, FormatoDe(clase));
    format_set_align(f, LXW_ALIGN_LEFT);
    format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
    return f;
  };
  lxw_format* fecha = ejemploNumerico(Clase::Fecha);
  lxw_format* importe = ejemploNumerico(Clase::Importe);
  lxw_format* entero = ejemploNumerico(Clase::CuitNumero);
  lxw_format* texto = libro.NuevoFormato();
  format_set_num_format(texto, "@");
  format_set_align(texto, LXW_ALIGN_VERTICAL_TOP);

  const char* titulos[] = {"Columna", "Tipo", "¿Puede quedar vacía?", "Ejemplo",
                           "Qué revisa el programa"};
  const double anchos[] = {38, 14, 40, 14, 90};
  for (lxw_col_t c = 0; c < 5; ++c) {
    // Column 3 (Ejemplo) gets no default format, because each example cell carries the format of
    // its own kind.
    TLibroXlsx::Verificar(worksheet_set_column(hoja, c, c, anchos[c], c == 3 ? nullptr : ajustado),
                          "dar formato a las instrucciones");
    Escribir(hoja, 0, c, titulos[c], negrita);
  }
  const std::vector<annex::SheetColumn> specs = annex::ColumnSpecsFor(annex);
  for (size_t i = 0; i < columnas.size(); ++i) {
    // Row 0 holds the titles, so column i of the annex goes on row i + 1.
    const auto fila = static_cast<lxw_row_t>(i + 1);
    const TColumnaPlantilla& d = columnas[i];
    Escribir(hoja, fila, 0, d.Columna, ajustado);
    Escribir(hoja, fila, 1, d.Tipo, ajustado);
    Escribir(hoja, fila, 2, d.PuedeVacia, ajustado);
    lxw_error e = LXW_NO_ERROR;
    // Written by kind so that dates and amounts are real numbers shown through their format, while
    // text CUITs and texts are strings.
    switch (ClaseDe(specs[i])) {
      case Clase::Fecha:
        // EncodeDate gives the date's serial number, which the date format above then shows as
        // dd/mm/yyyy.
        e = worksheet_write_number(hoja, fila, 3, EncodeDate(2024, 3, 15), fecha);
        break;
      case Clase::Importe:
        e = worksheet_write_number(hoja, fila, 3, kImporteEjemplo, importe);
        break;
      case Clase::CuitNumero:
        e = worksheet_write_number(hoja, fila, 3, kCuitEjemplo, entero);
        break;
      case Clase::CuitTexto:
        e = worksheet_write_string(hoja, fila, 3, kCuitTextoEjemplo, texto);
        break;
      case Clase::Texto: e = worksheet_write_string(hoja, fila, 3, "00123-A", texto); break;
    }
    TLibroXlsx::Verificar(e, "escribir el ejemplo de " + d.Columna);
    Escribir(hoja, fila, 4, d.Revisa, ajustado);
  }

  const std::string nombre(annex.Name());
  const std::string parrafo[] = {
      "Cómo enviar el libro",
      "Escriba una fila por registro en la hoja \"" + HojaPlantilla(annex) +
          "\", desde la línea 2, sin cambiar los encabezados de la línea 1 y sin dejar filas "
          "vacías en medio: la importación termina en la primera fila cuya primera celda está "
          "vacía. Solo se lee la primera hoja; esta no se envía.",
      "Guarde el libro. En Velmora API Anexos elija \"" + std::string(annex.caption) +
          "\", elija el archivo, revise los hallazgos que se muestran debajo de la grilla, "
          "indique el período y pulse \"Enviar Anexo\".",
      "Sin ventana: velmora-anexos check --annex " + nombre +
          " --workbook LIBRO.xlsx revisa el libro; velmora-anexos send --annex " + nombre +
          " --workbook LIBRO.xlsx --period AAAA-MM-DD lo envía.",
  };
  // Leaves one blank row after the table. Example: 5 columns use rows 0 to 5, row 6 stays empty,
  // and the paragraphs take rows 7 to 10.
  lxw_row_t fila = static_cast<lxw_row_t>(columnas.size() + 2);
  for (size_t k = 0; k < std::size(parrafo); ++k, ++fila) {
    TLibroXlsx::Verificar(worksheet_merge_range(hoja, fila, 0, fila, 4, parrafo[k].c_str(),
                                                k == 0 ? negrita : ajustado),
                          "escribir las instrucciones");
    // The first paragraph is a bold one-line title; the others wrap inside their merged range, so
    // each row is set to 32 points to show the wrapped lines.
    if (k > 0) worksheet_set_row(hoja, fila, 32, nullptr);
  }
  worksheet_freeze_panes(hoja, 1, 0);
}

}  // namespace

// Example: an annex whose Name() is "anexo_x" gives "plantilla_anexo_x.xlsx".
std::string NombrePlantilla(const annex::AnnexEntry& annex) {
  return "plantilla_" + std::string(annex.Name()) + ".xlsx";
}

std::string TituloPlantilla(const annex::AnnexEntry& annex) {
  const std::string caption(annex.caption);
  // starts_with is case-sensitive, so a caption starting "anexo" gets "Plantilla de ".
  return (caption.starts_with("Anexo") ? "Plantilla del " : "Plantilla de ") + caption;
}

std::string HojaPlantilla(const annex::AnnexEntry& annex) { return annex.caption; }

std::vector<TColumnaPlantilla> ColumnasPlantilla(const annex::AnnexEntry& annex) {
  std::vector<TColumnaPlantilla> columnas;
  const std::vector<annex::SheetColumn> specs = annex::ColumnSpecsFor(annex);
  // Only index 0 gets primera = true: the first column is the one whose empty cell ends the data.
  for (size_t i = 0; i < specs.size(); ++i) columnas.push_back(Describir(specs[i], i == 0));
  return columnas;
}

void EscribirPlantilla(const annex::AnnexEntry& annex, const std::string& path) {
  // Built once and passed to both sheet writers, so the data and instruction sheets describe the
  // same columns.
  const std::vector<TColumnaPlantilla> columnas = ColumnasPlantilla(annex);
  TLibroXlsx libro(path);
  libro.Propiedades({TituloPlantilla(annex),
                     std::string(annex.caption) + " (" + std::string(annex.Name()) +
                         ") para el servicio API Anexos",
                     "Velmora API Anexos",
                     "Escrita por Velmora API Anexos " VELMORA_VERSION
                     ": llene la primera hoja y envíela con el programa."});
  // The data sheet is requested first and the instructions second; the instructions tell the user
  // that only the first sheet is read.
  HojaDatos(libro, annex, columnas);
  HojaInstrucciones(libro, annex, columnas);
  libro.Guardar();
}

}  // namespace velmora::exportacion
