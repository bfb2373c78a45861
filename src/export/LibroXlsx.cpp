#include "export/LibroXlsx.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace velmora::exportacion {

namespace fs = std::filesystem;

namespace {

std::string CarpetaDe(const std::string& path) {
  const fs::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

// Why a folder refused a new file, as a user reads it.
std::string MotivoCarpeta(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return "no tiene permiso para escribir en ella";
    case ENOENT:
    case ENOTDIR: return "no existe";
    case EROFS: return "es de solo lectura";
    case ENOSPC:
    case EDQUOT: return "no hay espacio en el disco";
    default: return std::strerror(error);
  }
}

EArchivoNoEscrito FalloCarpeta(const std::string& destino, int error) {
  return EArchivoNoEscrito("No se puede guardar \"" + destino + "\" en la carpeta \"" +
                           CarpetaDe(destino) + "\": " + MotivoCarpeta(error));
}

// A new file beside the target that only its owner can open, so that the workbook is private
// from its first byte (the library's own fopen would follow the umask).
std::string CrearTemporalPrivado(const std::string& destino) {
  static std::atomic<unsigned> contador{0};
  const fs::path p(destino);
  for (int intento = 0; intento < 100; ++intento) {
    const std::string nombre =
        (p.has_parent_path() ? p.parent_path() / "." : fs::path(".")).string() +
        p.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
        std::to_string(contador++);
    const int fd = ::open(nombre.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return nombre;
    }
    if (errno != EEXIST) throw FalloCarpeta(destino, errno);
  }
  throw FalloCarpeta(destino, EEXIST);
}

void SincronizarRuta(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// libxlsxwriter writes numbers with printf, which follows the locale: under a desktop that writes
// "1234,56" every fraction (amounts, dates with their time, column widths) would come out as a
// number no reader takes. The workbook is put together with the C numbers on this thread only.
class NumerosC {
 public:
  NumerosC() {
    c_ = ::newlocale(LC_NUMERIC_MASK, "C", ::duplocale(::uselocale(static_cast<locale_t>(0))));
    if (c_) previo_ = ::uselocale(c_);
  }
  ~NumerosC() {
    if (!c_) return;
    ::uselocale(previo_);
    ::freelocale(c_);
  }
  NumerosC(const NumerosC&) = delete;
  NumerosC& operator=(const NumerosC&) = delete;

 private:
  locale_t c_ = static_cast<locale_t>(0);
  locale_t previo_ = static_cast<locale_t>(0);
};

char* Texto(const std::string& s) { return s.empty() ? nullptr : const_cast<char*>(s.c_str()); }

}  // namespace

TLibroXlsx::TLibroXlsx(const std::string& path) : destino_(path) {
  struct stat st {};
  // A link is followed, as every other save of the program does: the file it names is replaced.
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    std::error_code ec;
    const fs::path resuelto = fs::weakly_canonical(path, ec);
    if (!ec) destino_ = resuelto.string();
  }
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw EArchivoNoEscrito("No se puede guardar \"" + path + "\": es una carpeta");
  temporal_ = CrearTemporalPrivado(destino_);
  lxw_workbook_options opciones{};
  libro_ = workbook_new_opt(temporal_.c_str(), &opciones);
  if (!libro_) {
    ::unlink(temporal_.c_str());
    throw EArchivoNoEscrito("No se pudo preparar el libro \"" + path + "\"");
  }
}

TLibroXlsx::~TLibroXlsx() {
  if (libro_) {
    // libxlsxwriter frees a workbook only by closing it; what it writes is thrown away.
    workbook_close(libro_);
  }
  if (!temporal_.empty()) ::unlink(temporal_.c_str());
}

lxw_worksheet* TLibroXlsx::Hoja(const std::string& nombre) {
  lxw_worksheet* hoja = workbook_add_worksheet(libro_, nombre.c_str());
  if (!hoja) throw EArchivoNoEscrito("No se pudo agregar la hoja \"" + nombre + "\" al libro");
  return hoja;
}

lxw_format* TLibroXlsx::NuevoFormato() { return workbook_add_format(libro_); }

void TLibroXlsx::Propiedades(const TPropiedadesLibro& propiedades) {
  propiedades_ = propiedades;
  lxw_doc_properties p{};
  p.title = Texto(propiedades_.Titulo);
  p.subject = Texto(propiedades_.Asunto);
  p.author = Texto(propiedades_.Autor);
  p.company = Texto(propiedades_.Autor);
  p.comments = Texto(propiedades_.Comentarios);
  Verificar(workbook_set_properties(libro_, &p), "poner las propiedades del libro");
}

void TLibroXlsx::Verificar(int error, std::string_view que) {
  if (error == LXW_NO_ERROR) return;
  throw EArchivoNoEscrito("No se pudo " + std::string(que) + ": " +
                          lxw_strerror(static_cast<lxw_error>(error)));
}

void TLibroXlsx::Guardar() {
  lxw_workbook* libro = libro_;
  libro_ = nullptr;
  lxw_error error;
  {
    const NumerosC numeros;
    error = workbook_close(libro);
  }
  if (error != LXW_NO_ERROR)
    throw EArchivoNoEscrito("No se pudo escribir el libro \"" + destino_ +
                            "\": " + lxw_strerror(error));
  // The library kept the file's mode; said again in case the file system did not.
  if (::chmod(temporal_.c_str(), S_IRUSR | S_IWUSR) != 0) throw FalloCarpeta(destino_, errno);
  SincronizarRuta(temporal_, O_RDONLY);
  if (::rename(temporal_.c_str(), destino_.c_str()) != 0) {
    const int e = errno;
    throw EArchivoNoEscrito("No se pudo guardar \"" + destino_ + "\": " + MotivoCarpeta(e));
  }
  temporal_.clear();
  SincronizarRuta(CarpetaDe(destino_), O_RDONLY | O_DIRECTORY);
}

}  // namespace velmora::exportacion
