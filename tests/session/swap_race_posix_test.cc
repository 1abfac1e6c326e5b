// Another user who may rename entries of the host's directory swaps the log
// directory with a link to a directory of the host's user, over and over
// (renameat2 RENAME_EXCHANGE), while the host opens sessions: nothing there
// is ever emptied, written or deleted, whichever moment a swap falls on.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <cstdio>
#include <map>
#include <string>

#include "tests/session/session_fixture.h"

namespace session_testing {
namespace {

namespace fs = std::filesystem;

constexpr int kOpenings = 300;
constexpr char kVictimContent[] = "the host user's own file";

// A child of another user that swaps two names of directory until killed,
// counting its swaps where the parent can read them.
class Swapper {
 public:
  Swapper(const std::string& directory, const passwd& user)
      : swaps_(static_cast<std::atomic<long>*>(mmap(nullptr, sizeof(std::atomic<long>),
                                                     PROT_READ | PROT_WRITE,
                                                     MAP_SHARED | MAP_ANONYMOUS, -1, 0))) {
    new (swaps_) std::atomic<long>(0);
    const std::string first = directory + "/Logger";
    const std::string second = directory + "/Other";
    child_ = fork();
    if (child_ == 0) {
      if (setgid(user.pw_gid) != 0 || setuid(user.pw_uid) != 0) _exit(2);
      while (true) {
        if (renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0) {
          swaps_->fetch_add(1);
        }
      }
    }
  }
  ~Swapper() {
    Stop();
    munmap(swaps_, sizeof(std::atomic<long>));
  }
  void Stop() {
    if (child_ <= 0) return;
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
    child_ = -1;
  }
  long swaps() const { return swaps_->load(); }

 private:
  std::atomic<long>* swaps_;
  pid_t child_ = -1;
};

std::map<std::string, std::string> FilesIn(const std::string& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(directory)) {
    files[entry.path().filename().string()] =
        testing_support::ReadWholeFile(entry.path().string()).value_or("<unreadable>");
  }
  return files;
}

TEST_F(SessionTest, ALogDirectorySwappedForALinkLeadsNoFileOperationOutOfIt) {
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() != 0 || nobody == nullptr) GTEST_SKIP() << "needs root and the user nobody";
  const std::string host = directory.Join("host");
  const std::string victim = directory.Join("victim");
  fs::create_directories(host + "/Logger");
  fs::create_directories(victim);
  // The other user may rename what is in the host's directory, and nothing
  // else; the victim is the host user's own.
  fs::permissions(host, fs::perms::all);
  for (int number = 0; number <= kOpenings + 11; ++number) {
    testing_support::WriteWholeFile(victim + "/Net" + std::to_string(number) + ".lgr",
                                    kVictimContent);
  }
  fs::create_directory_symlink(victim, host + "/Other");
  if (access(host.c_str(), X_OK) != 0 || !fs::exists(host + "/Logger")) GTEST_SKIP();
  const std::map<std::string, std::string> before = FilesIn(victim);
  SetCounter(kNetKey, 11);

  Swapper swapper(host, *nobody);
  int opened = 0;
  for (int opening = 0; opening < kOpenings; ++opening) {
    ASSERT_TRUE(logger.OpenSession(host.c_str(), "Net", 1));
    if (logger.file != nullptr) ++opened;
  }
  swapper.Stop();
  if (swapper.swaps() == 0) GTEST_SKIP() << "the other user could not swap (no RENAME_EXCHANGE?)";
  std::printf("[  figure  ] swaps: %ld, sessions opened: %d of %d\n", swapper.swaps(), opened,
              kOpenings);

  EXPECT_EQ(FilesIn(victim), before);
  EXPECT_EQ(Counter(kNetKey), 11 + kOpenings);
}

}  // namespace
}  // namespace session_testing
