/*
 * Turns the stored send history into a two-sheet .xlsx workbook. CargarDatosExportacion gathers
 * the sends, their observations and audit details keyed by APIEnvioID, and the unconfirmed sends
 * of the same periods. ConservarEnvios may then narrow the sends. EscribirHistorialXlsx opens a
 * TLibroXlsx, sets its properties, makes the shared formats, and writes each sheet through
 * EscribirHoja, calling Guardar only at the end. Each sheet is driven by a static column table
 * whose lambdas turn a row into a TValor. The variant's active type decides whether EscribirHoja
 * writes a number, a text, a date-time or nothing.
 */
#include "export/ExportacionHistorial.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <variant>

#include "export/LibroXlsx.h"

namespace velmora::exportacion {

namespace {

// The values index TFormatos::porFormato, so their order must match the number formats listed in
// CrearFormatos.
enum class Formato { Entero, Fecha, FechaHora, Texto, TextoLargo };

// A date-time cell, told apart from a plain number by its type.
struct TFechaHora {
  // Kept in its own struct so that a date-time, which is also a number, stays distinct from double
  // inside TValor.
  TDateTime valor = 0;
};
using TValor = std::variant<std::monostate, double, std::string, TFechaHora>;

// One column of a sheet: its header text, the width passed to worksheet_set_column, its cell
// format, and how to read its value from a row.
template <typename Fila>
struct TColumna {
  const char* titulo;
  double ancho;
  Formato formato;
  std::function<TValor(const Fila&)> valor;
};

// Built per row by the lambda in EscribirHistorialXlsx. The reference and pointers lead into the
// TDatosExportacion being written and are valid only while that row is written.
struct TEnvioExportado {
  const history::TFilaEnvio& envio;
  const history::TObservacionesServicio* observaciones;  // null: no answer stored
  const history::TAuditoria* auditoria;  // null: recorded by a program that kept none
};

// A text of the audit details, empty without them.
TValor DeAuditoria(const TEnvioExportado& f, std::string history::TAuditoria::*campo) {
  // The member pointer picks the field; without audit details the cell stays empty.
  return f.auditoria ? TValor(f.auditoria->*campo) : TValor();
}
TValor DeAuditoria(const TEnvioExportado& f, int32_t history::TAuditoria::*campo) {
  // Integer fields become doubles so that they are written as numbers.
  return f.auditoria ? TValor(double(f.auditoria->*campo)) : TValor();
}

TValor Fecha(TDateTime v) {
  // A zero TDateTime stands for "no date" and leaves the cell blank.
  if (v == 0) return std::monostate{};
  return TFechaHora{v};
}

// The sends' sheet: the TSV's columns in its order, then what the service said.
const std::vector<TColumna<TEnvioExportado>>& ColumnasEnvios() {
  using F = TEnvioExportado;
  // Built once on first use; the order of the entries is the order of the columns on the sheet.
  static const std::vector<TColumna<F>> columnas = {
      {"APIEnvioID", 11, Formato::Entero,
       [](const F& f) { return TValor(double(f.envio.APIEnvioID)); }},
      {"Período", 12, Formato::Fecha, [](const F& f) { return Fecha(f.envio.Periodo); }},
      {"Tipo", 14, Formato::Texto, [](const F& f) { return TValor(f.envio.Tipo); }},
      {"Versión", 9, Formato::Entero, [](const F& f) { return TValor(double(f.envio.Version)); }},
      {"Anexo", 26, Formato::Texto, [](const F& f) { return TValor(f.envio.AnexoEnviado); }},
      {"ID Recibido", 30, Formato::Texto,
       [](const F& f) { return TValor(f.envio.IdentificacionEnvio); }},
      {"Filas Enviadas", 10, Formato::Entero,
       [](const F& f) { return TValor(double(f.envio.FilasEnviadas)); }},
      {"Momento", 20, Formato::FechaHora, [](const F& f) { return Fecha(f.envio.Momento); }},
      {"Resultado", 28, Formato::Texto, [](const F& f) { return TValor(f.envio.Resultado); }},
      {"Observaciones", 60, Formato::TextoLargo,
       [](const F& f) {
         // The stored lines go into one cell joined by history::UnirLineas. Without stored
         // observations, this cell and the next stay empty.
         return f.observaciones ? TValor(history::UnirLineas(f.observaciones->Lineas)) : TValor();
       }},
      {"Consultado", 20, Formato::FechaHora,
       [](const F& f) {
         return f.observaciones ? Fecha(f.observaciones->MomentoConsulta) : TValor();
       }},
      {"Libro", 28, Formato::Texto,
       [](const F& f) { return DeAuditoria(f, &history::TAuditoria::ArchivoNombre); }},
      {"Usuario del servicio", 26, Formato::Texto,
       [](const F& f) { return DeAuditoria(f, &history::TAuditoria::UsuarioServicio); }},
      {"Cuenta del sistema", 18, Formato::Texto,
       [](const F& f) { return DeAuditoria(f, &history::TAuditoria::UsuarioSistema); }},
      {"Equipo", 18, Formato::Texto,
       [](const F& f) { return DeAuditoria(f, &history::TAuditoria::Equipo); }},
      {"Versión del programa", 12, Formato::Texto,
       [](const F& f) { return DeAuditoria(f, &history::TAuditoria::VersionPrograma); }},
      {"Errores aceptados", 10, Formato::Entero,
       [](const F& f) { return DeAuditoria(f, &history::TAuditoria::ErroresAceptados); }},
      {"Avisos aceptados", 10, Formato::Entero,
       [](const F& f) { return DeAuditoria(f, &history::TAuditoria::AvisosAceptados); }},
      {"Regularización", 14, Formato::Texto,
       [](const F& f) { return DeAuditoria(f, &history::TAuditoria::Regularizacion); }},
      {"Regularizado el", 20, Formato::FechaHora,
       [](const F& f) {
         // Both the audit details and the settling moment must be present before a date is
         // written.
         return f.auditoria && f.auditoria->RegularizadoEl ? Fecha(*f.auditoria->RegularizadoEl)
                                                           : TValor();
       }},
      {"Regularizado por", 18, Formato::Texto,
       [](const F& f) { return DeAuditoria(f, &history::TAuditoria::RegularizadoPor); }},
  };
  return columnas;
}

// "2026-12-14T10:31:05.123", the journal's key, as a date-time; the text itself when it is not
// one.
TValor Iniciado(const std::string& texto) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  TDateTime fecha = 0, hora = 0;
  // Six fields are enough, so a key without milliseconds still parses with ms = 0. If either
  // encoding refuses the values, the raw text is written instead.
  if (std::sscanf(texto.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d", &y, &mo, &d, &h, &mi, &s, &ms) >=
          6 &&
      TryEncodeDate(y, mo, d, fecha) && TryEncodeTime(h, mi, s, ms, hora))
    return TFechaHora{fecha + hora};
  return texto;
}

const std::vector<TColumna<history::TEnvioEnCurso>>& ColumnasSinConfirmar() {
  using F = history::TEnvioEnCurso;
  // The columns of the unconfirmed-sends sheet, read directly from the journal entries.
  static const std::vector<TColumna<F>> columnas = {
      {"Iniciado", 20, Formato::FechaHora, [](const F& f) { return Iniciado(f.Iniciado); }},
      {"Anexo", 26, Formato::Texto, [](const F& f) { return TValor(f.AnexoEnviado); }},
      {"Período", 12, Formato::Fecha, [](const F& f) { return Fecha(f.Periodo); }},
      {"Tipo", 14, Formato::Texto, [](const F& f) { return TValor(f.Tipo); }},
      {"Versión", 9, Formato::Entero, [](const F& f) { return TValor(double(f.Version)); }},
      {"SHA-256 del libro", 66, Formato::Texto, [](const F& f) { return TValor(f.SHA256); }},
      {"ID de operación", 30, Formato::Texto, [](const F& f) { return TValor(f.OperationId); }},
      {"Equipo", 18, Formato::Texto, [](const F& f) { return TValor(f.Equipo); }},
      {"Usuario", 18, Formato::Texto, [](const F& f) { return TValor(f.Usuario); }},
  };
  return columnas;
}

// Formats shared by every sheet: one for the header row, and one per Formato value, indexed by its
// number.
struct TFormatos {
  lxw_format* encabezado;
  lxw_format* porFormato[5];
};

TFormatos CrearFormatos(TLibroXlsx& libro) {
  TFormatos f{};
  f.encabezado = libro.NuevoFormato();
  format_set_bold(f.encabezado);
  format_set_bottom(f.encabezado, LXW_BORDER_THIN);
  // Both text kinds use the text format "@". TextoLargo differs only in the wrapping set below.
  const char* numeros[] = {"0", "dd/mm/yyyy", "dd/mm/yyyy hh:mm:ss", "@", "@"};
  for (int k = 0; k < 5; ++k) {
    f.porFormato[k] = libro.NuevoFormato();
    format_set_num_format(f.porFormato[k], numeros[k]);
    // Top alignment keeps short cells level with the first line of a wrapped observation.
    format_set_align(f.porFormato[k], LXW_ALIGN_VERTICAL_TOP);
  }
  format_set_text_wrap(f.porFormato[static_cast<int>(Formato::TextoLargo)]);
  return f;
}

template <typename Fila, typename Filas, typename Armar>
void EscribirHoja(TLibroXlsx& libro, const TFormatos& formatos, const std::string& nombre,
                  const std::vector<TColumna<Fila>>& columnas, const Filas& filas, Armar armar) {
  lxw_worksheet* hoja = libro.Hoja(nombre);
  // Index of the last column; both column tables are non-empty.
  const auto ultima = static_cast<lxw_col_t>(columnas.size() - 1);
  for (size_t c = 0; c < columnas.size(); ++c) {
    const auto col = static_cast<lxw_col_t>(c);
    lxw_format* formato = formatos.porFormato[static_cast<int>(columnas[c].formato)];
    // The column gets its width and a default format; each cell below is also written with the
    // same format.
    TLibroXlsx::Verificar(worksheet_set_column(hoja, col, col, columnas[c].ancho, formato),
                          "dar formato a la columna " + std::string(columnas[c].titulo));
    TLibroXlsx::Verificar(
        worksheet_write_string(hoja, 0, col, columnas[c].titulo, formatos.encabezado),
        "escribir el encabezado " + std::string(columnas[c].titulo));
  }
  // Data starts right under the header row, which is row 0.
  lxw_row_t r = 1;
  for (const auto& origen : filas) {
    // For sends, armar returns a TEnvioExportado by value, and binding it to a const reference
    // keeps it alive for the row. For unconfirmed sends, it returns the stored element itself.
    const Fila& fila = armar(origen);
    for (size_t c = 0; c < columnas.size(); ++c) {
      const auto col = static_cast<lxw_col_t>(c);
      lxw_format* formato = formatos.porFormato[static_cast<int>(columnas[c].formato)];
      const TValor v = columnas[c].valor(fila);
      lxw_error e = LXW_NO_ERROR;
      // An empty state or an empty text writes nothing, so the cell stays blank rather than
      // holding an empty string.
      if (const auto* n = std::get_if<double>(&v))
        e = worksheet_write_number(hoja, r, col, *n, formato);
      else if (const auto* t = std::get_if<std::string>(&v))
        e = t->empty() ? LXW_NO_ERROR : worksheet_write_string(hoja, r, col, t->c_str(), formato);
      else if (const auto* d = std::get_if<TFechaHora>(&v))
        e = worksheet_write_number(hoja, r, col, d->valor, formato);
      // r is 0-based, so r + 1 is the row number the user sees; the first data row is reported as
      // row 2.
      TLibroXlsx::Verificar(e, "escribir la fila " + std::to_string(r + 1) + " de " + nombre);
    }
    ++r;
  }
  // Freezing one row keeps the header visible while scrolling.
  worksheet_freeze_panes(hoja, 1, 0);
  // The filter spans from the header to the last written row. With no data rows, r - 1 is 0 and
  // only the header is covered.
  TLibroXlsx::Verificar(worksheet_autofilter(hoja, 0, 0, r - 1, ultima),
                        "poner el filtro de " + nombre);
}

std::string FechaISO(TDateTime v) {
  const DateParts d = DecodeDate(v);
  char buf[16];
  // Ten characters plus the terminator fit in 16 bytes for any four-digit year.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

std::string FechaLegible(TDateTime v) {
  const DateParts d = DecodeDate(v);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.day, d.month, d.year);
  return buf;
}

}  // namespace

// Both ends of the range are copied so that the workbook's title can name them.
TDatosExportacion CargarDatosExportacion(TDateTime desde, TDateTime hasta) {
  TDatosExportacion datos;
  datos.Desde = desde;
  datos.Hasta = hasta;
  datos.Envios = history::CargarEnviosRealizados(desde, hasta);
  datos.Observaciones = history::ObtenerObservaciones(desde, hasta);
  datos.Auditorias = history::CargarAuditorias(desde, hasta);
  // The journal is filtered here by period, inclusive at both ends, and its entries are moved out
  // of the returned vector.
  for (auto& e : history::EnviosSinConfirmar())
    if (e.Periodo >= desde && e.Periodo <= hasta) datos.SinConfirmar.push_back(std::move(e));
  return datos;
}

void ConservarEnvios(TDatosExportacion& datos, const std::vector<int32_t>& ids) {
  // Each send is looked up in ids linearly, and erase_if keeps the order of the sends that remain.
  std::erase_if(datos.Envios, [&ids](const history::TFilaEnvio& f) {
    return std::find(ids.begin(), ids.end(), f.APIEnvioID) == ids.end();
  });
}

std::string NombreExportacion(TDateTime desde, TDateTime hasta) {
  return "historial_envios_" + FechaISO(desde) + "_" + FechaISO(hasta) + ".xlsx";
}

void EscribirHistorialXlsx(const TDatosExportacion& datos, const std::string& path) {
  // If anything throws before Guardar, the destructor removes the temporary file and the target
  // stays as it was.
  TLibroXlsx libro(path);
  // VELMORA_VERSION is joined to the literal at compile time, so it must itself be a string
  // literal.
  libro.Propiedades(
      {"Historial de envíos del " + FechaLegible(datos.Desde) + " al " + FechaLegible(datos.Hasta),
       "Envíos de anexos al servicio API Anexos", "Velmora API Anexos",
       "Escrito por Velmora API Anexos " VELMORA_VERSION "."});
  // The formats are made once, before any sheet, and both sheets use them.
  const TFormatos formatos = CrearFormatos(libro);
  EscribirHoja(libro, formatos, "Envíos", ColumnasEnvios(), datos.Envios,
               [&datos](const history::TFilaEnvio& f) {
                 // A send without observations or audit details gets a null pointer, and those
                 // columns stay blank.
                 const auto o = datos.Observaciones.find(f.APIEnvioID);
                 const auto a = datos.Auditorias.find(f.APIEnvioID);
                 return TEnvioExportado{f, o == datos.Observaciones.end() ? nullptr : &o->second,
                                        a == datos.Auditorias.end() ? nullptr : &a->second};
               });
  // Returning a reference avoids copying each journal entry.
  EscribirHoja(libro, formatos, "Sin confirmar", ColumnasSinConfirmar(), datos.SinConfirmar,
               [](const history::TEnvioEnCurso& e) -> const history::TEnvioEnCurso& { return e; });
  // Only this call replaces the target file, after both sheets are complete.
  libro.Guardar();
}

}  // namespace velmora::exportacion
