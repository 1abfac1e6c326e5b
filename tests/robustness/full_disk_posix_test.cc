// A full disk, made by a file-size limit (RLIMIT_FSIZE, with SIGXFSZ ignored so
// that a write past the limit fails with EFBIG instead of ending the process)
// in a forked child. The record that meets the limit is cut there, the ones
// after it are lost, nothing reports or crashes, and once there is room again
// the next record is written right after the cut: the stream is still tried.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/robustness/robustness_support.h"
#include "tests/support/child_exit_posix.h"
#include "tests/support/debug_trace_recorder.h"

namespace robustness {
namespace {

constexpr rlim_t kFileSizeLimit = 1000;
constexpr int kRecordsPastTheLimit = 40;

std::string FullDiskRecord(int i) {
  return "record " + std::to_string(i) + " " + std::string(40, static_cast<char>('a' + i % 26)) +
         static_cast<char>(format::kExpandedPlainByte) + "\n";
}
const std::string kRecordWithRoomAgain = "written once there is room again\n";

[[noreturn]] void WriteIntoAFullDisk(const testing_support::ScratchDirectory& directory) {
  LoggerPointer logger = NewLogger();
  logger->OpenSession(directory.path().c_str(), "Full", 0);
  if (ObjectOf(*logger).file == nullptr) _exit(3);
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  const rlimit full{kFileSizeLimit, limit.rlim_max};
  if (setrlimit(RLIMIT_FSIZE, &full) != 0) _exit(4);
  for (int i = 0; i < kRecordsPastTheLimit; ++i) logger->LogText(0, FullDiskRecord(i).c_str());
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(5);
  logger->LogText(0, kRecordWithRoomAgain.c_str());
  _exit(testing_support::TakeDebugTraces().empty() ? 0 : 6);
}

TEST(FullDiskTest, RecordsAreCutAtTheLimitAndTheNextOneIsStillTried) {
  testing_support::ScratchDirectory directory;
  testing_support::ScratchStore store;
  const pid_t child = fork();
  if (child == 0) WriteIntoAFullDisk(directory);
  const std::optional<int> ended =
      testing_support::WaitForChildExit(child, std::chrono::seconds(30));
  ASSERT_TRUE(ended) << "the writer did not end within 30 s";
  const int status = *ended;
  ASSERT_TRUE(WIFEXITED(status)) << "the writer died by signal " << WTERMSIG(status);
  ASSERT_EQ(WEXITSTATUS(status), 0) << "3: no stream, 4/5: no limit, 6: a fault was reported";

  std::string plain;
  for (int i = 0; i < kRecordsPastTheLimit; ++i) plain += FullDiskRecord(i);
  const std::string encoded = format::EncodeToString(plain);
  ASSERT_GT(encoded.size(), kFileSizeLimit);
  const std::string stored = ReadBytes(SessionFile(directory.path(), "Full", 0));
  EXPECT_EQ(stored,
            encoded.substr(0, kFileSizeLimit) + format::EncodeToString(kRecordWithRoomAgain));
}

}  // namespace
}  // namespace robustness
