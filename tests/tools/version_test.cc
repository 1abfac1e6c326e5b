// Both programs tell the version of the build they come from, which is the
// version in the header a host compiles against.
#include <gtest/gtest.h>

#include "logger_version.h"
#include "tests/tools/support/child_process.h"

namespace {

TEST(VersionTest, ProgramsPrintTheirNameAndTheHeadersVersion) {
  for (const std::string program : {"lgr", "logger_demo"}) {
    const tools_test::ProcessResult result =
        tools_test::RunProcess({tools_test::BuiltProgram(program), "--version"});
    EXPECT_EQ(result.exitCode, 0) << program;
    EXPECT_EQ(result.out, program + " " LOGGER_VERSION_STRING "\n");
    EXPECT_EQ(result.err, "") << program;
  }
}

}  // namespace
