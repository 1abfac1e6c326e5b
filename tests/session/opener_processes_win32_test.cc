/*
 * Runs the openers as further copies of this same test program. The parent creates a start event
 * and a ready semaphore, then launches each copy with a filter that selects only the disabled test
 * below. The plan and the names of both objects travel in environment variables, which the copy
 * reads before it reports ready and waits for the event. Its result comes back as the exit code,
 * which is not 0 when a check in it failed.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/session/opener_processes.h"

namespace session_testing {
namespace {

constexpr char kPlanVariable[] = "LOGGER_TEST_OPENER";
constexpr char kStartEventVariable[] = "LOGGER_TEST_OPENER_START";
constexpr char kReadySemaphoreVariable[] = "LOGGER_TEST_OPENER_READY";

// index|processes|openingsEach|registryRoot|directory: '|' is in no Windows
// path.
std::string Encode(const OpenerPlan& plan, int index) {
  // The order of the fields is the one Decode expects: opener 2 of 4 with 5 openings each starts
  // with 2|4|5|.
  return std::to_string(index) + "|" + std::to_string(plan.processes) + "|" +
         std::to_string(plan.openingsEach) + "|" + plan.registryRoot + "|" + plan.directory;
}

bool Decode(const std::string& text, OpenerPlan& plan, int& index) {
  std::vector<std::string> fields;
  std::stringstream in(text);
  for (std::string field; std::getline(in, field, '|');) fields.push_back(field);
  // An empty directory leaves nothing after the last separator, so getline yields only four fields
  // and the text is refused.
  if (fields.size() != 5) return false;
  index = std::stoi(fields[0]);
  plan.processes = std::stoi(fields[1]);
  plan.openingsEach = std::stoi(fields[2]);
  plan.registryRoot = fields[3];
  plan.directory = fields[4];
  return true;
}

// The entry that the started copies of this program run; never on its own.
TEST(OpenerProcessTest, DISABLED_RunsOneOpener) {
  const char* encoded = std::getenv(kPlanVariable);
  const char* eventName = std::getenv(kStartEventVariable);
  const char* semaphoreName = std::getenv(kReadySemaphoreVariable);
  ASSERT_NE(encoded, nullptr);
  ASSERT_NE(eventName, nullptr);
  ASSERT_NE(semaphoreName, nullptr);
  OpenerPlan plan;
  int index = 0;
  ASSERT_TRUE(Decode(encoded, plan, index));
  HANDLE start = OpenEventA(SYNCHRONIZE, FALSE, eventName);
  HANDLE ready = OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, semaphoreName);
  ASSERT_NE(start, nullptr);
  ASSERT_NE(ready, nullptr);
  // Ready must be reported before the wait, because the parent sets the event only after its own
  // wait on the children.
  ReleaseSemaphore(ready, 1, nullptr);
  CloseHandle(ready);
  WaitForSingleObject(start, INFINITE);
  CloseHandle(start);
  EXPECT_TRUE(OpenSessionsAsOpener(plan, index));
}

}  // namespace

// The children report ready on a semaphore and wait for one start event, so
// that their openings overlap however slowly processes start.
int RunOpenerProcesses(const OpenerPlan& plan) {
  // The process id keeps the objects of two test runs at the same time apart.
  const std::string prefix = "Local\\LoggerTestOpeners-" + std::to_string(GetCurrentProcessId());
  const std::string eventName = prefix + "-start";
  const std::string semaphoreName = prefix + "-ready";
  // The event is manual-reset, so a single SetEvent releases every waiting child and also lets
  // through one that starts to wait later.
  HANDLE start = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
  HANDLE ready = CreateSemaphoreA(nullptr, 0, plan.processes, semaphoreName.c_str());
  if (start == nullptr || ready == nullptr) return 0;
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, sizeof program);
  // The quotes keep a program path with spaces in one piece.
  std::string commandLine = std::string("\"") + program +
                            "\" --gtest_filter=OpenerProcessTest.DISABLED_RunsOneOpener"
                            " --gtest_also_run_disabled_tests --gtest_brief=1";
  SetEnvironmentVariableA(kStartEventVariable, eventName.c_str());
  SetEnvironmentVariableA(kReadySemaphoreVariable, semaphoreName.c_str());
  std::vector<HANDLE> children;
  for (int index = 0; index < plan.processes; ++index) {
    // A child receives a copy of the environment as it is at its creation, so the variable can be
    // rewritten with the next index for each start.
    SetEnvironmentVariableA(kPlanVariable, Encode(plan, index).c_str());
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process)) {
      CloseHandle(process.hThread);
      children.push_back(process.hProcess);
    }
  }
  // Passing null removes the variables, so processes started later do not inherit them.
  SetEnvironmentVariableA(kPlanVariable, nullptr);
  SetEnvironmentVariableA(kStartEventVariable, nullptr);
  SetEnvironmentVariableA(kReadySemaphoreVariable, nullptr);
  for (HANDLE child : children) {
    // A child that ends before it is ready must not hold the others back.
    HANDLE readyOrEnded[2] = {ready, child};
    WaitForMultipleObjects(2, readyOrEnded, FALSE, INFINITE);
  }
  SetEvent(start);
  int succeeded = 0;
  for (HANDLE child : children) {
    WaitForSingleObject(child, INFINITE);
    DWORD code = 1;
    if (GetExitCodeProcess(child, &code) && code == 0) ++succeeded;
    CloseHandle(child);
  }
  CloseHandle(ready);
  CloseHandle(start);
  return succeeded;
}

}  // namespace session_testing
