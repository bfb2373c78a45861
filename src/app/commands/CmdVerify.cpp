// verify APIENVIOID FILE: whether FILE is byte for byte the workbook stored with that send, so
// that a receipt's SHA-256 can be checked without the window. Exit: 0 the same bytes, 1 not
// (both hashes printed), 2 usage error, unknown send, no stored workbook, unreadable file or
// database error.
#include <ostream>

#include "app/CommandArgs.h"
#include "app/commands/CommandSupport.h"
#include "app/commands/Commands.h"
#include "core/Platform.h"
#include "history/uHistorialEnvios.h"
#include "receipt/HuellaSHA256.h"

namespace velmora::app {

int CmdVerify(CommandContext& ctx) {
  const CommandArgs args(ctx.args, {}, {});
  if (args.Positional().size() != 2) throw UsageError("se esperan APIENVIOID y ARCHIVO");
  const int32_t id = LeerAPIEnvioID(args.Positional()[0]);
  const std::string& archivo = args.Positional()[1];
  const ConexionHistorialComando conexion(ConfiguracionBDDelComando(ctx));
  if (!history::ObtenerEnvio(id))
    throw std::runtime_error("No existe el envío " + std::to_string(id) + " en el historial");
  const auto guardado = history::ObtenerArchivoEnviado(id);
  if (!guardado)
    throw std::runtime_error("El envío " + std::to_string(id) +
                             " no tiene un libro guardado en el historial");
  const std::string bytes = platform::ReadWholeFile(archivo);
  const std::string_view enviado(reinterpret_cast<const char*>(guardado->data()), guardado->size());
  const std::string huellaEnviado = receipt::HuellaSHA256(enviado);
  if (bytes == enviado) {
    ctx.out << "El archivo es el libro enviado con el envío " << id << " (SHA-256 " << huellaEnviado
            << ")\n";
    return 0;
  }
  ctx.out << "El archivo no es el libro enviado con el envío " << id << "\n"
          << "SHA-256 del libro enviado: " << huellaEnviado << "\n"
          << "SHA-256 del archivo:       " << receipt::HuellaSHA256(bytes) << "\n";
  return 1;
}

}  // namespace velmora::app
