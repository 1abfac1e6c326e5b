// lgr: reads the session files of the Logger component and shows or sets its
// per-user settings. Each command lives in commands/; to add one, write it
// there and add it to the table below.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>

#include "logger_version.h"
#include "tools/lgr/command.h"
#include "tools/lgr/commands/commands.h"
#include "tools/lgr/text/console.h"

namespace {

using lgr::ExitCode;

// In the order lgr --help lists them.
constexpr std::unique_ptr<lgr::Command> (*kCommands[])() = {
    lgr::MakeCatCommand,   lgr::MakeFollowCommand,  lgr::MakeListCommand,
    lgr::MakeLevelCommand, lgr::MakeCounterCommand, lgr::MakeShipCommand,
};

// CLI11 would only say that a command is required.
bool IsUnknownCommand(const CLI::App& app, const lgr::CommandSet& commands, int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') return false;
  for (const CLI::App* command : app.get_subcommands({})) {
    if (command->check_name(argv[1])) return false;
  }
  std::fprintf(stderr,
               "lgr: unknown command '%s' (commands: %s)\n"
               "Run with --help for more information.\n",
               argv[1], commands.Names().c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  lgr::UseBinaryStandardStreams();
  CLI::App app(
      "Reads the session files of the Logger component and shows or sets its per-user settings.",
      "lgr");
  // A path such as /var/log/host is a path on Windows too, not an option.
  app.allow_windows_style_options(false);
  app.require_subcommand(1, 1);
  app.footer(lgr::kExitStatusFooter);
  app.set_version_flag("--version", "lgr " LOGGER_VERSION_STRING);
  lgr::CommandSet commands;
  for (const auto make : kCommands) commands.Add(app, make());
  if (IsUnknownCommand(app, commands, argc, argv)) return static_cast<int>(ExitCode::kUsage);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? 0 : static_cast<int>(ExitCode::kUsage);
  }
  try {
    return static_cast<int>(commands.RunParsed());
  } catch (const lgr::ToolError& error) {
    std::fprintf(stderr, "lgr: %s\n", error.what());
    if (error.code() == ExitCode::kUsage)
      std::fprintf(stderr, "Run with --help for more information.\n");
    return static_cast<int>(error.code());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "lgr: %s\n", error.what());
    return static_cast<int>(ExitCode::kFailure);
  }
}
