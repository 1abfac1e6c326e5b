// The child is this test program itself, started again to run only the
// disabled child test below; its acknowledgements come over an inherited
// anonymous pipe, and TerminateProcess kills it.
#include <windows.h>

#include <cstdlib>
#include <random>
#include <string>

#include "tests/robustness/crash_durability.h"

namespace robustness {
namespace {

// Starting a process under Wine takes a good part of a second.
constexpr int kKills = 20;
// Both ends of the range can be drawn. With 0, the parent kills the child without waiting for an
// acknowledgement, perhaps before its session file exists.
constexpr std::uint32_t kMostAcknowledgementsBeforeKill = 300;
// "<pipe handle>|<registry root>|<directory>" for the child.
constexpr char kChildVariable[] = "LOGGER_CRASH_CHILD";

// Being disabled keeps this test out of an ordinary run, and the skip covers a run that includes
// disabled tests without setting the variable. The directory is the last field and takes the rest
// of the string, so only the root must be free of '|'.
TEST(CrashChild, DISABLED_WritesRecordsUntilKilled) {
  const char* task = std::getenv(kChildVariable);
  if (task == nullptr) GTEST_SKIP() << "runs only as the child of the crash durability test";
  const std::string fields(task);
  const std::size_t first = fields.find('|');
  const std::size_t second = fields.find('|', first + 1);
  // An inherited handle has the same value in the child as in the parent, so its number can travel
  // as text.
  const HANDLE pipe =
      reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::stoull(fields.substr(0, first))));
  const std::string root = fields.substr(first + 1, second - first - 1);
  WriteRecordsUntilKilled(fields.substr(second + 1), root, [pipe](std::uint32_t number) {
    DWORD written = 0;
    return WriteFile(pipe, &number, sizeof number, &written, nullptr) && written == sizeof number;
  });
}

// Answers false once the pipe is drained and no write handle is left open, which is what ends the
// second read loop in RunAndKill.
bool ReadAcknowledgement(HANDLE pipe) {
  std::uint32_t number = 0;
  DWORD got = 0;
  return ReadFile(pipe, &number, sizeof number, &got, nullptr) && got == sizeof number;
}

std::string ThisProgram() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  return path;
}

// The result can exceed killAfter: if 5 were asked for and 2 more were already in the pipe, it is
// 7. Records 0 to 6 must then be whole, and record 7 may be there in part.
std::uint32_t RunAndKill(const std::string& directory, const std::string& root,
                         std::uint32_t killAfter) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) ADD_FAILURE() << "CreatePipe failed";
  // If the child held a read end too, its writes would not fail once the parent is gone, and it
  // would go on writing.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  const std::string task =
      std::to_string(reinterpret_cast<std::uintptr_t>(writeEnd)) + "|" + root + "|" + directory;
  // CreateProcessA gets no environment block of its own, so the child copies this one; the
  // variable must be set before the call and can go right after it.
  SetEnvironmentVariableA(kChildVariable, task.c_str());
  std::string commandLine = "\"" + ThisProgram() +
                            "\" --gtest_also_run_disabled_tests"
                            " --gtest_filter=CrashChild.DISABLED_WritesRecordsUntilKilled";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  const BOOL started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &child);
  SetEnvironmentVariableA(kChildVariable, nullptr);
  CloseHandle(writeEnd);  // the pipe ends when the child's copy goes
  if (!started) {
    ADD_FAILURE() << "CreateProcess failed: " << GetLastError();
    CloseHandle(readEnd);
    return 0;
  }
  std::uint32_t acknowledged = 0;
  while (acknowledged < killAfter && ReadAcknowledgement(readEnd)) ++acknowledged;
  TerminateProcess(child.hProcess, 9);
  // TerminateProcess does not wait for the end. Without this wait the exit code could still read
  // as STILL_ACTIVE, and the file could be checked too early.
  WaitForSingleObject(child.hProcess, INFINITE);
  // Acknowledgements already in the pipe were sent after their LogText
  // returned: they count too.
  while (ReadAcknowledgement(readEnd)) ++acknowledged;
  DWORD exitCode = 0;
  GetExitCodeProcess(child.hProcess, &exitCode);
  EXPECT_EQ(exitCode, 9u) << "the child ended by itself";
  CloseHandle(readEnd);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return acknowledged;
}

TEST(CrashDurabilityTest, EveryAcknowledgedRecordSurvivesTerminateProcess) {
  testing_support::ScratchStore store;
  // One root serves every child, while each gets a fresh directory.
  const std::string root = store.AbsoluteKey("Crash\\");
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<std::uint32_t> killPoint(0, kMostAcknowledgementsBeforeKill);
  long kills = 0;
  long recordsChecked = 0;
  for (; kills < kKills && !HasFailure(); ++kills) {
    testing_support::ScratchDirectory directory;
    const std::uint32_t acknowledged = RunAndKill(directory.path(), root, killPoint(random));
    ExpectAcknowledgedRecordsWhole(directory.path(), acknowledged);
    recordsChecked += acknowledged;
  }
  ReportFigure("kills survived", kills);
  ReportFigure("acknowledged records checked", recordsChecked);
}

}  // namespace
}  // namespace robustness
