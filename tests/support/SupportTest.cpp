// The shared helpers' own promises, where a slip would make other tests pass or hang for the
// wrong reason: folders that are really fresh and really removed, a child's line read whole,
// partial or not at all without blocking.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "support/ChildProcess.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

TEST(TempFolder, EachIsFreshAndGoesWithAllItHolds) {
  fs::path kept;
  {
    const TempFolder a("velmora-support"), b("velmora-support");
    EXPECT_NE(a.Path(), b.Path());
    EXPECT_TRUE(fs::is_directory(a.Path()));
    EXPECT_TRUE(fs::is_empty(a.Path()));
    const std::string nested = a.Write("sub/dir/file.bin", std::string("a\0b\r\n", 5));
    EXPECT_EQ(nested, (a / "sub/dir/file.bin").string());
    EXPECT_EQ(ReadFile(nested), std::string("a\0b\r\n", 5));
    kept = a.Path();
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(Files, LinesKeepsALastLineWithoutNewline) {
  EXPECT_EQ(Lines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(Lines("a\n"), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(Lines("").empty());
  EXPECT_EQ(ReadFile("/nonexistent/velmora-file"), "");
}

TEST(ChildProcess, ReadsLinesWithTheEnvironmentGivenThenWhatIsLeft) {
  // HOME is in every environment: the value given must replace it, not stand beside it.
  ChildProcess child({"/bin/sh", "-c", "echo \"$HOME|$VELMORA_SUPPORT\"; printf partial"},
                     {{"HOME", "/elsewhere"}, {"VELMORA_SUPPORT", "ñ x"}});
  ASSERT_GT(child.Pid(), 0);
  EXPECT_EQ(child.ReadLine(), "/elsewhere|ñ x\n");
  EXPECT_EQ(child.ReadLine(), "partial");  // the child ended without a newline
  EXPECT_EQ(child.ReadLine(), "");
}

TEST(ChildProcess, AStuckChildGivesWhatItWroteAndIsKilled) {
  ChildProcess child({"/bin/sh", "-c", "printf half; exec sleep 300"});
  EXPECT_EQ(child.ReadLine(std::chrono::milliseconds(200)), "half");
  child.Kill();
  child.Kill();  // a second time does nothing
  EXPECT_EQ(child.Pid(), -1);
}

}  // namespace
}  // namespace velmora::testing
