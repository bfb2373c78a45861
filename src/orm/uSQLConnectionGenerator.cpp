/*
 * Opens a connection by definition name: a fresh TFDConnection is named, connected at once and
 * handed to the caller.
 */
#include "orm/uSQLConnectionGenerator.h"

namespace velmora::orm {

std::unique_ptr<TFDConnection> TSQLConnectionGenerator::GetConnection(
    const std::string& idConnection) {
  auto conexion = std::make_unique<TFDConnection>();
  conexion->SetConnectionDefName(idConnection);
  conexion->SetConnected(true);
  return conexion;
}

}  // namespace velmora::orm
