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

  int32_t APIEnvioID() const { return Campo(0)->AsInteger(); }
  void SetAPIEnvioID(int32_t v) { Campo(0)->SetAsInteger(v); }
  TDateTime Periodo() const { return Campo(1)->AsDateTime(); }
  void SetPeriodo(TDateTime v) { Campo(1)->SetAsDateTime(v); }
  std::string Tipo() const { return Campo(2)->AsString(); }
  void SetTipo(const std::string& v) { Campo(2)->SetAsString(v); }
  int32_t Version() const { return Campo(3)->AsInteger(); }
  void SetVersion(int32_t v) { Campo(3)->SetAsInteger(v); }
  std::string IdentificacionEnvioRealizado() const { return Campo(4)->AsString(); }
  void SetIdentificacionEnvioRealizado(const std::string& v) { Campo(4)->SetAsString(v); }
  TDateTime MomentoEnvio() const { return Campo(5)->AsDateTime(); }
  void SetMomentoEnvio(TDateTime v) { Campo(5)->SetAsDateTime(v); }
  std::string AnexoEnviado() const { return Campo(6)->AsString(); }
  void SetAnexoEnviado(const std::string& v) { Campo(6)->SetAsString(v); }
  int32_t CantFilasEnviadas() const { return Campo(7)->AsInteger(); }
  void SetCantFilasEnviadas(int32_t v) { Campo(7)->SetAsInteger(v); }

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
