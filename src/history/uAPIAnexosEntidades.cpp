/*
 * Gives the ORM base classes the field layout of the two history tables and the links between
 * them. Each entity builds its fields in PersonalizarEntidad, and field order fixes the indices
 * its accessors use; each collection copies that layout from a temporary entity. A send links its
 * files collection on demand, filtered by and keyed to the send's key, and a file links its send
 * on demand. Every entity and collection takes its connection from TFabricauAPIAnexosEntidades.
 */
#include "history/uAPIAnexosEntidades.h"

#include "history/uConexionHistorial.h"

namespace velmora::history {

using namespace velmora::orm;

namespace {

constexpr const char* kTablaEnvio = "APIEnvio";
constexpr const char* kTablaArchivo = "APIEnvioArchivo";

// Defaults describe an ordinary nullable, non-key column, so each entry of kCamposEnvio states
// only what differs.
struct DefCampo {
  const char* nombre;
  TORMTipoDato tipo;
  int32_t longitud = 0;
  bool clave = false;
  bool foranea = false;
  bool identidad = false;
  bool aceptaNull = true;
};

// The columns of "APIEnvio" in field order.
const DefCampo kCamposEnvio[] = {
    {.nombre = "APIEnvioID",
     .tipo = tdInteger,
     .clave = true,
     .identidad = true,
     .aceptaNull = false},
    {.nombre = "Periodo", .tipo = tdDate},
    {.nombre = "Tipo", .tipo = tdString, .longitud = 15},
    {.nombre = "Version", .tipo = tdInteger},
    {.nombre = "IdentificacionEnvioRealizado", .tipo = tdString, .longitud = 30},
    {.nombre = "MomentoEnvio", .tipo = tdTimeStamp},
    {.nombre = "AnexoEnviado", .tipo = tdString, .longitud = 25},
    {.nombre = "CantFilasEnviadas", .tipo = tdInteger},
};

// The starting value of a new field: date and timestamp fields start at the current local time,
// strings start empty, and every other type starts at integer 0.
TValor ValorInicial(TORMTipoDato tipo) {
  switch (tipo) {
    case tdDate:
    case tdTimeStamp: return TValor::FromDateTime(AhoraLocal());
    case tdString: return TValor(std::string());
    default: return TValor(int32_t{0});
  }
}

// `indice` is the field's position; identity fields pass "APIEnvio" as the generator argument, the
// same one the file's ApiEnvioID field passes.
std::unique_ptr<TORMCampo> CampoDe(const char* tabla, const DefCampo& d, int32_t indice) {
  return std::make_unique<TORMCampo>(tabla, d.nombre, d.identidad ? "APIEnvio" : "", "", "", indice,
                                     d.longitud, 0, 0, d.identidad, d.clave, d.foranea,
                                     d.aceptaNull, d.tipo, faNinguna, ValorInicial(d.tipo), false);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TAPIEnvio

TAPIEnvio::TAPIEnvio(TORMColeccionEntidades* Coleccion, bool ComoEntidadNueva)
    : TORMEntidadBase(kTablaEnvio) {
  // Crear is expected to invoke PersonalizarEntidad, which fills the fields the accessors index.
  Crear(Coleccion, ComoEntidadNueva);
}

// Builds the entity as new and then reads it by key; the header says to check EsNueva to tell
// whether it was found.
TAPIEnvio::TAPIEnvio(int32_t id) : TAPIEnvio(nullptr, true) { ObtenerEntidad(id); }

void TAPIEnvio::PersonalizarEntidad() {
  SetSchema("");
  int32_t i = 0;
  for (const auto& d : kCamposEnvio) {
    ORMCampos().Agregar(CampoDe(kTablaEnvio, d, i));
    ++i;
  }
}

TORMEntidadConexion* TAPIEnvio::CrearNuevaConexionEntidad() {
  return TFabricauAPIAnexosEntidades::CrearNuevaEntidadConexion(false);
}

bool TAPIEnvio::ObtenerEntidad(int32_t id) {
  // The base read finds the row through the key field, so the key is set first.
  SetAPIEnvioID(id);
  if (TORMEntidadBase::ObtenerEntidad()) return true;
  // Set again after a failed read so that, whatever the read left in it, the key holds the
  // requested id.
  SetAPIEnvioID(id);
  return false;
}

void TAPIEnvio::VincularColeccion(std::unique_ptr<TColeccionAPIEnvioArchivo> coleccion) {
  // The raw pointer is taken before the move, which leaves `coleccion` empty.
  TColeccionAPIEnvioArchivo* c = coleccion.get();
  c->SetConexion(Conexion());
  const int n = AgregarColeccionAsociada(std::move(coleccion));
  // Filters the collection to rows whose ApiEnvioID (its field 0) equals this send's APIEnvioID.
  c->Condicion().Agregar(std::make_unique<TCondicionComparacion>(
      TCampoConsulta(c->ORMCampos().GetORMCampo(0)->Clonar()), tcIgual, Campo(0)->ValorActual()));
  // Links the collection's field 0 to this send's field 0, which is how saved files receive the
  // send's key.
  AgregarCamposAsociadosColeccion(n, 0, 0);
  FColeccionAPIEnvioArchivo = c;
}

TColeccionAPIEnvioArchivo& TAPIEnvio::ColeccionAPIEnvioArchivo() {
  if (!FColeccionAPIEnvioArchivo) {
    VincularColeccion(std::make_unique<TColeccionAPIEnvioArchivo>());
    // A send not stored yet has no stored files: recording one asks the database nothing.
    if (!EsNueva()) FColeccionAPIEnvioArchivo->ObtenerMuchos(0, 0, 0, false);
  }
  return *FColeccionAPIEnvioArchivo;
}

void TAPIEnvio::SetColeccionAPIEnvioArchivo(std::unique_ptr<TColeccionAPIEnvioArchivo> coleccion) {
  // The old collection is removed from the associations before a replacement is linked; a null
  // argument leaves the send with no linked collection.
  if (FColeccionAPIEnvioArchivo) EliminarColeccionAsociada(FColeccionAPIEnvioArchivo);
  FColeccionAPIEnvioArchivo = nullptr;
  if (coleccion) VincularColeccion(std::move(coleccion));
}

// ---------------------------------------------------------------------------------------------
// TAPIEnvioArchivo

TAPIEnvioArchivo::TAPIEnvioArchivo(TORMColeccionEntidades* Coleccion, bool ComoEntidadNueva)
    : TORMEntidadBase(kTablaArchivo) {
  Crear(Coleccion, ComoEntidadNueva);
}

TAPIEnvioArchivo::TAPIEnvioArchivo(int32_t id) : TAPIEnvioArchivo(nullptr, true) {
  ObtenerEntidad(id);
}

void TAPIEnvioArchivo::PersonalizarEntidad() {
  SetSchema("");
  // Marked identity with the send's generator, but as a foreign key it never gets a generated
  // value: it receives the send's key.
  ORMCampos().Agregar(std::make_unique<TORMCampo>(kTablaArchivo, "ApiEnvioID", "APIEnvio", "", "",
                                                  0, 0, 0, 0, true, true, true, false, tdInteger,
                                                  faNinguna, TValor(int32_t{0}), false));
  // Field 1: the workbook bytes, stored as a nullable binary blob.
  ORMCampos().Agregar(std::make_unique<TORMCampo>(kTablaArchivo, "Archivo", "", "", "", 1, 0, 0, 0,
                                                  false, false, false, true, tdBlobBinary,
                                                  faNinguna, TValor(), false));
}

TORMEntidadConexion* TAPIEnvioArchivo::CrearNuevaConexionEntidad() {
  return TFabricauAPIAnexosEntidades::CrearNuevaEntidadConexion(false);
}

TBytes TAPIEnvioArchivo::Archivo() const {
  const TORMCampo* c = Campo(1);
  // Returns empty bytes when the field has no stream, such as a new entity that was never given a
  // file.
  return c->Stream() ? c->Stream()->Bytes() : TBytes();
}

void TAPIEnvioArchivo::SetArchivo(TBytes bytes) {
  Campo(1)->AsStream().LoadFromBytes(std::move(bytes));
}

bool TAPIEnvioArchivo::ObtenerEntidad(int32_t id) {
  SetApiEnvioID(id);
  if (TORMEntidadBase::ObtenerEntidad()) return true;
  SetApiEnvioID(id);
  return false;
}

TAPIEnvio* TAPIEnvioArchivo::APIEnvio() {
  if (!FAPIEnvio) {
    auto envio = std::make_unique<TAPIEnvio>(nullptr, true);
    envio->SetConexion(Conexion());
    // If no send has that key, the linked entity stays new with APIEnvioID equal to this file's
    // ApiEnvioID.
    envio->ObtenerEntidad(ApiEnvioID());
    FAPIEnvio = envio.get();
    const int n = AgregarEntidadAsociada(std::move(envio));
    // Links field 0 of both entities, so saving this file first saves the send and then copies its
    // key into ApiEnvioID.
    AgregarCamposAsociadosEntidad(n, 0, 0);
  }
  return FAPIEnvio;
}

// Drops the association; the next APIEnvio() call reads the send again.
void TAPIEnvioArchivo::LiberarAPIEnvio() {
  EliminarEntidadAsociada(FAPIEnvio);
  FAPIEnvio = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Collections

TColeccionAPIEnvio::TColeccionAPIEnvio() {
  // A temporary entity built only for its field definitions, which the collection copies as its
  // own column layout.
  TAPIEnvio muestra(nullptr, true);
  SetORMCampos(muestra.ORMCampos());
}

TORMEntidadConexion* TColeccionAPIEnvio::CrearNuevaConexionEntidad() {
  return TFabricauAPIAnexosEntidades::CrearNuevaEntidadConexion(false);
}

TColeccionAPIEnvioArchivo::TColeccionAPIEnvioArchivo() {
  TAPIEnvioArchivo muestra(nullptr, true);
  SetORMCampos(muestra.ORMCampos());
}

TORMEntidadConexion* TColeccionAPIEnvioArchivo::CrearNuevaConexionEntidad() {
  return TFabricauAPIAnexosEntidades::CrearNuevaEntidadConexion(false);
}

// ---------------------------------------------------------------------------------------------
// Factories

namespace {
// `i` must be 0 to 7; the positions match the kCampo constants in the header.
std::unique_ptr<TORMCampo> CampoEnvio(int i) { return CampoDe(kTablaEnvio, kCamposEnvio[i], i); }
}  // namespace

std::unique_ptr<TORMCampo> TFabricaCampoAPIEnvio::APIEnvioID() { return CampoEnvio(0); }
std::unique_ptr<TORMCampo> TFabricaCampoAPIEnvio::Periodo() { return CampoEnvio(1); }
std::unique_ptr<TORMCampo> TFabricaCampoAPIEnvio::Tipo() { return CampoEnvio(2); }
std::unique_ptr<TORMCampo> TFabricaCampoAPIEnvio::Version() { return CampoEnvio(3); }
std::unique_ptr<TORMCampo> TFabricaCampoAPIEnvio::IdentificacionEnvioRealizado() {
  return CampoEnvio(4);
}
std::unique_ptr<TORMCampo> TFabricaCampoAPIEnvio::MomentoEnvio() { return CampoEnvio(5); }
std::unique_ptr<TORMCampo> TFabricaCampoAPIEnvio::AnexoEnviado() { return CampoEnvio(6); }
std::unique_ptr<TORMCampo> TFabricaCampoAPIEnvio::CantFilasEnviadas() { return CampoEnvio(7); }

}  // namespace velmora::history
