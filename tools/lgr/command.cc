/*
 * Pairs each command with its CLI11 subcommand, then after parsing runs the first one whose
 * subcommand was parsed.
 */
#include "tools/lgr/command.h"

#include <CLI/CLI.hpp>

namespace lgr {

void CommandSet::Add(CLI::App& app, std::unique_ptr<Command> command) {
  CLI::App* subcommand = app.add_subcommand(command->name(), command->description());
  command->Setup(*subcommand);
  // Setup may bind options to the command's fields; moving the pointer leaves the object at its
  // address.
  commands_.emplace_back(subcommand, std::move(command));
}

std::string CommandSet::Names() const {
  std::string names;
  for (const auto& [subcommand, command] : commands_) {
    if (!names.empty()) names += ", ";
    names += command->name();
  }
  return names;
}

ExitCode CommandSet::RunParsed() const {
  for (const auto& [subcommand, command] : commands_) {
    if (subcommand->parsed()) return command->Run();
  }
  throw ToolError(ExitCode::kUsage, "no command given (commands: " + Names() + ")");
}

}  // namespace lgr
