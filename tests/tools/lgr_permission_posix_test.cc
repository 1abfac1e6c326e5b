// A session file that its reader may not open. Run as root, the tests start
// lgr as the user nobody, for whom the file's mode holds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "format/encoding.h"
#include "tests/tools/support/tool_runner.h"

namespace tools_test {
namespace {

constexpr int kNoPermission = 5;

TEST(LgrPermissionTest, AnUnreadableFileIsReportedAsSuch) {
  ToolSandbox sandbox;
  namespace fs = std::filesystem;
  // nobody may pass through the scratch directory, but not read the file.
  fs::permissions(sandbox.hostDirectory(),
                  fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const std::string path = sandbox.scratch().Join("Locked0.lgr");
  testing_support::WriteWholeFile(path, format::EncodeToString("secret\n"));
  ASSERT_EQ(chmod(path.c_str(), 0), 0);

  ProcessOptions asNobody;
  asNobody.unprivileged = true;
  const ProcessResult result = sandbox.Lgr({"cat", path}, asNobody);
  EXPECT_EQ(result.exitCode, kNoPermission) << result.err;
  EXPECT_NE(result.err.find(path + ": permission denied"), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace tools_test
