// lgr: reads the session files of the Logger component and shows or sets its
// per-user settings.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>

#include "settings/registry_keys.h"
#include "tools/lgr/commands.h"
#include "tools/lgr/console.h"
#include "tools/lgr/record_output.h"

namespace {

using lgr::ExitCode;

constexpr char kExitStatusFooter[] =
    "Exit status: 0 success, 1 other failure, 2 usage error, 3 no such file, directory or\n"
    "session, 4 a directory where a file was expected, 5 permission denied, 6 a file where a\n"
    "directory was expected. A closed standard output (lgr ... | head) ends lgr quietly with\n"
    "141, as SIGPIPE ends other programs.";

struct Commands {
  lgr::ReadOptions read;
  bool followFlag = false;
  std::string followFile;
  std::string followName;
  std::int32_t session = 0;
  lgr::ListOptions list;
  std::string listName;
  std::int32_t level = 0;
  lgr::CounterOptions counter{"", settings::kDefaultRegistryRoot, std::nullopt};
  std::int32_t counterValue = 0;
  CLI::App* cat = nullptr;
  CLI::App* follow = nullptr;
  CLI::App* ls = nullptr;
  CLI::App* levelCommand = nullptr;
  CLI::App* counterCommand = nullptr;
  CLI::Option* sessionOption = nullptr;
  CLI::Option* followSessionOption = nullptr;
  CLI::Option* followNameOption = nullptr;
  CLI::Option* levelOption = nullptr;
  CLI::Option* listNameOption = nullptr;
  CLI::Option* setOption = nullptr;
};

constexpr char kCatFiles[] = "FILE... are session files ('-' is standard input).";
constexpr char kFollowFile[] = "FILE is one session file, which the host may still be writing.";
constexpr char kReadForms[] =
    "DIR NAME instead picks a session of NAME in the log directory DIR (the host's directory\n"
    "or its Logger folder): the newest, or the one --session selects.";

constexpr char kTerminalForms[] =
    "On a terminal, bytes that are not printable text show escaped: \\xHH for a control byte\n"
    "or a byte that is not UTF-8, \\\\ for a backslash; tab and line feed pass. Through a pipe\n"
    "or into a file the bytes pass unchanged.";

void AddReadOptions(CLI::App& command, Commands& commands, CLI::Option*& sessionOption,
                    const char* filesText) {
  sessionOption = command.add_option(
      "--session", commands.session,
      "with DIR NAME: session number N (0 or more), or -N for N sessions before the newest");
  command.add_flag("--json", commands.read.json,
                   "one JSON object per line: file, session, number, line (a line over 64 KiB "
                   "comes in parts, all but the last with \"continued\":true)");
  command.add_flag("--raw", commands.read.raw,
                   "on a terminal too, the bytes as the host wrote them, unescaped");
  command.footer(std::string(filesText) + "\n" + kReadForms + "\n\n" + kTerminalForms + "\n\n" +
                 kExitStatusFooter);
}

void AddCommands(CLI::App& app, Commands& commands) {
  commands.cat = app.add_subcommand(
      "cat", "print the decoded records of session files or of a session of NAME in DIR");
  commands.cat->add_option("FILE", commands.read.inputs, "session files, or DIR NAME")->required();
  AddReadOptions(*commands.cat, commands, commands.sessionOption, kCatFiles);
  commands.cat->add_flag("-f,--follow", commands.followFlag, "keep reading, as follow does");

  commands.follow = app.add_subcommand(
      "follow", "print a session, then each record the host appends to it, until Ctrl-C");
  commands.follow
      ->add_option("FILE", commands.followFile, "the session file, or with NAME the directory DIR")
      ->required();
  commands.followNameOption =
      commands.follow->add_option("NAME", commands.followName, "a session name in DIR");
  AddReadOptions(*commands.follow, commands, commands.followSessionOption, kFollowFile);

  commands.ls = app.add_subcommand(
      "ls", "list the sessions in a log directory: size, time of last write, header");
  commands.ls
      ->add_option("DIR", commands.list.directory, "the host's directory or its Logger folder")
      ->required();
  commands.listNameOption =
      commands.ls->add_option("NAME", commands.listName, "only the sessions of this name");
  commands.ls->add_flag("--json", commands.list.json,
                        "one JSON object per line: file, session, number, size, modified, header");

  commands.levelCommand = app.add_subcommand("level",
                                             "show or set LogLevel, the level a host "
                                             "gets when it opens a session at level -1");
  commands.levelOption = commands.levelCommand->add_option("N", commands.level, "the new level");

  commands.counterCommand =
      app.add_subcommand("counter", "show or set the number of the next session of a name");
  commands.counterCommand->add_option("NAME", commands.counter.sessionName, "the session name")
      ->required();
  commands.counterCommand
      ->add_option("--root", commands.counter.registryRoot, "the host's registry root")
      ->capture_default_str();
  commands.setOption =
      commands.counterCommand->add_option("--set", commands.counterValue, "the new number");
}

ExitCode Run(Commands& commands) {
  lgr::ConfigureStandardOutput(commands.read.raw);
  if (commands.sessionOption->count() > 0) commands.read.session = commands.session;
  if (commands.followSessionOption->count() > 0) commands.read.session = commands.session;
  if (commands.cat->parsed()) {
    return commands.followFlag ? lgr::RunFollow(commands.read) : lgr::RunCat(commands.read);
  }
  if (commands.follow->parsed()) {
    commands.read.inputs = {commands.followFile};
    if (commands.followNameOption->count() > 0) commands.read.inputs.push_back(commands.followName);
    return lgr::RunFollow(commands.read);
  }
  if (commands.ls->parsed()) {
    if (commands.listNameOption->count() > 0) commands.list.sessionName = commands.listName;
    return lgr::RunList(commands.list);
  }
  if (commands.levelCommand->parsed()) {
    return lgr::RunLevel(commands.levelOption->count() > 0 ? std::optional(commands.level)
                                                           : std::nullopt);
  }
  if (commands.setOption->count() > 0) commands.counter.newNumber = commands.counterValue;
  return lgr::RunCounter(commands.counter);
}

// CLI11 would only say that a command is required.
bool IsUnknownCommand(const CLI::App& app, int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') return false;
  for (const CLI::App* command : app.get_subcommands({})) {
    if (command->check_name(argv[1])) return false;
  }
  std::fprintf(stderr,
               "lgr: unknown command '%s' (commands: cat, follow, ls, level, counter)\n"
               "Run with --help for more information.\n",
               argv[1]);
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
  app.footer(kExitStatusFooter);
  Commands commands;
  AddCommands(app, commands);
  if (IsUnknownCommand(app, argc, argv)) return static_cast<int>(ExitCode::kUsage);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? 0 : static_cast<int>(ExitCode::kUsage);
  }
  try {
    return static_cast<int>(Run(commands));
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
