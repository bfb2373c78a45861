#include "annex/FalloLibro.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "annex/ImportarExcel.h"
#include "core/Conversions.h"
#include "cfb/CFileErrors.h"
#include "workbook/model/XLSErrors.h"
#include "xlsx/XLSXErrors.h"

namespace velmora::annex {

namespace {

constexpr const char* kNoEsLibro =
    "El archivo no es un libro de Excel (.xls o .xlsx) o no se puede leer";
constexpr const char* kConClave =
    "El libro está protegido con contraseña: guárdelo sin contraseña y vuelva a elegirlo.";
constexpr const char* kAntiguo =
    "El archivo no es un libro de Excel 97 o posterior: si es un libro más antiguo, ábralo en "
    "Excel y guárdelo como .xlsx o .xls.";
constexpr const char* kDanado =
    "El libro tiene datos dañados que no se pueden leer: ábralo en Excel, guárdelo de nuevo y "
    "vuelva a elegirlo.";
constexpr const char* kSinHojas = "El libro no tiene hojas.";
constexpr const char* kSinEsaHoja = "El libro no tiene esa hoja.";
constexpr const char* kFormato =
    "Una celda del libro tiene un formato que no se puede mostrar: cámbielo en Excel y vuelva a "
    "elegir el libro.";

std::string Junto(std::string_view frase, const std::string& texto) {
  std::string out(frase);
  out += (!out.empty() && out.back() == '.') ? " " : ": ";
  return out + texto;
}

// Whether the file opens and its first bytes are neither a compound file's nor a zip's: a file
// that is there and readable, and simply is not a workbook.
bool LegibleYNoEsLibro(const std::string& archivo) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(archivo, ec)) return false;
  std::ifstream in(archivo, std::ios::binary);
  if (!in) return false;
  char inicio[8] = {};
  in.read(inicio, sizeof inicio);
  const std::string_view leido(inicio, static_cast<size_t>(in.gcount()));
  return !leido.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") && !leido.starts_with("PK");
}

bool Existe(const std::string& archivo) {
  std::error_code ec;
  return !archivo.empty() && std::filesystem::exists(archivo, ec);
}

std::string FraseContenedor(const xls::ECFileError& e, const std::string& archivo) {
  if (e.ErrorCode != xls::ECFILE_OPEN_DOCFILE) return kDanado;
  if (!Existe(archivo)) return "El archivo \"" + archivo + "\" no existe";
  return kNoEsLibro;
}

std::string FraseLibro(const xls::EXLSError& e) {
  switch (e.ErrorCode) {
    case xls::EXLS_NOERROR: {
      const std::string_view texto = e.what();
      if (texto == xls::kMsgInvalidPassword || texto == xls::kMsgStrongEncryption ||
          texto == xls::kMsgUnsupportedEncryption)
        return kConClave;
      return kDanado;
    }
    case xls::EXLS_STREAMNOTFOUND: return kAntiguo;
    case xls::EXLS_NOSHEETS: return kSinHojas;
    default: return kDanado;
  }
}

}  // namespace

std::string TextoFalloLibro(const std::exception& error, const std::string& archivo) {
  const std::string texto = error.what();
  if (const auto* e = dynamic_cast<const xls::ECFileError*>(&error)) {
    // The reader's "Can not open a file (probably it is already opened or does not exist)" is
    // wrong about a file that opened well and is of another kind; it stays where it is true.
    if (e->ErrorCode == xls::ECFILE_OPEN_DOCFILE && Existe(archivo) && LegibleYNoEsLibro(archivo))
      return "El archivo \"" + archivo + "\" no es un libro de Excel (.xls ni .xlsx): su " +
             "contenido es de otro tipo de archivo.";
    return Junto(FraseContenedor(*e, archivo), texto);
  }
  if (const auto* e = dynamic_cast<const xls::EXLSError*>(&error))
    return Junto(FraseLibro(*e), texto);
  // A sheet past the last one says " !" at its end; any other index is the file's own fault.
  if (dynamic_cast<const xls::ERangeError*>(&error))
    return Junto(texto.ends_with(" !") ? kSinEsaHoja : kDanado, texto);
  if (dynamic_cast<const xls::EListError*>(&error)) return Junto(kDanado, texto);
  // Its text names the cell and its value already, as the review's finding does.
  if (dynamic_cast<const EVariantTypeCastError*>(&error)) return texto;
  if (dynamic_cast<const EConvertError*>(&error)) return Junto(kFormato, texto);
  // The .xlsx reader's texts are Spanish sentences already; anything else is not the workbook's.
  return texto;
}

}  // namespace velmora::annex
