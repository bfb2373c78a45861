// A stand-in for the annex API on 127.0.0.1, for demonstrations and the screenshots: HTTPS with
// a certificate it makes with the openssl tool, sign-in with any e-mail and the password "demo",
// annex submissions accepted with a new operation id and the number of rows sent, and status
// queries of an id it issued answered "Proceso finalizado" (an id it never issued: 404). Requests
// without the token it gave are refused as the service refuses them.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>

namespace velmora::testing {

class TServidorDemo {
 public:
  // Makes (or reuses) cert.pem and key.pem in `carpeta` and listens on 127.0.0.1 (port 0: any).
  explicit TServidorDemo(const std::filesystem::path& carpeta, int puerto = 0)
      : cert_((carpeta / "cert.pem").string()), key_((carpeta / "key.pem").string()) {
    std::filesystem::create_directories(carpeta);
    if (!std::filesystem::exists(cert_) || !std::filesystem::exists(key_)) {
      const std::string cmd =
          "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30"
          " -subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout '" +
          key_ + "' -out '" + cert_ + "' >/dev/null 2>&1";
      if (std::system(cmd.c_str()) != 0)
        throw std::runtime_error("openssl no pudo crear el certificado de prueba");
    }
    server_ = std::make_unique<httplib::SSLServer>(cert_.c_str(), key_.c_str());
    Rutas();
    if (puerto == 0) {
      port_ = server_->bind_to_any_port("127.0.0.1");
    } else {
      port_ = server_->bind_to_port("127.0.0.1", puerto) ? puerto : -1;
    }
    if (port_ <= 0) throw std::runtime_error("no se pudo abrir el puerto del servidor de prueba");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    for (int i = 0; i < 500 && !server_->is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  ~TServidorDemo() {
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }

  std::string Url() const { return "https://localhost:" + std::to_string(port_); }
  const std::string& CAFile() const { return cert_; }
  static constexpr const char* kClave = "demo";

 private:
  void Rutas() {
    server_->Post("/api/v1.1/login", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string email = req.get_param_value("email");
      if (email.empty() || req.get_param_value("password") != kClave) {
        res.status = 401;
        res.set_content(R"({"error":"Unauthorized"})", "application/json");
        return;
      }
      nlohmann::json r;
      r["success"]["token"] = Token();
      r["success"]["user"]["name"] = "Usuario de demostración";
      r["success"]["user"]["email"] = email;
      res.set_content(r.dump(), "application/json");
    });
    server_->Post(R"(/api/v1\.1/(anexo_[a-z0-9_]+))", [this](const httplib::Request& req,
                                                             httplib::Response& res) {
      nlohmann::json r;
      if (req.get_header_value("Authorization") != "Bearer " + Token()) {
        r["success"] = false;
        r["data"]["error"] = {{"message", "Token inválido o vencido"}, {"code", 401}};
        res.status = 401;
        res.set_content(r.dump(), "application/json");
        return;
      }
      const auto cuerpo = nlohmann::json::parse(req.body, nullptr, false);
      if (cuerpo.is_discarded() || !cuerpo.contains("LOTE") || !cuerpo["LOTE"].is_array()) {
        r["success"] = false;
        r["data"]["error"] = {{"message", "El cuerpo no es un anexo"}, {"code", 400}};
        res.status = 400;
        res.set_content(r.dump(), "application/json");
        return;
      }
      char id[32];
      std::snprintf(id, sizeof id, "DEMO-%06d", ++operaciones_);
      r["success"] = true;
      r["data"]["operation_id"] = id;
      r["data"]["rows"] = cuerpo["LOTE"].size();
      res.set_content(r.dump(), "application/json");
    });
    server_->Get(R"(/api/v1\.1/operation/status/(.+))",
                 [this](const httplib::Request& req, httplib::Response& res) {
                   nlohmann::json r;
                   const std::string id = req.matches[1].str();
                   // Only the ids it issued are known, as at the service.
                   if (!Emitido(id)) {
                     r["success"] = false;
                     r["data"]["error"] = {{"message", "Operación inexistente"}, {"code", 404}};
                     res.status = 404;
                     res.set_content(r.dump(), "application/json");
                     return;
                   }
                   r["status"] = {{"code", 2}, {"description", "Proceso finalizado"}};
                   r["data"]["error"] = "";
                   r["operation_id"] = id;
                   res.set_content(r.dump(), "application/json");
                 });
  }

  std::string Token() const { return "demo-" + std::to_string(port_); }

  // Whether it issued that operation id ("DEMO-000001" up to the last one).
  bool Emitido(const std::string& id) const {
    int n = 0;
    char fin = 0;
    return std::sscanf(id.c_str(), "DEMO-%6d%c", &n, &fin) == 1 && id.size() == 11 && n >= 1 &&
           n <= operaciones_;
  }

  std::string cert_, key_;
  std::unique_ptr<httplib::SSLServer> server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<int> operaciones_{0};
};

}  // namespace velmora::testing
