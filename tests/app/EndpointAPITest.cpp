// The API location the window and the commands use: the settings file's, or the product's
// service and the system's certificates where the file names none.
#include "app/EndpointAPI.h"

#include <gtest/gtest.h>

namespace velmora::app {
namespace {

TEST(LeerEndpointAPI, TheFilesLocationOrTheProductsService) {
  struct Case {
    const char* lines;
    std::string url;
    const char* caFile;
  } cases[] = {
      {"", api::TAPIConnect::APIUrl(), ""},
      {"[APIAnexos]\nURL=\nCAFile=\n", api::TAPIConnect::APIUrl(), ""},
      {"[APIANEXOS]\nurl=https://localhost:1\ncafile=/ca.pem\n", "https://localhost:1", "/ca.pem"},
      {"[APIAnexos]\nCAFile=/ca.pem\n", api::TAPIConnect::APIUrl(), "/ca.pem"},
  };
  EXPECT_EQ(api::TAPIConnect::APIUrl().rfind("https://", 0), 0u);
  for (const Case& c : cases) {
    const api::TAPIEndpoint e = LeerEndpointAPI(settings::TIniFile::FromBytes(c.lines));
    EXPECT_EQ(e.URL, c.url) << c.lines;
    EXPECT_EQ(e.CAFile, c.caFile) << c.lines;
  }
}

}  // namespace
}  // namespace velmora::app
