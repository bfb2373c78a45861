/*
 * Renders the receipt as a single A4 PDF page held in memory. ConstanciaPDF creates a cairo PDF
 * surface whose output stream appends to a string, then draws a title, a rule, one row per line
 * from LineasConstancia and a closing note through Pagina, a cursor that draws pango layouts at
 * its current height and moves down only when told. The surface is finished and its status checked
 * before the string is returned; GuardarConstanciaPDF writes those bytes to disk.
 */
#include "receipt/uConstanciaPDF.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "core/Platform.h"
#include "core/TextUtils.h"

namespace velmora::receipt {

namespace {

// A4 in points, with 2 cm margins.
constexpr double kAncho = 595.28;
constexpr double kAlto = 841.89;
constexpr double kMargen = 56.7;
// Width of the label column; values start this far right of the left margin.
constexpr double kAnchoRotulo = 160;
constexpr double kSeparacion = 6;
// A value longer than this is cut: the receipt stays one page whatever the service wrote.
constexpr size_t kMaxCaracteresValor = 400;
// Values wrap to at most this many lines before pango ellipsizes them.
constexpr int kMaxRenglonesValor = 4;

// One deleter with an overload per type, so Puntero<T> releases each cairo or pango object with
// its own free function.
struct Destructores {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
  void operator()(cairo_t* c) const { cairo_destroy(c); }
  void operator()(PangoLayout* l) const { g_object_unref(l); }
  void operator()(PangoContext* c) const { g_object_unref(c); }
  void operator()(PangoFontDescription* f) const { pango_font_description_free(f); }
};
template <typename T>
using Puntero = std::unique_ptr<T, Destructores>;

// cairo's stream callback: each chunk of PDF output is appended to the std::string passed as
// closure.
cairo_status_t Escribir(void* destino, const unsigned char* datos, unsigned int largo) {
  static_cast<std::string*>(destino)->append(reinterpret_cast<const char*>(datos), largo);
  return CAIRO_STATUS_SUCCESS;
}

class Pagina {
 public:
  // Sizes are in points of the page: the text context works at 72 dots per inch, the PDF's
  // unit, not at the screen's 96 that pango assumes.
  explicit Pagina(cairo_t* cr) : cr_(cr), contexto_(pango_cairo_create_context(cr)), y_(kMargen) {
    pango_cairo_context_set_resolution(contexto_.get(), 72);
  }

  // Draws `texto` at x within `ancho` from the current line; answers its height.
  double Texto(const std::string& texto, double x, double ancho, const char* fuente,
               int maxRenglones = kMaxRenglonesValor) {
    Puntero<PangoLayout> layout(pango_layout_new(contexto_.get()));
    Puntero<PangoFontDescription> fd(pango_font_description_from_string(fuente));
    pango_layout_set_font_description(layout.get(), fd.get());
    pango_layout_set_width(layout.get(), static_cast<int>(ancho * PANGO_SCALE));
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    // A negative height gives pango a limit in lines per paragraph rather than in units; text past
    // it is ellipsized at the end.
    pango_layout_set_height(layout.get(), -maxRenglones);
    pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
    const std::string corto = Utf8Left(texto, kMaxCaracteresValor);
    pango_layout_set_text(layout.get(), corto.c_str(), static_cast<int>(corto.size()));
    // Drawing leaves y_ unchanged; callers add the returned height with Avanzar, so a label and
    // its value share the same top.
    cairo_move_to(cr_, x, y_);
    pango_cairo_show_layout(cr_, layout.get());
    int anchoUsado = 0, alto = 0;
    pango_layout_get_size(layout.get(), &anchoUsado, &alto);
    // pango sizes are in PANGO_SCALE units per point.
    return static_cast<double>(alto) / PANGO_SCALE;
  }

  void Avanzar(double alto) { y_ += alto; }
  double Y() const { return y_; }

  void Raya() {
    cairo_set_line_width(cr_, 0.6);
    cairo_move_to(cr_, kMargen, y_);
    cairo_line_to(cr_, kAncho - kMargen, y_);
    cairo_stroke(cr_);
  }

