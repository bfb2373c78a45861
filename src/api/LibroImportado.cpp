#include "api/LibroImportado.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "api/uLogEnvio.h"

namespace velmora::api {

namespace {

// An anonymous in-memory file holding the bytes: the workbook readers take a path, and this one
// cannot change under them.
class TArchivoEnMemoria {
 public:
  explicit TArchivoEnMemoria(const std::string& bytes) {
    fd_ = ::memfd_create("velmora-libro", MFD_CLOEXEC);
    if (fd_ < 0) throw Fallo(errno);
    size_t hecho = 0;
    while (hecho < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + hecho, bytes.size() - hecho);
      if (n < 0) {
        if (errno == EINTR) continue;
        const int err = errno;
        ::close(fd_);
        throw Fallo(err);
      }
      hecho += static_cast<size_t>(n);
    }
  }
  ~TArchivoEnMemoria() { ::close(fd_); }
  TArchivoEnMemoria(const TArchivoEnMemoria&) = delete;
  TArchivoEnMemoria& operator=(const TArchivoEnMemoria&) = delete;

  // A path that opens the bytes from their start.
  std::string Ruta() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  static std::runtime_error Fallo(int err) {
    return std::runtime_error(std::string("No se pudo guardar en memoria el libro leído: ") +
                              std::strerror(err));
  }
  int fd_ = -1;
};

}  // namespace

TLibroImportado ImportarLibro(const annex::AnnexEntry& annex, const std::string& path,
                              const FormatSettings& fs, annex::SheetTable& table,
                              const annex::ImportProgress& onProgress) {
  TLibroImportado libro{path, LeerArchivoCompleto(path)};
  const TArchivoEnMemoria memoria(libro.Bytes);
  const std::string ruta = memoria.Ruta();
  try {
    annex::ImportarExcel(annex, ruta, fs, table, onProgress);
  } catch (const std::exception& e) {
    // The user knows the workbook by its own name, not by the in-memory copy's.
    std::string mensaje = e.what();
    const auto pos = mensaje.find(ruta);
    if (pos == std::string::npos) throw;
    mensaje.replace(pos, ruta.size(), path);
    throw std::runtime_error(mensaje);
  }
  return libro;
}

}  // namespace velmora::api
