// The history records: every annex the service accepts is one row of "APIEnvio" describing the
// send and one row of "APIEnvioArchivo" holding the workbook's bytes, reached through the
// persistence framework. This unit holds the two entities, their collections and the field
// factory for queries; the connection they use is uConexionHistorial's.
//
// CantFilasEnviadas packs two numbers: the rows the service reported (value mod 1,000,000) and
// the last known processing status code (value div 1,000,000).
//
// Thread safety: one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "orm/uColeccionEntidades.h"
#include "orm/uEntidades.h"

namespace velmora::history {

using orm::TORMCampo;
using orm::TORMColeccionEntidades;
using orm::TORMEntidadBase;
using orm::TORMEntidadConexion;

class TColeccionAPIEnvioArchivo;
class TAPIEnvio;

class TAPIEnvioArchivo : public TORMEntidadBase {
 public:
  TAPIEnvioArchivo(TORMColeccionEntidades* Coleccion, bool ComoEntidadNueva);
  // A new entity read by its send's key (check EsNueva: true when not found).
  explicit TAPIEnvioArchivo(int32_t ApiEnvioID);

  int32_t ApiEnvioID() const { return Campo(0)->AsInteger(); }
  void SetApiEnvioID(int32_t v) { Campo(0)->SetAsInteger(v); }
  // The stored bytes (empty when none).
  orm::TBytes Archivo() const;
  void SetArchivo(orm::TBytes bytes);

  // Reads the row of that send; when absent, ApiEnvioID takes the argument.
  bool ObtenerEntidad(int32_t ApiEnvioID);
  // The send this file belongs to, read and associated on first use (saving this entity then
  // saves the send first and copies its key).
  TAPIEnvio* APIEnvio();
  void LiberarAPIEnvio();

 protected:
  TORMEntidadConexion* CrearNuevaConexionEntidad() override;
  void PersonalizarEntidad() override;

 private:
  TAPIEnvio* FAPIEnvio = nullptr;  // owned through the association
};

class TAPIEnvio : public TORMEntidadBase {
 public:
  TAPIEnvio(TORMColeccionEntidades* Coleccion, bool ComoEntidadNueva);
  explicit TAPIEnvio(int32_t APIEnvioID);

  // The columns in field order: the index of each field, for reads by column.
  static constexpr int kCampoAPIEnvioID = 0;
  static constexpr int kCampoPeriodo = 1;
  static constexpr int kCampoTipo = 2;
  static constexpr int kCampoVersion = 3;
  static constexpr int kCampoIdentificacionEnvioRealizado = 4;
  static constexpr int kCampoMomentoEnvio = 5;
  static constexpr int kCampoAnexoEnviado = 6;
  static constexpr int kCampoCantFilasEnviadas = 7;

  int32_t APIEnvioID() const { return Campo(kCampoAPIEnvioID)->AsInteger(); }
  void SetAPIEnvioID(int32_t v) { Campo(kCampoAPIEnvioID)->SetAsInteger(v); }
  TDateTime Periodo() const { return Campo(kCampoPeriodo)->AsDateTime(); }
  void SetPeriodo(TDateTime v) { Campo(kCampoPeriodo)->SetAsDateTime(v); }
  std::string Tipo() const { return Campo(kCampoTipo)->AsString(); }
  void SetTipo(const std::string& v) { Campo(kCampoTipo)->SetAsString(v); }
  int32_t Version() const { return Campo(kCampoVersion)->AsInteger(); }
  void SetVersion(int32_t v) { Campo(kCampoVersion)->SetAsInteger(v); }
  std::string IdentificacionEnvioRealizado() const {
    return Campo(kCampoIdentificacionEnvioRealizado)->AsString();
  }
  void SetIdentificacionEnvioRealizado(const std::string& v) {
    Campo(kCampoIdentificacionEnvioRealizado)->SetAsString(v);
  }
  TDateTime MomentoEnvio() const { return Campo(kCampoMomentoEnvio)->AsDateTime(); }
  void SetMomentoEnvio(TDateTime v) { Campo(kCampoMomentoEnvio)->SetAsDateTime(v); }
  std::string AnexoEnviado() const { return Campo(kCampoAnexoEnviado)->AsString(); }
  void SetAnexoEnviado(const std::string& v) { Campo(kCampoAnexoEnviado)->SetAsString(v); }
  int32_t CantFilasEnviadas() const { return Campo(kCampoCantFilasEnviadas)->AsInteger(); }
  void SetCantFilasEnviadas(int32_t v) { Campo(kCampoCantFilasEnviadas)->SetAsInteger(v); }

  bool ObtenerEntidad(int32_t APIEnvioID);
  // The files of this send: on first read made, linked (their ApiEnvioID follows this send's
  // key when saved) and, for a send read from the database, loaded.
  TColeccionAPIEnvioArchivo& ColeccionAPIEnvioArchivo();
  // Links the given collection (now owned) without loading.
  void SetColeccionAPIEnvioArchivo(std::unique_ptr<TColeccionAPIEnvioArchivo> coleccion);

 protected:
  TORMEntidadConexion* CrearNuevaConexionEntidad() override;
  void PersonalizarEntidad() override;

 private:
  void VincularColeccion(std::unique_ptr<TColeccionAPIEnvioArchivo> coleccion);
  TColeccionAPIEnvioArchivo* FColeccionAPIEnvioArchivo = nullptr;  // owned through the association
};

class TColeccionAPIEnvio : public TORMColeccionEntidades {
 public:
  TColeccionAPIEnvio();
  TAPIEnvio* GetAPIEnvio(int index) const { return static_cast<TAPIEnvio*>(GetItem(index)); }

 protected:
  TORMEntidadBase* CrearEntidad() override { return new TAPIEnvio(this, true); }
  TORMEntidadConexion* CrearNuevaConexionEntidad() override;
};

class TColeccionAPIEnvioArchivo : public TORMColeccionEntidades {
 public:
  TColeccionAPIEnvioArchivo();
  TAPIEnvioArchivo* GetAPIEnvioArchivo(int index) const {
    return static_cast<TAPIEnvioArchivo*>(GetItem(index));
  }
  // A new file entity in this collection.
  TAPIEnvioArchivo* Agregar() { return static_cast<TAPIEnvioArchivo*>(CrearEntidad()); }

 protected:
  TORMEntidadBase* CrearEntidad() override { return new TAPIEnvioArchivo(this, true); }
  TORMEntidadConexion* CrearNuevaConexionEntidad() override;
};

// Stand-alone fields of "APIEnvio" for conditions and orderings (which then own them).
class TFabricaCampoAPIEnvio {
 public:
  static std::unique_ptr<TORMCampo> APIEnvioID();
  static std::unique_ptr<TORMCampo> Periodo();
  static std::unique_ptr<TORMCampo> Tipo();
  static std::unique_ptr<TORMCampo> Version();
  static std::unique_ptr<TORMCampo> IdentificacionEnvioRealizado();
  static std::unique_ptr<TORMCampo> MomentoEnvio();
  static std::unique_ptr<TORMCampo> AnexoEnviado();
  static std::unique_ptr<TORMCampo> CantFilasEnviadas();
};

}  // namespace velmora::history
