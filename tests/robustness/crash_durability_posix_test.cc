// The child is a fork of this test; its acknowledgements come over a pipe.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "tests/robustness/crash_durability.h"

namespace robustness {
namespace {

constexpr int kKills = 100;
// Kill points lie between "before the session is open" and a few hundred
// records in.
constexpr std::uint32_t kMostAcknowledgementsBeforeKill = 300;

bool ReadAcknowledgement(int descriptor) {
  std::uint32_t number = 0;
  std::size_t got = 0;
  while (got < sizeof number) {
    const ssize_t n = read(descriptor, reinterpret_cast<char*>(&number) + got, sizeof number - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

[[noreturn]] void RunChild(const testing_support::ScratchDirectory& directory, int ackDescriptor) {
  WriteRecordsUntilKilled(directory.path(), "", [ackDescriptor](std::uint32_t number) {
    return write(ackDescriptor, &number, sizeof number) == sizeof number;
  });
  _exit(0);
}

// Kills a child after killAfter acknowledgements and answers how many it
// sent in all before it died.
std::uint32_t RunAndKill(const testing_support::ScratchDirectory& directory,
                         std::uint32_t killAfter) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) ADD_FAILURE() << "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    RunChild(directory, pipeEnds[1]);
  }
  close(pipeEnds[1]);
  std::uint32_t acknowledged = 0;
  while (acknowledged < killAfter && ReadAcknowledgement(pipeEnds[0])) ++acknowledged;
  kill(child, SIGKILL);
  // Acknowledgements already in the pipe were sent after their LogText
  // returned: they count too.
  while (ReadAcknowledgement(pipeEnds[0])) ++acknowledged;
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended otherwise";
  return acknowledged;
}

TEST(CrashDurabilityTest, EveryAcknowledgedRecordSurvivesAKill) {
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<std::uint32_t> killPoint(0, kMostAcknowledgementsBeforeKill);
  testing_support::ScratchStore store;  // shared with every child
  long kills = 0;
  long recordsChecked = 0;
  for (; kills < kKills && !HasFailure(); ++kills) {
    testing_support::ScratchDirectory directory;
    const std::uint32_t acknowledged = RunAndKill(directory, killPoint(random));
    ExpectAcknowledgedRecordsWhole(directory.path(), acknowledged);
    recordsChecked += acknowledged;
  }
  ReportFigure("kills survived", kills);
  ReportFigure("acknowledged records checked", recordsChecked);
}

}  // namespace
}  // namespace robustness
