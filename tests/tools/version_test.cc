// Both programs tell the version of the build they come from, which is the
// version in the header a host compiles against.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "logger_version.h"
#include "tests/tools/support/child_process.h"

namespace {

// logger_demo writes its standard output in text mode, which on Windows
// ends a line with CR LF.
std::string WithoutCarriageReturns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

TEST(VersionTest, ProgramsPrintTheirNameAndTheHeadersVersion) {
  for (const std::string program : {"lgr", "logger_demo"}) {
    const tools_test::ProcessResult result =
        tools_test::RunProcess({tools_test::BuiltProgram(program), "--version"});
    EXPECT_EQ(result.exitCode, 0) << program;
    EXPECT_EQ(WithoutCarriageReturns(result.out), program + " " LOGGER_VERSION_STRING "\n");
    EXPECT_EQ(result.err, "") << program;
  }
}

}  // namespace
