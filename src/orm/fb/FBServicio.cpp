#include "orm/fb/FBServicio.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <cstdint>
#include <vector>

#include "orm/fb/FBHandle.h"
#include "orm/fb/FBStatus.h"

namespace velmora::orm::fb {

namespace {

using Firebird::FbException;
using Firebird::IXpbBuilder;

// How long one query waits for output before it comes back to ask about cancelling.
constexpr int kEsperaConsultaSegundos = 1;

unsigned Leer16(const unsigned char* p) { return p[0] | (p[1] << 8); }
uint32_t Leer32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

class Servicio {
 public:
  explicit Servicio(const FBServicioParams& p) {
    try {
      FBRef<IXpbBuilder> spb(FBUtil()->getXpbBuilder(&st_, IXpbBuilder::SPB_ATTACH, nullptr, 0));
      if (!p.user.empty()) spb->insertString(&st_, isc_spb_user_name, p.user.c_str());
      if (!p.password.empty()) spb->insertString(&st_, isc_spb_password, p.password.c_str());
      const std::string nombre = p.server.empty() ? "service_mgr" : p.server + ":service_mgr";
      FBRef<Firebird::IProvider> prov(FBMaster()->getDispatcher());
      svc_.reset(prov->attachServiceManager(&st_, nombre.c_str(), spb->getBufferLength(&st_),
                                            spb->getBuffer(&st_)));
    } catch (const FbException& e) {
      Rethrow(e);
    }
  }
  ~Servicio() {
    if (!svc_) return;
    try {
      FBStatus st;
      svc_.End([&](Firebird::IService* s) { s->detach(&st); });
    } catch (...) {
      // Not detached: the handle releases it.
    }
  }
  Servicio(const Servicio&) = delete;
  Servicio& operator=(const Servicio&) = delete;

  // Starts the action that `arma` adds to a start buffer (action tag first).
  template <class F>
  void Iniciar(F&& arma) {
    try {
      FBRef<IXpbBuilder> spb(FBUtil()->getXpbBuilder(&st_, IXpbBuilder::SPB_START, nullptr, 0));
      arma(spb.get(), &st_);
      svc_->start(&st_, spb->getBufferLength(&st_), spb->getBuffer(&st_));
    } catch (const FbException& e) {
      Rethrow(e);
    }
  }

  // One answer of the service: its output piece, whether the wait timed out, and how many bytes
  // of input the engine asks for.
  struct Respuesta {
    std::string salida;
    bool esperaVencida = false;
    bool truncada = false;
    uint32_t pideEntrada = 0;
  };

  // `entrada`, when given, is sent as the engine's standard input (an empty one: its end).
  Respuesta Consultar(unsigned char item, const std::string* entrada = nullptr) {
    std::vector<unsigned char> envio = {
        isc_info_svc_timeout, 4, 0, kEsperaConsultaSegundos, 0, 0, 0};
    if (entrada) {
      envio.push_back(isc_info_svc_line);
      envio.push_back(static_cast<unsigned char>(entrada->size() & 0xFF));
      envio.push_back(static_cast<unsigned char>(entrada->size() >> 8));
      envio.insert(envio.end(), entrada->begin(), entrada->end());
    }
    const unsigned char pedido[] = {item, isc_info_svc_stdin};
    buffer_.assign(32768, 0);
    try {
      svc_->query(&st_, static_cast<unsigned>(envio.size()), envio.data(), sizeof pedido, pedido,
                  static_cast<unsigned>(buffer_.size()), buffer_.data());
    } catch (const FbException& e) {
      Rethrow(e);
    }
    Respuesta r;
    const unsigned char* p = buffer_.data();
    const unsigned char* fin = p + buffer_.size();
    while (p < fin && *p != isc_info_end) {
      const unsigned char tag = *p++;
      if (tag == isc_info_svc_line || tag == isc_info_svc_to_eof) {
        if (fin - p < 2) break;
        const unsigned n = Leer16(p);
        p += 2;
        if (static_cast<size_t>(fin - p) < n) throw EFBError("respuesta del servicio mal formada");
        r.salida.append(reinterpret_cast<const char*>(p), n);
        p += n;
      } else if (tag == isc_info_svc_stdin) {
        if (fin - p < 4) break;
        r.pideEntrada = Leer32(p);
        p += 4;
      } else if (tag == isc_info_svc_timeout || tag == isc_info_data_not_ready) {
        r.esperaVencida = true;
      } else if (tag == isc_info_truncated) {
        r.truncada = true;
      } else {
        throw EFBError("respuesta del servicio con un dato inesperado (" + std::to_string(tag) +
                       ")");
      }
    }
    return r;
  }

  // Reads the output line by line until the work ends. The engine's requests for input are
  // answered from `leer` (which fills the buffer and answers how much it put; 0 at the end);
  // without one, a request for input is an error.
  void LeerLineas(const FBLineaServicio& linea, const FBCancelado& cancelado,
                  const std::function<size_t(char*, size_t)>& leer = {}) {
    std::string entrada;
    bool enviar = false;
    for (;;) {
      if (cancelado && cancelado()) throw EFBCancelado();
      const Respuesta r = Consultar(isc_info_svc_line, enviar ? &entrada : nullptr);
      enviar = false;
      if (r.pideEntrada > 0) {
        if (!leer) throw EFBError("el servicio pidió datos que no se le pueden dar");
        // One send item carries at most 64 KiB less its header.
        entrada.resize(std::min<size_t>(r.pideEntrada, 32000));
        entrada.resize(leer(entrada.data(), entrada.size()));
        enviar = true;
      }
      if (!r.salida.empty()) {
        if (linea) linea(r.salida);
        continue;
      }
      if (r.esperaVencida || enviar) continue;
      return;
    }
  }

