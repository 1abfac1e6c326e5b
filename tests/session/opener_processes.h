// Several processes opening sessions of one name at the same moment.
#ifndef LOGGER_TESTS_SESSION_OPENER_PROCESSES_H_
#define LOGGER_TESTS_SESSION_OPENER_PROCESSES_H_

#include <string>

namespace session_testing {

struct OpenerPlan {
  std::string registryRoot;  // from the user's root, as a loaded component sees it
  std::string directory;
  int processes = 0;
  int openingsEach = 0;
};

// The work of one opener: openingsEach sessions named Net, one after another,
// each given the record "<index>:<opening>\n". Answers whether every one of
// them had a stream.
bool OpenSessionsAsOpener(const OpenerPlan& plan, int index);

// Runs OpenSessionsAsOpener in plan.processes processes that start together;
// answers how many of them succeeded. POSIX forks; Windows starts this test
// program again, once per opener, to run only its opener entry.
int RunOpenerProcesses(const OpenerPlan& plan);

}  // namespace session_testing

#endif  // LOGGER_TESTS_SESSION_OPENER_PROCESSES_H_
