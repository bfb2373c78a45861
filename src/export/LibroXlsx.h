// One .xlsx file being written by libxlsxwriter, so that the user never finds half a workbook nor
// one that others may read. The library writes to a path, not to memory: the workbook goes to a
// temporary name in the target's own folder, made by us with mode 0600 before the library opens
// it, and only a complete workbook is renamed over the target; on any failure the target is as it
// was and the temporary file is gone. A folder that cannot take the file is refused before
// anything is built, with one Spanish line. A symbolic link is followed: the file it names is
// replaced and the link stays.
//
// Single-threaded; the formats and sheets handed out live as long as this object.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace velmora::exportacion {

// The workbook could not be written; what() is one Spanish line naming the file or its folder.
class EArchivoNoEscrito : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The document properties shown by the spreadsheet program's "Propiedades".
struct TPropiedadesLibro {
  std::string Titulo;
  std::string Asunto;
  std::string Autor;
  std::string Comentarios;
};

class TLibroXlsx {
 public:
  // Prepares `path` (the temporary file beside it). Raises EArchivoNoEscrito when its folder is
  // missing or not writable, or when `path` is a folder.
  explicit TLibroXlsx(const std::string& path);
  // Without Guardar the temporary file is removed and the target stays untouched.
  ~TLibroXlsx();
  TLibroXlsx(const TLibroXlsx&) = delete;
  TLibroXlsx& operator=(const TLibroXlsx&) = delete;

  lxw_workbook* Libro() const { return libro_; }
  // A new sheet; its name must be one Excel takes (31 characters, none of []:*?/\).
  lxw_worksheet* Hoja(const std::string& nombre);
  lxw_format* NuevoFormato();
  void Propiedades(const TPropiedadesLibro& propiedades);

  // Finishes the workbook and puts it in place of the target (mode 0600). Raises
  // EArchivoNoEscrito when that fails; the target is then as it was.
  void Guardar();

  // Raises EArchivoNoEscrito naming what was being done when libxlsxwriter answers an error.
  static void Verificar(int error, std::string_view que);

 private:
  std::string destino_;
  std::string temporal_;
  lxw_workbook* libro_ = nullptr;
  TPropiedadesLibro propiedades_;
};

}  // namespace velmora::exportacion
