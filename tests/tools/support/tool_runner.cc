/*
 * Builds the command lines for lgr and the demo host and runs them through RunProcess. Each
 * command begins with the program's full path, and those for the demo host also point it at the
 * sandbox's own directory and registry root. The Command methods only assemble arguments, so a
 * test can also start the same command by other means.
 */
#include "tests/tools/support/tool_runner.h"

#include <filesystem>
#include <regex>

#include "format/session_file.h"

namespace tools_test {

// "a\n\nb" gives "a", "" and "b"; "a\n" gives just "a", and empty text gives no lines. A carriage
// return stays part of its line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool IsHeaderLine(const std::string& line) {
  // Matches "5 Mar 2024 - 09:07". The month may be any run without spaces, and the whole line has
  // to match, so trailing text rules it out.
  static const std::regex header("[0-9]{1,2} [^ ]+ [0-9]{4} - [0-9]{2}:[0-9]{2}");
  return std::regex_match(line, header);
}

std::string ToolSandbox::SessionPath(const std::string& name, std::int32_t number) const {
  return (std::filesystem::path(logDirectory()) / format::SessionFileName(name, number)).string();
}

std::vector<std::string> ToolSandbox::LgrCommand(const std::vector<std::string>& arguments) const {
  std::vector<std::string> command{BuiltProgram("lgr")};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

ProcessResult ToolSandbox::Lgr(const std::vector<std::string>& arguments,
                               const ProcessOptions& options) {
  return RunProcess(LgrCommand(arguments), options);
}

std::vector<std::string> ToolSandbox::DemoCommand(
    const std::string& program, const std::string& sessionName,
    const std::vector<std::string>& extraArguments) const {
  std::vector<std::string> command{program,     "--dir",  hostDirectory(), "--name",
                                   sessionName, "--root", registryRoot()};
  // Extra arguments come last, after the fixed options.
  command.insert(command.end(), extraArguments.begin(), extraArguments.end());
  return command;
}

ProcessResult ToolSandbox::Demo(const std::string& sessionName, const std::string& input,
                                const std::vector<std::string>& extraArguments) {
  ProcessOptions options;
  // The input travels in the options, to be fed to the child's standard input.
  options.input = input;
  return RunProcess(DemoCommand(BuiltProgram("logger_demo"), sessionName, extraArguments), options);
}

}  // namespace tools_test