 private:
  cairo_t* cr_;
  Puntero<PangoContext> contexto_;
  double y_;
};

}  // namespace

std::string ConstanciaPDF(const TDatosConstancia& datos) {
  std::string pdf;
  {
    // The surface writes into pdf through Escribir; the enclosing block destroys it before pdf is
    // returned.
    Puntero<cairo_surface_t> superficie(
        cairo_pdf_surface_create_for_stream(&Escribir, &pdf, kAncho, kAlto));
    cairo_pdf_surface_set_metadata(
        superficie.get(), CAIRO_PDF_METADATA_TITLE,
        (std::string(kTituloConstancia) + " " + datos.OperationId).c_str());
    cairo_pdf_surface_set_metadata(superficie.get(), CAIRO_PDF_METADATA_CREATOR,
                                   datos.Programa.c_str());
    Puntero<cairo_t> cr(cairo_create(superficie.get()));
    cairo_set_source_rgb(cr.get(), 0, 0, 0);

    Pagina pagina(cr.get());
    // 481.88 points: the page width less both 56.7-point margins.
    const double anchoUtil = kAncho - 2 * kMargen;
    pagina.Avanzar(pagina.Texto(kTituloConstancia, kMargen, anchoUtil, "DejaVu Sans Bold 18", 1));
    pagina.Avanzar(4);
    pagina.Avanzar(pagina.Texto("API Anexos - comprobante de un envío aceptado por el servicio",
                                kMargen, anchoUtil, "DejaVu Sans 10", 1));
    pagina.Avanzar(10);
    pagina.Raya();
    pagina.Avanzar(12);

    // Values start at 216.7 points and get 321.88 points of width.
    const double xValor = kMargen + kAnchoRotulo;
    const double anchoValor = anchoUtil - kAnchoRotulo;
    for (const TLineaConstancia& linea : LineasConstancia(datos)) {
      double alto = 0;
      // An empty label marks an observation row from LineasConstancia.
      if (linea.Rotulo.empty()) {
        // An observation: indented under its heading, in a smaller face.
        alto = pagina.Texto("• " + linea.Valor, xValor, anchoValor, "DejaVu Sans 8.5", 3);
      } else {
        alto = pagina.Texto(linea.Rotulo, kMargen, kAnchoRotulo - 8, "DejaVu Sans Bold 10", 2);
        // The row is as tall as the taller of its label and value.
        alto = std::max(
            alto, pagina.Texto(linea.Valor, xValor, anchoValor,
                               linea.Monoespaciado ? "DejaVu Sans Mono 8" : "DejaVu Sans 10"));
      }
      pagina.Avanzar(alto + kSeparacion);
    }
    pagina.Avanzar(6);
    pagina.Raya();
    pagina.Avanzar(8);
    // The note's height is not added because nothing is drawn after it.
    pagina.Texto(
        "El SHA-256 identifica los bytes exactos del libro enviado: el comando "
        "\"velmora-anexos verify " +
            std::to_string(datos.APIEnvioID) + " ARCHIVO\" dice si un archivo es ese libro.",
        kMargen, anchoUtil, "DejaVu Sans 8", 3);

    cairo_show_page(cr.get());
    // The context is destroyed before the surface is finished; cairo_surface_finish then writes
    // the rest of the document through Escribir.
    cr.reset();
    cairo_surface_finish(superficie.get());
    // Failures of earlier cairo calls show up here as the surface's status, so a broken document
    // raises instead of returning partial bytes.
    const cairo_status_t estado = cairo_surface_status(superficie.get());
    if (estado != CAIRO_STATUS_SUCCESS)
      throw std::runtime_error(std::string("No se pudo generar la constancia en PDF: ") +
                               cairo_status_to_string(estado));
  }
  return pdf;
}

void GuardarConstanciaPDF(const TDatosConstancia& datos, const std::string& path) {
  // The whole document is made before the file is touched, then written in one atomic step.
  platform::WriteFileAtomically(path, ConstanciaPDF(datos), platform::FileAccess::OwnerOnly);
}

}  // namespace velmora::receipt
