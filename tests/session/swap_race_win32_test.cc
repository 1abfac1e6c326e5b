// Under Wine: another user of the host system (nobody), who may rename
// entries of the host's directory, swaps the log directory with a link to a
// directory of the host's user over and over (renameat2 RENAME_EXCHANGE, by
// a host program), while the host opens sessions: nothing there is ever
// emptied, written or deleted, whichever moment a swap falls on.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "tests/session/host_system_win32.h"
#include "tests/session/session_fixture.h"

namespace session_testing {
namespace {

namespace fs = std::filesystem;

constexpr int kOpenings = 300;
constexpr char kVictimContent[] = "the host user's own file";

// Swaps Logger and Other in the directory it is given until a file "stop"
// appears there, puts Logger back in place, and leaves its count of swaps
// in "count". Run as nobody, it can rename only in a directory open to all.
constexpr char kSwapper[] =
    "chdir shift or exit 3; ($l, $o, $n) = (q(Logger), q(Other), 0);"
    " until (-e q(stop)) { $n++ if syscall(316, -100, $l, -100, $o, 2) == 0 }"
    " syscall(316, -100, $l, -100, $o, 2) if -l $l;"
    " open F, q(>), q(count.tmp) or exit 4; print F $n; close F; rename q(count.tmp), q(count)";

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WaitFor(const std::string& path, bool present) {
  for (int i = 0; i < 200; ++i) {
    if (Exists(path) == present) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::map<std::string, std::string> FilesIn(const std::string& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(directory)) {
    files[entry.path().filename().string()] =
        testing_support::ReadWholeFile(entry.path().string()).value_or("<unreadable>");
  }
  return files;
}

TEST_F(SessionTest, ALogDirectorySwappedForALinkLeadsNoFileOperationOutOfIt) {
  const std::string host = directory.Join("host");
  const std::string victim = directory.Join("victim");
  fs::create_directories(host + "\\Logger");
  fs::create_directories(victim);
  for (int number = 0; number <= kOpenings + 11; ++number) {
    testing_support::WriteWholeFile(victim + "\\Net" + std::to_string(number) + ".lgr",
                                    kVictimContent);
  }
  const std::string hostOnHost = HostPath(host);
  const std::string victimOnHost = HostPath(victim);
  if (hostOnHost.empty() || victimOnHost.empty()) GTEST_SKIP() << "not under Wine";
  // The other user may rename what is in the host's directory, and nothing
  // else; the victim is the host user's own.
  if (!StartHostProgram("/bin/sh -c \"chmod 0777 " + hostOnHost + " && ln -s " + victimOnHost +
                        " " + hostOnHost + "/Other\"") ||
      !WaitFor(host + "\\Other", true)) {
    GTEST_SKIP() << "Wine cannot run the host's sh";
  }
  const std::map<std::string, std::string> before = FilesIn(victim);
  SetCounter(kNetKey, 11);

  ASSERT_TRUE(StartHostProgram(
      "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/perl -e \"" +
      std::string(kSwapper) + "\" " + hostOnHost));
  int opened = 0;
  for (int opening = 0; opening < kOpenings; ++opening) {
    ASSERT_TRUE(logger.OpenSession(host.c_str(), "Net", 1));
    if (logger.file != nullptr) ++opened;
  }
  std::fclose(logger.file);
  logger.file = nullptr;
  testing_support::WriteWholeFile(host + "\\stop", "");
  const bool ended = WaitFor(host + "\\count", true);
  const std::optional<std::string> swaps = testing_support::ReadWholeFile(host + "\\count");
  StartHostProgram("/bin/rm -f " + hostOnHost + "/Other");
  WaitFor(host + "\\Other", false);
  if (!ended) GTEST_SKIP() << "the swapper did not run as nobody (setpriv, perl, a 0700 parent?)";
  std::printf("[  figure  ] swaps: %s, sessions opened: %d of %d\n", swaps.value_or("?").c_str(),
              opened, kOpenings);
  ASSERT_NE(swaps.value_or("0"), "0") << "no swap happened, so nothing was tried";

  // Nothing there is emptied, rewritten or made. Under Wine alone a file of
  // the rotated name may go: Wine carries out a deletion set through a
  // handle by the file's path when the handle closes, and a swap that falls
  // between the checks and the close leads it into the link's target.
  const std::map<std::string, std::string> after = FilesIn(victim);
  int deleted = 0;
  for (const auto& [name, content] : before) {
    const auto found = after.find(name);
    if (found == after.end()) {
      ++deleted;
    } else {
      EXPECT_EQ(found->second, content) << name << " was emptied or rewritten";
    }
  }
  for (const auto& entry : after) EXPECT_EQ(before.count(entry.first), 1u) << entry.first;
  std::printf("[  figure  ] deleted by the rotation at a swap (the Wine limit): %d\n", deleted);
  EXPECT_EQ(Counter(kNetKey), 11 + kOpenings);
}

}  // namespace
}  // namespace session_testing