  void LeerDatos(const std::function<void(const char*, size_t)>& datos,
                 const FBCancelado& cancelado) {
    for (;;) {
      if (cancelado && cancelado()) throw EFBCancelado();
      const Respuesta r = Consultar(isc_info_svc_to_eof);
      if (!r.salida.empty()) {
        datos(r.salida.data(), r.salida.size());
        continue;
      }
      if (r.esperaVencida || r.truncada) continue;
      return;
    }
  }

 private:
  FBStatus st_;
  FBRef<Firebird::IService> svc_;
  std::vector<unsigned char> buffer_;
};

}  // namespace

std::pair<std::string, std::string> SepararServidor(const std::string& database) {
  const auto dosPuntos = database.find(':');
  // "C:\..." is a drive letter; "/path" has no server part.
  if (dosPuntos == std::string::npos || dosPuntos == 0 ||
      (dosPuntos == 1 && std::isalpha(static_cast<unsigned char>(database[0]))) ||
      database[0] == '/')
    return {"", database};
  return {database.substr(0, dosPuntos), database.substr(dosPuntos + 1)};
}

void FBBackupArchivo(const FBServicioParams& params, const std::string& database,
                     const std::string& archivo, const FBLineaServicio& linea,
                     const FBCancelado& cancelado) {
  Servicio s(params);
  s.Iniciar([&](IXpbBuilder* spb, Firebird::ThrowStatusWrapper* st) {
    spb->insertTag(st, isc_action_svc_backup);
    spb->insertString(st, isc_spb_dbname, database.c_str());
    spb->insertString(st, isc_spb_bkp_file, archivo.c_str());
    spb->insertTag(st, isc_spb_verbose);
  });
  s.LeerLineas(linea, cancelado);
}

void FBBackupFlujo(const FBServicioParams& params, const std::string& database,
                   const std::function<void(const char*, size_t)>& datos,
                   const FBCancelado& cancelado) {
  Servicio s(params);
  s.Iniciar([&](IXpbBuilder* spb, Firebird::ThrowStatusWrapper* st) {
    spb->insertTag(st, isc_action_svc_backup);
    spb->insertString(st, isc_spb_dbname, database.c_str());
    spb->insertString(st, isc_spb_bkp_file, "stdout");
  });
  s.LeerDatos(datos, cancelado);
}

void FBRestaurarArchivo(const FBServicioParams& params, const std::string& archivo,
                        const std::string& database, const FBLineaServicio& linea,
                        const FBCancelado& cancelado) {
  // The file is read here and handed to the engine as its standard input rather than named to
  // it: reading a file itself, the engine takes a file cut short for the first of several
  // volumes, asks on the process's own terminal for the next one and, finding none, leaves a
  // partial database reported as restored. Fed through the service, the end of the data is an
  // error. It also lets a server restore a backup of this machine.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(archivo.c_str(), "rb"),
                                                    &std::fclose);
  if (!f) throw EFBError("no se pudo abrir " + archivo + ": " + std::strerror(errno));
  const auto leer = [&](char* destino, size_t n) -> size_t {
    const size_t leidos = std::fread(destino, 1, n, f.get());
    if (leidos < n && std::ferror(f.get()))
      throw EFBError("no se pudo leer " + archivo + ": " + std::strerror(errno));
    return leidos;
  };
  Servicio s(params);
  s.Iniciar([&](IXpbBuilder* spb, Firebird::ThrowStatusWrapper* st) {
    spb->insertTag(st, isc_action_svc_restore);
    spb->insertString(st, isc_spb_bkp_file, "stdin");
    spb->insertString(st, isc_spb_dbname, database.c_str());
    spb->insertInt(st, isc_spb_options, isc_spb_res_create);
    spb->insertTag(st, isc_spb_verbose);
  });
  s.LeerLineas(linea, cancelado, leer);
}

void FBCerrarSiNadieLaUsa(const FBServicioParams& params, const std::string& database) {
  Servicio s(params);
  s.Iniciar([&](IXpbBuilder* spb, Firebird::ThrowStatusWrapper* st) {
    spb->insertTag(st, isc_action_svc_properties);
    spb->insertString(st, isc_spb_dbname, database.c_str());
    spb->insertBytes(st, isc_spb_prp_shutdown_mode, "\x03", 1);  // isc_spb_prp_sm_full
    // Waiting no time for attachments to end: a database in use is refused at once.
    spb->insertInt(st, isc_spb_prp_attachments_shutdown, 0);
  });
  s.LeerLineas({}, {});
}

void FBReabrir(const FBServicioParams& params, const std::string& database) {
  Servicio s(params);
  s.Iniciar([&](IXpbBuilder* spb, Firebird::ThrowStatusWrapper* st) {
    spb->insertTag(st, isc_action_svc_properties);
    spb->insertString(st, isc_spb_dbname, database.c_str());
    spb->insertBytes(st, isc_spb_prp_online_mode, "\x00", 1);  // isc_spb_prp_sm_normal
  });
  s.LeerLineas({}, {});
}

}  // namespace velmora::orm::fb
