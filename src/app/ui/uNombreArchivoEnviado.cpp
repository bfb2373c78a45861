#include "app/ui/uNombreArchivoEnviado.h"

#include <cstdio>

#include "core/DateTime.h"

namespace velmora::app {

namespace {

// ASCII letters, digits, '-' and '.' stay, and so does any byte of a UTF-8 sequence (accented
// letters are fine in a name); everything else becomes '_', runs of them one '_'.
std::string Limpio(std::string_view parte) {
  std::string out;
  for (const char ch : parte) {
    const auto c = static_cast<unsigned char>(ch);
    const bool queda = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c >= 0x80;
    if (queda) {
      out += ch;
    } else if (!out.empty() && out.back() != '_') {
      out += '_';
    }
  }
  while (!out.empty() && (out.back() == '_' || out.back() == '.')) out.pop_back();
  // A leading dot would hide the file.
  while (!out.empty() && (out.front() == '.' || out.front() == '_')) out.erase(0, 1);
  return out;
}

}  // namespace

bool EsLibroXlsx(std::string_view libro) {
  return libro.substr(0, 4) == std::string_view("PK\x03\x04", 4);
}

std::string NombreArchivoEnviado(const history::TFilaEnvio& envio, std::string_view libro) {
  std::string nombre;
  auto agregar = [&nombre](const std::string& parte) {
    if (parte.empty()) return;
    if (!nombre.empty()) nombre += '_';
    nombre += parte;
  };
  agregar(Limpio(envio.AnexoEnviado));
  if (envio.Periodo != 0) {
    const DateParts d = DecodeDate(envio.Periodo);
    char periodo[16];
    std::snprintf(periodo, sizeof periodo, "%04d-%02d", d.year, d.month);
    agregar(periodo);
  }
  agregar(Limpio(envio.IdentificacionEnvio));
  if (nombre.empty()) nombre = "envio";
  return nombre + (EsLibroXlsx(libro) ? ".xlsx" : ".xls");
}

}  // namespace velmora::app
