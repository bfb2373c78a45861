// A local HTTPS server for the API tests: cpp-httplib's SSLServer on 127.0.0.1 with a certificate
// made for the test by the openssl tool (CN and subjectAltName localhost / 127.0.0.1). Each
// request is recorded whole (method, raw target, headers, body) and answered with the status,
// Content-Type and body the test set. A server can also hold a request without answering until
// it is released, for the cancellation tests, and a hook can answer any request its own way.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <strings.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/TempFolder.h"

namespace velmora::testing {

// A self-signed certificate and key in a temporary folder, made once per name.
struct TestCertificate {
  std::string cert;
  std::string key;

  static const TestCertificate& Get(const std::string& name = "localhost",
                                    const std::string& san = "DNS:localhost,IP:127.0.0.1") {
    static std::mutex m;
    static std::map<std::string, TestCertificate> made;
    static std::vector<std::unique_ptr<TempFolder>> folders;  // removed when the program ends
    std::lock_guard<std::mutex> lock(m);
    auto it = made.find(name);
    if (it != made.end()) return it->second;
    folders.push_back(std::make_unique<TempFolder>("velmora-cert-" + name));
    const auto& dir = folders.back()->Path();
    TestCertificate c{(dir / "cert.pem").string(), (dir / "key.pem").string()};
    const std::string cmd =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
        " -subj /CN=" +
        name + " -addext subjectAltName=" + san + " -keyout '" + c.key + "' -out '" + c.cert +
        "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "openssl could not make a certificate";
    return made.emplace(name, c).first->second;
  }
};

struct RecordedRequest {
  std::string method;
  std::string target;                               // raw request target, query included
  std::multimap<std::string, std::string> headers;  // names as sent
  std::string body;

  std::string Header(const std::string& name) const {
    for (const auto& [k, v] : headers)
      if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
    return "<none>";
  }
  bool HasHeader(const std::string& name) const { return Header(name) != "<none>"; }
};

class TestHttpsServer {
 public:
  explicit TestHttpsServer(const TestCertificate& cert = TestCertificate::Get())
      : server_(cert.cert.c_str(), cert.key.c_str()), caFile_(cert.cert) {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        RecordedRequest r{req.method, req.target, {}, req.body};
        for (const auto& [k, v] : req.headers) r.headers.emplace(k, v);
        requests_.push_back(std::move(r));
      }
      THook hook;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        hook = hook_;
      }
      if (hook && hook(req, res)) return;
      if (hold_) {
        std::unique_lock<std::mutex> lock(mutex_);
        held_ = true;
        released_cv_.wait(lock, [this] { return released_; });
      }
      std::lock_guard<std::mutex> lock(mutex_);
      for (const auto& r : routes_) {
        if (req.target.rfind(r.prefix, 0) == 0) {
          res.status = r.status;
          res.set_content(r.body, "application/json");
          return;
        }
      }
      res.status = status_;
      for (const auto& [k, v] : extraHeaders_) res.set_header(k, v);
      res.set_content(body_, contentType_);
    };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 500 && !server_.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  ~TestHttpsServer() {
    Release();
    server_.stop();
    thread_.join();
  }

  std::string Url() const { return "https://localhost:" + std::to_string(port_); }
  const std::string& CAFile() const { return caFile_; }

  void Answer(int status, std::string body, std::string contentType = "application/json") {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = status;
    body_ = std::move(body);
    contentType_ = std::move(contentType);
  }
  // Requests whose target starts with `prefix` get this answer instead (first match wins).
  void AnswerFor(std::string prefix, int status, std::string body) {
    std::lock_guard<std::mutex> lock(mutex_);
    routes_.push_back(Route{std::move(prefix), status, std::move(body)});
  }
  void AddHeader(const std::string& name, const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    extraHeaders_.emplace_back(name, value);
  }
  // A hook that sees every request first (after it is recorded), on the server's thread for that
  // request; when it answers true it has made the answer itself (a late one, one cut short...).
  using THook = std::function<bool(const httplib::Request&, httplib::Response&)>;
  void Intercept(THook hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    hook_ = std::move(hook);
  }
  // Requests are then held unanswered until Release.
  void HoldRequests() { hold_ = true; }
  bool Held() {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      released_ = true;
    }
    released_cv_.notify_all();
  }

  std::vector<RecordedRequest> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  httplib::SSLServer server_;
  std::string caFile_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released_cv_;
  std::atomic<bool> hold_{false};
  bool held_ = false;
  bool released_ = false;
  int status_ = 200;
  std::string body_ = "{}";
  std::string contentType_ = "application/json";
  std::vector<std::pair<std::string, std::string>> extraHeaders_;
  struct Route {
    std::string prefix;
    int status;
    std::string body;
  };
  std::vector<Route> routes_;
  std::vector<RecordedRequest> requests_;
  THook hook_;
};

}  // namespace velmora::testing
