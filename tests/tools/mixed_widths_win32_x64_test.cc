// A 32-bit and a 64-bit host on one session name at the same time: both
// widths keep the counter in the same registry key (HKCU\Software is shared
// between the two views, not redirected), so they take distinct numbers, and
// each width's lgr reads either width's files back byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "format/encoding.h"
#include "tests/tools/support/tool_runner.h"

namespace tools_test {
namespace {

// The 32-bit build as the build names it; under Wine a POSIX path is reached
// through drive Z:.
std::string Win32BuildProgram(const std::string& name) {
  std::string directory = LOGGER_WIN32_BUILD_DIR;
  if (directory.empty()) return "";
  if (directory.front() == '/') directory = "Z:" + directory;
  std::replace(directory.begin(), directory.end(), '/', '\\');
  return directory + "\\bin\\" + name + ".exe";
}

std::string FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

struct Host {
  std::string demo;
  std::string lgr;
  std::string input;
};

TEST(MixedWidthsTest, HostsOfBothWidthsShareTheCounterAndTheFileFormat) {
  const Host hosts[] = {
      {Win32BuildProgram("logger_demo"), Win32BuildProgram("lgr"), "written by the 32-bit host\n"},
      {BuiltProgram("logger_demo"), BuiltProgram("lgr"), "written by the 64-bit host\n"}};
  if (hosts[0].demo.empty() || !std::filesystem::exists(hosts[0].demo) ||
      !std::filesystem::exists(hosts[0].lgr)) {
    GTEST_SKIP() << "no 32-bit build's logger_demo.exe and lgr.exe at '" << hosts[0].demo
                 << "': build the win32 preset first and configure this build with "
                    "LOGGER_WIN32_BUILD_DIR pointing at it (the win64 preset and ./run test do)";
  }
  ToolSandbox sandbox;
  constexpr int kRounds = 2;
  for (int round = 0; round < kRounds; ++round) {
    // Both hosts start before either is waited for, so their openings overlap.
    std::vector<std::unique_ptr<ChildProcess>> running;
    for (const Host& host : hosts) {
      ProcessOptions options;
      options.input = host.input;
      running.push_back(std::make_unique<ChildProcess>(
          sandbox.DemoCommand(host.demo, "Shared", {"--level", "1"}), options));
    }
    for (auto& child : running) {
      const ProcessResult result = child->Wait();
      ASSERT_EQ(result.exitCode, 0) << result.err;
    }
  }

  std::multiset<std::string> writers;
  for (int number = 0; number < 2 * kRounds; ++number) {
    SCOPED_TRACE("session " + std::to_string(number));
    const std::string path = sandbox.SessionPath("Shared", number);
    ASSERT_TRUE(std::filesystem::exists(path)) << "two hosts took one number";
    const std::string records = format::Decode(FileBytes(path));
    const std::size_t headerEnd = records.find('\n') + 1;
    ASSERT_TRUE(IsHeaderLine(records.substr(0, headerEnd - 1))) << records;
    writers.insert(records.substr(headerEnd));
    for (const Host& reader : hosts) {
      ProcessResult cat = RunProcess({reader.lgr, "cat", path});
      EXPECT_EQ(cat.exitCode, 0) << cat.err;
      EXPECT_EQ(cat.out, records) << reader.lgr;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(sandbox.SessionPath("Shared", 2 * kRounds)));
  EXPECT_EQ(writers.count(hosts[0].input), static_cast<std::size_t>(kRounds));
  EXPECT_EQ(writers.count(hosts[1].input), static_cast<std::size_t>(kRounds));
}

}  // namespace
}  // namespace tools_test
