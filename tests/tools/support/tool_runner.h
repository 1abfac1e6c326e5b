// lgr and the demo host of this build, run as separate processes in a
// scratch host directory with a private settings store.
#ifndef LOGGER_TESTS_TOOLS_SUPPORT_TOOL_RUNNER_H_
#define LOGGER_TESTS_TOOLS_SUPPORT_TOOL_RUNNER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/scratch_directory.h"
#include "tests/support/scratch_store.h"
#include "tests/tools/support/child_process.h"

namespace tools_test {

// Splits text at its line feeds; a last line without one counts too.
std::vector<std::string> Lines(const std::string& text);

// The header the component writes first: "d MMM yyyy - HH:mm".
bool IsHeaderLine(const std::string& line);

class ToolSandbox {
 public:
  ToolSandbox() = default;

  // The host's directory; sessions go to its Logger folder.
  std::string hostDirectory() const { return host_.path(); }
  std::string logDirectory() const { return host_.Join("Logger"); }
  std::string SessionPath(const std::string& name, std::int32_t number) const;
  // The registry root the demo host sets and lgr counter is given.
  std::string registryRoot() const { return store_.AbsoluteKey("Host\\"); }
  testing_support::ScratchStore& store() { return store_; }
  const testing_support::ScratchDirectory& scratch() const { return host_; }

  std::vector<std::string> LgrCommand(const std::vector<std::string>& arguments) const;
  ProcessResult Lgr(const std::vector<std::string>& arguments, const ProcessOptions& options = {});

  // One session of the demo host at session level 1, its records at level 1:
  // input line by line, then what the extra arguments ask for.
  ProcessResult Demo(const std::string& sessionName, const std::string& input,
                     const std::vector<std::string>& extraArguments = {});
  // The demo host's command line for the same session, run from the given
  // program (another build's, say).
  std::vector<std::string> DemoCommand(const std::string& program, const std::string& sessionName,
                                       const std::vector<std::string>& extraArguments = {}) const;

 private:
  testing_support::ScratchStore store_;
  testing_support::ScratchDirectory host_;
};

}  // namespace tools_test

#endif  // LOGGER_TESTS_TOOLS_SUPPORT_TOOL_RUNNER_H_
