/*
 * Gathers a send's receipt data from the history and turns it into labelled lines.
 * ArmarDatosConstancia reads the send, its stored workbook and any kept service answer, resolves
 * the annex caption and endpoint from the catalogue, and hashes the workbook with HuellaSHA256.
 * LineasConstancia then lays the data out as label-value rows in a fixed order for the PDF
 * renderer to draw; rows with an empty label are observations.
 */
#include "receipt/uDatosConstancia.h"

#include <cstdio>

#include "annex/uAnexosJSONObjects.h"
#include "history/uHistorialEnvios.h"
#include "history/uHistorialEnvios.h"
#include "history/uObservacionesServicio.h"
#include "receipt/HuellaSHA256.h"

#ifndef VELMORA_VERSION
// Builds that do not define the version report "0".
#define VELMORA_VERSION "0"
#endif

namespace velmora::receipt {

namespace {

std::string FechaHora(TDateTime v) {
  const DateParts d = DecodeDate(v);
  const TimeParts t = DecodeTime(v);
  char buf[32];
  // Day first, zero-padded: day/month/year hour:minute:second.
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", d.day, d.month, d.year, t.hour,
                t.minute, t.second);
  return buf;
}

std::string MesAnio(TDateTime v) {
  const DateParts d = DecodeDate(v);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%04d", d.month, d.year);
  return buf;
}

// Groups digits in threes with dots from the right: 1234567 gives "1.234.567", a dot going before
// each digit whose count of digits left, itself included, is a multiple of three.
std::string Miles(uint64_t n) {
  std::string digitos = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digitos.size(); ++i) {
    if (i && (digitos.size() - i) % 3 == 0) out += '.';
    out += digitos[i];
  }
  return out;
}

}  // namespace

std::string NombreProgramaConVersion() {
  return std::string("Velmora - API Anexos - Cliente Genérico, versión ") + VELMORA_VERSION;
}

// Raises EConstancia when the send or its stored workbook is missing from the history; ahora
// becomes the issue time.
TDatosConstancia ArmarDatosConstancia(int32_t apiEnvioID, TDateTime ahora) {
  const auto envio = history::ObtenerEnvio(apiEnvioID);
  if (!envio)
    throw EConstancia("No existe el envío " + std::to_string(apiEnvioID) + " en el historial");
  const auto archivo = history::ObtenerArchivoEnviado(apiEnvioID);
  if (!archivo)
    throw EConstancia("El envío " + std::to_string(apiEnvioID) +
                      " no tiene un libro guardado en el historial");

  TDatosConstancia d;
  d.APIEnvioID = envio->APIEnvioID;
  d.Anexo = envio->AnexoEnviado;
  // Fallbacks when no catalogue entry matches: the stored name as caption and, with a leading "/",
  // as endpoint.
  d.Endpoint = "/" + envio->AnexoEnviado;
  // The history keeps the endpoint without "/" and cut to 25 characters: matched as stored.
  for (const auto& entrada : annex::Catalogue()) {
    if (history::NombreAnexoAlmacenado(entrada.path) == envio->AnexoEnviado) {
      d.Anexo = entrada.caption;
      d.Endpoint = entrada.path;
      break;
    }
  }
  d.Periodo = envio->Periodo;
  d.Tipo = envio->Tipo;
  d.Version = envio->Version;
  d.OperationId = envio->IdentificacionEnvio;
  d.MomentoEnvio = envio->Momento;
  d.FilasInformadas = envio->FilasEnviadas;
  d.Estado = envio->Resultado;
  // The kept answer speaks of the recorded status only when it gave that same code: a program
  // that does not keep answers may have queried the send since.
  const auto observaciones = history::ObtenerObservaciones(apiEnvioID);
  if (observaciones && observaciones->CodigoEstado == envio->CodigoEstado) {
    d.MomentoConsulta = observaciones->MomentoConsulta;
    d.Observaciones = observaciones->Lineas;
  }
  // Size and fingerprint come from the stored bytes, hashed by the same function "verify" uses, so
  // the two agree.
  d.TamanioArchivo = archivo->size();
  d.SHA256 = HuellaSHA256(
      std::string_view(reinterpret_cast<const char*>(archivo->data()), archivo->size()));
  d.Programa = NombreProgramaConVersion();
  d.MomentoConstancia = ahora;
  return d;
}

std::vector<TLineaConstancia> LineasConstancia(const TDatosConstancia& d) {
  std::vector<TLineaConstancia> l;
  l.push_back({"Envío en el historial", std::to_string(d.APIEnvioID)});
  l.push_back({"Anexo", d.Anexo + " (" + d.Endpoint + ")"});
  l.push_back({"Período", MesAnio(d.Periodo)});
  // Any type other than "rectificativa" is shown as the original send.
  l.push_back({"Tipo de envío", d.Tipo == "rectificativa"
                                    ? "Rectificativa número " + std::to_string(d.Version)
                                    : std::string("Original")});
  l.push_back({"Código de operación", d.OperationId});
  l.push_back({"Momento del envío", FechaHora(d.MomentoEnvio) + " (hora local)"});
  l.push_back({"Filas informadas", Miles(static_cast<uint64_t>(d.FilasInformadas))});
  l.push_back({"Último estado registrado", d.Estado});
  l.push_back({"Fecha de la consulta",
               d.MomentoConsulta ? FechaHora(*d.MomentoConsulta) : std::string("no registrada")});
  // Three cases: no kept answer, an answer with no observations, or a count followed by up to
  // kMaxObservaciones unlabelled rows and a row telling how many more were left out.
  if (!d.Observaciones) {
    l.push_back({"Observaciones del servicio", "no registradas"});
  } else if (d.Observaciones->empty()) {
    l.push_back({"Observaciones del servicio", "ninguna"});
  } else {
    const size_t total = d.Observaciones->size();
    l.push_back({"Observaciones del servicio", std::to_string(total) + " en total"});
    for (size_t i = 0; i < total && i < kMaxObservaciones; ++i)
      l.push_back({"", (*d.Observaciones)[i]});
    if (total > kMaxObservaciones)
      l.push_back({"", "... y " + std::to_string(total - kMaxObservaciones) + " más"});
  }
  l.push_back({"Libro enviado", Miles(d.TamanioArchivo) + " bytes"});
  // The third field asks for the monospaced face.
  l.push_back({"SHA-256 del libro", d.SHA256, true});
  l.push_back({"Emitida por", d.Programa});
  l.push_back({"Fecha de emisión", FechaHora(d.MomentoConstancia) + " (hora local)"});
  return l;
}

}  // namespace velmora::receipt
