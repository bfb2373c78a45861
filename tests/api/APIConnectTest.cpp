#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "api/uAPIConnect.h"
#include "api/uWSRespuestas.h"
#include "support/TestHttpsServer.h"

namespace velmora::api {
namespace {

using velmora::testing::TestCertificate;
using velmora::testing::TestHttpsServer;

TEST(EncodeQueryValue, EncodesUtf16CodeUnits) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"ñ&=+ %", "%F1%26%3D%2B%20%25"},
      {"ana@mail.com", "ana%40mail.com"},
      {"á", "%E1"},
      {"€", "%20AC"},
      {"\xF0\x9F\x98\x80", "%D83D%DE00"},  // U+1F600: its two surrogates
      {"\x01/?#", "%01%2F%3F%23"},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeQueryValue(c.in), c.out) << c.in;
}

TEST(EncodePathSegment, KeepsOrdinaryIdsAndEncodesTheRest) {
  EXPECT_EQ(EncodePathSegment("6f1c2a-9B_x.y~z"), "6f1c2a-9B_x.y~z");
  EXPECT_EQ(EncodePathSegment("a/b?c#d e%"), "a%2Fb%3Fc%23d%20e%25");
  EXPECT_EQ(EncodePathSegment(".."), "..");
  EXPECT_EQ(EncodePathSegment("ñ"), "%C3%B1");
}

TEST(APIEndpoint, HostAndBase) {
  struct Case {
    const char* url;
    const char* host;
    const char* base;  // nullptr: refused
  };
  const Case cases[] = {
      {"https://api.example.com", "api.example.com", "https://api.example.com"},
      {"https://api.example.com/", "api.example.com", "https://api.example.com"},
      {"HTTPS://localhost:8443/", "localhost", "HTTPS://localhost:8443"},
      {"https://u:p@h.example:1/pre", "h.example", nullptr},  // user information
      {"https://user@h.example", "h.example", nullptr},
      {"https://h.example/a@b", "h.example",
       "https://h.example/a@b"},  // "@" in the path is no user
      {"https://[::1]:9/", "[::1]", "https://[::1]:9"},
      {"http://api.example.com", "", nullptr},
      {"api.example.com", "", nullptr},
      {"https://", "", nullptr},
      {"https://h/x?y", "h", nullptr},
  };
  for (const auto& c : cases) {
    TAPIEndpoint e{c.url, {}};
    EXPECT_EQ(e.Host(), c.host) << c.url;
    if (c.base) {
      EXPECT_EQ(e.Base(), c.base) << c.url;
    } else {
      EXPECT_THROW(e.Base(), EAPITransporte) << c.url;
    }
  }
  // The refusal says why and does not repeat the password.
  try {
    TAPIEndpoint{"https://ana:s3creta@h.example", {}}.Base();
    ADD_FAILURE() << "user information accepted";
  } catch (const EAPITransporte& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("usuario ni contraseña"), std::string::npos) << m;
    EXPECT_EQ(m.find("s3creta"), std::string::npos) << m;
  }
  EXPECT_EQ(TAPIConnect::APIPort(), 443);
  EXPECT_EQ(TAPIConnect::APIUrl().rfind("https://", 0), 0u);
}

class DOConnectTest : public ::testing::Test {
 protected:
  TestHttpsServer server;
  TAPIConnect Session() { return TAPIConnect(TAPIEndpoint{server.Url(), server.CAFile()}); }
};

