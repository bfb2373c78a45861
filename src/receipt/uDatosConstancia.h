// What a "constancia de envío" says about one accepted send, read from the history: the annex,
// the period, the kind of send, the operation id, when it was sent and how many rows the service
// counted, the last recorded status with the time of the query that brought it, the service's
// observations, the stored workbook's size and SHA-256, and the send's audit details.
// LineasConstancia turns it into the receipt's labelled lines, which the PDF lays out
// (uConstanciaPDF) and the tests read.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "history/uTablasAdicionales.h"

namespace velmora::receipt {

// A send the receipt cannot be made for (unknown APIEnvioID, no stored workbook); the message is
// the one line the user sees.
class EConstancia : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TDatosConstancia {
  int32_t APIEnvioID = 0;
  std::string Anexo;     // the annex's caption ("Anexo 6"), or the stored name when unknown
  std::string Endpoint;  // "/anexo_6"
  TDateTime Periodo = 0;
  std::string Tipo;  // "original" or "rectificativa"
  int32_t Version = 0;
  std::string OperationId;
  TDateTime MomentoEnvio = 0;  // local time
  int32_t FilasInformadas = 0;
  std::string Estado;  // the last recorded status text
  // When the query that brought Estado was answered; none when the status was never queried
  // or was stored by a program that does not keep the time.
  std::optional<TDateTime> MomentoConsulta;
  // The service's observations of that same answer; none when they are not known.
  std::optional<std::vector<std::string>> Observaciones;
  uint64_t TamanioArchivo = 0;
  std::string SHA256;    // of the stored workbook's bytes, 64 lower-case hex digits
  std::string Programa;  // name and version of this program
  TDateTime MomentoConstancia = 0;
  // Who sent it, from which workbook, the review findings accepted and, for a settled send, how
  // it was settled; none for a send recorded by a program that did not keep them.
  std::optional<history::TAuditoria> Auditoria;
};

// The line under the title: what kind of proof the receipt is (a settled send says so).
std::string SubtituloConstancia(const TDatosConstancia& datos);

// Reads the send from the history (its shared connection must be configured). Raises
// EConstancia for an unknown send or one without a stored workbook, and the database's message
// on a database error.
TDatosConstancia ArmarDatosConstancia(int32_t apiEnvioID, TDateTime ahora);

// The program's name and version as the receipt names them.
std::string NombreProgramaConVersion();

// One line of the receipt: a label and its value. A line without label continues the block
// above it (an observation); Monoespaciado asks for a fixed-width font (the hash).
struct TLineaConstancia {
  std::string Rotulo;
  std::string Valor;
  bool Monoespaciado = false;
};

inline constexpr const char* kTituloConstancia = "Constancia de envío";
// At most this many observations are printed; the rest are counted.
inline constexpr size_t kMaxObservaciones = 10;

// The receipt's lines in order, in Spanish, dates day first.
std::vector<TLineaConstancia> LineasConstancia(const TDatosConstancia& datos);

}  // namespace velmora::receipt
