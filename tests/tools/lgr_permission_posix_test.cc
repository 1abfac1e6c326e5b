// A session file that its reader may not open. Run as root, the tests start
// lgr as the user nobody, for whom the file's mode holds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "format/encoding.h"
#include "tests/tools/support/tool_runner.h"

namespace tools_test {
namespace {

namespace fs = std::filesystem;

constexpr int kNoPermission = 5;
constexpr fs::perms kAnyoneMayEnter = fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec;

// nobody may not be able to reach the build's own lgr: a checkout under a
// directory that others cannot enter (root's home) hides it. This is a copy
// in a fresh directory that anyone may enter.
class ReachableLgr {
 public:
  ReachableLgr() {
    fs::permissions(directory_.path(), kAnyoneMayEnter);
    fs::copy_file(BuiltProgram("lgr"), program());
    fs::permissions(program(), kAnyoneMayEnter);
  }
  std::string program() const { return directory_.Join("lgr"); }

 private:
  testing_support::ScratchDirectory directory_;
};

TEST(LgrPermissionTest, AnUnreadableFileIsReportedAsSuch) {
  ToolSandbox sandbox;
  const ReachableLgr lgr;
  // nobody may pass through the scratch directory, but not read the file.
  fs::permissions(sandbox.hostDirectory(),
                  fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const std::string readable = sandbox.scratch().Join("Open0.lgr");
  testing_support::WriteWholeFile(readable, format::EncodeToString("public\n"));
  fs::permissions(readable, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string path = sandbox.scratch().Join("Locked0.lgr");
  testing_support::WriteWholeFile(path, format::EncodeToString("secret\n"));
  ASSERT_EQ(chmod(path.c_str(), 0), 0);

  ProcessOptions asNobody;
  asNobody.unprivileged = true;
  // Otherwise a refusal on the way to the file would pass for the file's own.
  const ProcessResult control = RunProcess({lgr.program(), "cat", "--any-file", readable}, asNobody);
  if (control.out != "public\n") {
    GTEST_SKIP() << "nobody cannot reach " << readable << " or run " << lgr.program()
                 << " (exit status " << control.exitCode << "): a directory above the "
                 << "temporary directory is closed to other users";
  }
  const ProcessResult result = RunProcess({lgr.program(), "cat", "--any-file", path}, asNobody);
  EXPECT_EQ(result.exitCode, kNoPermission) << result.err;
  EXPECT_NE(result.err.find(path + ": permission denied"), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace tools_test