TEST_F(DOConnectTest, SendsTheSignInRequestAndReadsTheToken) {
  server.Answer(200, R"({"success":{"token":"tok-1","user":{"name":"A","email":"a@b"}}})");
  TAPIConnect s = Session();
  s.Usuario = "ana@mail.com";
  s.Clave = "ñ&=+ %";
  ASSERT_TRUE(s.DOConnect());
  EXPECT_EQ(s.Token, "tok-1");
  EXPECT_EQ(s.ExceptionMessage, "");

  const auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].target, "/api/v1.1/login?email=ana%40mail.com&password=%F1%26%3D%2B%20%25");
  EXPECT_EQ(reqs[0].Header("Accept"), "application/json");
  EXPECT_EQ(reqs[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(reqs[0].Header("Content-Length"), "0");
  EXPECT_FALSE(reqs[0].HasHeader("Authorization"));
  EXPECT_EQ(reqs[0].body, "");
}

TEST_F(DOConnectTest, EmptyCredentialsAreStillSent) {
  server.Answer(200, "{}");
  TAPIConnect s = Session();
  s.Token = "old";
  ASSERT_TRUE(s.DOConnect());
  EXPECT_EQ(s.Token, "");  // accepted without a token
  EXPECT_EQ(server.Requests().at(0).target, "/api/v1.1/login?email=&password=");
}

TEST_F(DOConnectTest, ErrorStatusesGiveTheStatusLine) {
  struct Case {
    int status;
    const char* line;
  };
  const Case cases[] = {{401, "HTTP/1.1 401 Unauthorized"},
                        {302, "HTTP/1.1 302 Found"},
                        {500, "HTTP/1.1 500 Internal Server Error"}};
  for (const auto& c : cases) {
    server.Answer(c.status, R"({"success":{"token":"never"}})");
    if (c.status == 302) server.AddHeader("Location", "https://127.0.0.1:1/elsewhere");
    TAPIConnect s = Session();
    s.Token = "kept";
    EXPECT_FALSE(s.DOConnect());
    EXPECT_EQ(s.ExceptionMessage, c.line);
    EXPECT_EQ(s.Token, "kept");
  }
  EXPECT_EQ(server.Requests().size(), 3u);  // the redirect was not followed
}

TEST_F(DOConnectTest, UnreadableBodiesAreRaised) {
  TAPIConnect s = Session();
  s.Token = "kept";
  server.Answer(200, "");
  try {
    s.DOConnect();
    ADD_FAILURE() << "empty body accepted";
  } catch (const EWSRespuestaInvalida& e) {
    EXPECT_STREQ(e.what(), "Invalid body");
  }
  server.Answer(200, "[1]");
  EXPECT_THROW(s.DOConnect(), EWSRespuestaInvalida);
  server.Answer(200, R"({"success":{"token":1}})");
  EXPECT_THROW(s.DOConnect(), EWSRespuestaInvalida);
  EXPECT_EQ(s.Token, "kept");
  EXPECT_EQ(s.ExceptionMessage, "");
}

TEST_F(DOConnectTest, Latin1AnswersAreDecoded) {
  server.Answer(200, "{\"success\":{\"token\":\"\xF1\"}}", "application/json; charset=ISO-8859-1");
  TAPIConnect s = Session();
  ASSERT_TRUE(s.DOConnect());
  EXPECT_EQ(s.Token, "ñ");
}

TEST(DOConnectTls, UntrustedCertificateIsRefused) {
  TestHttpsServer server;
  // The system's CA certificates do not know the test's certificate.
  TAPIConnect s(TAPIEndpoint{server.Url(), ""});
  s.Clave = "secreta";
  try {
    s.DOConnect();
    ADD_FAILURE() << "untrusted server accepted";
  } catch (const EAPITransporte& e) {
    const std::string what = e.what();
    const std::string hostPort = server.Url().substr(server.Url().find("//") + 2);
    EXPECT_EQ(
        what.rfind(
            "No se pudo conectar con el servicio (" + hostPort + "): certificado no válido. ", 0),
        0u)
        << what;
    EXPECT_EQ(what.find("secreta"), std::string::npos) << what;  // the query stays out
  }
  // Another self-signed certificate as the only trusted one: refused too.
  TAPIConnect other(TAPIEndpoint{server.Url(), TestCertificate::Get("other", "DNS:other").cert});
  EXPECT_THROW(other.DOConnect(), EAPITransporte);
  EXPECT_TRUE(server.Requests().empty());
}

TEST(DOConnectTls, HostNameIsChecked) {
  // Trusted certificate, but made for another name than the one in the URL.
  TestHttpsServer server(TestCertificate::Get("other", "DNS:other"));
  TAPIConnect s(TAPIEndpoint{server.Url(), server.CAFile()});
  try {
    s.DOConnect();
    ADD_FAILURE() << "a certificate for another name accepted";
  } catch (const EAPITransporte& e) {
    EXPECT_NE(std::string(e.what()).find("): certificado no válido. "), std::string::npos)
        << e.what();
  }
  EXPECT_TRUE(server.Requests().empty());
}

TEST(DOConnectTransport, NoServerIsRaised) {
  int port;
  {
    TestHttpsServer gone;
    port = std::stoi(gone.Url().substr(gone.Url().rfind(':') + 1));
  }
  TAPIConnect s(TAPIEndpoint{"https://localhost:" + std::to_string(port), ""});
  try {
    s.DOConnect();
    ADD_FAILURE() << "no server, yet an answer";
  } catch (const EAPITransporte& e) {
    // The sentence, then libcurl's own text about the same port.
    const std::string what = e.what();
    const std::string sentence =
        "No se pudo conectar con el servicio (localhost:" + std::to_string(port) +
        "): conexión rechazada. ";
    EXPECT_EQ(what.rfind(sentence, 0), 0u) << what;
    EXPECT_NE(what.find(std::to_string(port), sentence.size()), std::string::npos) << what;
  }
}

TEST(DOConnectCancel, AWaitingSignInCanBeCancelled) {
  TestHttpsServer server;
  server.HoldRequests();
  TAPIConnect s(TAPIEndpoint{server.Url(), server.CAFile()});
  TCancelacion cancel;
  std::thread canceller([&] {
    for (int i = 0; i < 1000 && !server.Held(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cancel.Cancelar();
  });
  EXPECT_THROW(s.DOConnect(&cancel), EAPICancelado);
  canceller.join();
  EXPECT_TRUE(server.Held());
}

}  // namespace
}  // namespace velmora::api
