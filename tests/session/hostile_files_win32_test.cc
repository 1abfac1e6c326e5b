// A session path that reaches something other than a disk file: a named pipe
// whose server never reads, or under Wine a FIFO of the host system. The
// opening leaves it alone and the session has no stream, so no record ever
// waits on a reader.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "tests/session/host_system_win32.h"
#include "tests/session/session_fixture.h"

namespace session_testing {
namespace {

TEST_F(SessionTest, ANamedPipeInPlaceOfTheSessionFileIsNotWritten) {
  const std::string pipes = "\\\\.\\pipe\\logger-test-" + std::to_string(GetCurrentProcessId());
  const std::string pipe = pipes + "\\Logger\\Net0.lgr";
  SetCounter(kNetKey, 0);  // Wine reuses process ids, and with them scratch key names
  const HANDLE server = CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE, 1, 4096,
                                         4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);

  ASSERT_TRUE(logger.OpenSession(pipes.c_str(), "Net", 1));
  EXPECT_EQ(logger.file, nullptr);
  DWORD waiting = 0;  // stays 0 too when no client ever connected
  PeekNamedPipe(server, nullptr, 0, nullptr, &waiting, nullptr);
  EXPECT_EQ(waiting, 0u);
  EXPECT_EQ(Counter(kNetKey), 1);
  CloseHandle(server);
}

bool IsListed(const std::string& windowsPath) {
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(windowsPath.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

// Wine runs a host program given by its path: here one that makes or removes
// something at windowsPath. Its end is not always seen through the process
// handle, and Wine gives a FIFO no attributes, so the outcome is waited for
// in the directory's listing.
bool RunOnHostPath(const std::string& program, const std::string& windowsPath, bool listedAfter) {
  const std::string hostPath = HostPath(windowsPath);
  if (hostPath.empty()) return false;
  if (!StartHostProgram(program + " " + hostPath)) return false;
  for (int i = 0; i < 100; ++i) {
    if (IsListed(windowsPath) == listedAfter) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST_F(SessionTest, AFifoOfTheHostSystemIsNotWritten) {
  std::filesystem::create_directories(LogDirectory());
  const std::string fifo = SessionFile("Net0.lgr");
  if (!RunOnHostPath("/usr/bin/mkfifo", fifo, true)) {
    GTEST_SKIP() << "not under Wine, or Wine cannot run mkfifo";
  }
  SetCounter(kNetKey, 0);

  EXPECT_TRUE(Open("Net"));
  EXPECT_EQ(logger.file, nullptr);
  EXPECT_EQ(Counter(kNetKey), 1);
  // Wine's own deletion of a FIFO does not end, so the scratch directory
  // could not be removed with it in place.
  EXPECT_TRUE(RunOnHostPath("/bin/rm -f", fifo, false));
}

// Wine shows a host system's link to a directory as a reparse point.
TEST_F(SessionTest, ALinkInPlaceOfTheLogDirectoryIsNotFollowed) {
  testing_support::ScratchDirectory elsewhere;
  const std::string target = HostPath(elsewhere.path());
  if (target.empty() || !RunOnHostPath("/bin/ln -s " + target, LogDirectory(), true)) {
    GTEST_SKIP() << "not under Wine, or Wine cannot run ln";
  }
  testing_support::WriteWholeFile(elsewhere.Join("Net1.lgr"), "kept");
  SetCounter(kNetKey, 11);

  EXPECT_TRUE(Open("Net"));
  EXPECT_EQ(logger.file, nullptr);
  EXPECT_EQ(testing_support::FileNamesIn(elsewhere.path()), std::set<std::string>{"Net1.lgr"});
  EXPECT_EQ(Counter(kNetKey), 12);
  EXPECT_TRUE(RunOnHostPath("/bin/rm", LogDirectory(), false));
}

// Wine shows a host system's link to a file as the file itself, with no
// reparse attribute, so only the path the handle really reached tells it.
struct FileLinkCase {
  const char* label;
  bool targetExists;
  std::int32_t counter;  // the session opened; the link stands at this or ten back
};

class FileLinkTest : public SessionTest, public testing::WithParamInterface<FileLinkCase> {};

TEST_P(FileLinkTest, ALinkInPlaceOfASessionFileLeavesItsTargetAlone) {
  const std::int32_t counter = GetParam().counter;
  const std::string link = SessionFile("Net" + std::to_string(counter % 10) + ".lgr");
  testing_support::ScratchDirectory elsewhere;
  const std::string target = elsewhere.Join("precious");
  testing_support::WriteWholeFile(target, "kept");
  std::filesystem::create_directories(LogDirectory());
  const std::string hostTarget = HostPath(target);
  // Wine does not list a dangling link, so the link is seen made before its
  // target goes.
  if (hostTarget.empty() || !RunOnHostPath("/bin/ln -s " + hostTarget, link, true)) {
    GTEST_SKIP() << "not under Wine, or Wine cannot run ln";
  }
  if (!GetParam().targetExists) std::filesystem::remove(target);
  SetCounter(kNetKey, counter);

  EXPECT_TRUE(Open("Net"));
  EXPECT_EQ(logger.file == nullptr, counter < 10) << "only the link itself is refused";
  EXPECT_EQ(testing_support::ReadWholeFile(target),
            GetParam().targetExists ? std::optional<std::string>("kept") : std::nullopt);
  EXPECT_EQ(Counter(kNetKey), counter + 1);
  EXPECT_TRUE(RunOnHostPath("/bin/rm", link, false));
}

INSTANTIATE_TEST_SUITE_P(Targets, FileLinkTest,
                         testing::Values(FileLinkCase{"OpenedToAFileOfTheUser", true, 0},
                                         FileLinkCase{"OpenedDangling", false, 0},
                                         FileLinkCase{"RotatedToAFileOfTheUser", true, 11}),
                         [](const testing::TestParamInfo<FileLinkCase>& info) {
                           return std::string(info.param.label);
                         });

// Wine shows a host system's link to a directory as a reparse point: a name
// that reaches through one into a sub-directory is refused on the way.
TEST_F(SessionTest, ALinkInPlaceOfASubDirectoryIsNotFollowed) {
  testing_support::ScratchDirectory elsewhere;
  std::filesystem::create_directories(LogDirectory());
  const std::string sub = SessionFile("Sub");
  const std::string target = HostPath(elsewhere.path());
  if (target.empty() || !RunOnHostPath("/bin/ln -s " + target, sub, true)) {
    GTEST_SKIP() << "not under Wine, or Wine cannot run ln";
  }
  testing_support::WriteWholeFile(elsewhere.Join("Net1.lgr"), "kept");
  const std::string key = std::string(kRoot) + "Sub\\Net";
  SetCounter(key, 11);

  EXPECT_TRUE(Open("Sub\\Net"));
  EXPECT_EQ(logger.file, nullptr);
  EXPECT_EQ(testing_support::FileNamesIn(elsewhere.path()), std::set<std::string>{"Net1.lgr"});
  EXPECT_EQ(Counter(key), 12);
  EXPECT_TRUE(RunOnHostPath("/bin/rm", sub, false));
}

}  // namespace
}  // namespace session_testing
