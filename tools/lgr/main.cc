// lgr: reads the session files of the Logger component and shows or sets its
// per-user settings.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>

#include "logger_version.h"
#include "settings/registry_keys.h"
#include "tools/lgr/read/read_inputs.h"
#include "tools/lgr/text/console.h"
#include "tools/lgr/read/record_output.h"
#include "tools/lgr/ship/ship.h"

namespace {

using lgr::ExitCode;

using lgr::kExitStatusFooter;

struct Commands {
  lgr::ReadOptions read;
  bool followFlag = false;
  std::string followFile;
  std::string followName;
  std::int32_t session = 0;
  std::uint64_t lastLines = 0;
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
  CLI::Option* lastLinesOption = nullptr;
  CLI::Option* followLastLinesOption = nullptr;
  CLI::Option* followNameOption = nullptr;
  CLI::Option* levelOption = nullptr;
  CLI::Option* listNameOption = nullptr;
  CLI::Option* setOption = nullptr;
};

constexpr char kCatFiles[] = "FILE... are session files ('-' is standard input).";
constexpr char kFollowFile[] = "FILE is one session file, which the host may still be writing.";
constexpr char kReadForms[] =
    "DIR NAME instead picks a session of NAME in the log directory DIR (the host's directory\n"
    "or its Logger folder): the newest, or the one --session selects. The newest is the\n"
    "session opened last: the file written last, the higher number counting as newer when\n"
    "two were written at the same time; --session -1 is the one opened before it. When the\n"
    "file chosen can also be another name's (Full20.lgr: Full 20 or Full2 0) and the\n"
    "settings store under --root has keys for both names, a warning on standard error says\n"
    "so.";

constexpr char kFollowForms[] =
    "follow DIR NAME moves on by itself to each session of NAME that the host opens after\n"
    "the one it reads, in the order they were opened; it says so on standard error, or with\n"
    "--json as an object {\"event\":\"session\",\"file\",\"session\",\"number\"} of its own,\n"
    "also when a new session of the same number rewrites the file. A file truncated from\n"
    "outside is told as {\"event\":\"truncated\",...}. Ctrl-C stops it with status 0.";

constexpr char kTerminalForms[] =
    "On a terminal, bytes that are not printable text show escaped: \\xHH for a control byte\n"
    "or a byte that is not UTF-8, \\\\ for a backslash; tab and line feed pass. Through a pipe\n"
    "or into a file the bytes pass unchanged.";

void AddReadOptions(CLI::App& command, Commands& commands, CLI::Option*& sessionOption,
                    CLI::Option*& lastLinesOption, const std::string& forms) {
  sessionOption = command.add_option(
      "--session", commands.session,
      "with DIR NAME: session number N (0 or more), or -N for N sessions before the newest");
  command.add_flag("--json", commands.read.json,
                   "one JSON object per line: file, session, number, line (a line over 64 KiB "
                   "comes in parts, all but the last with \"continued\":true)");
  command.add_flag("--raw", commands.read.raw,
                   "on a terminal too, the bytes as the host wrote them, unescaped");
  command.add_option("--root", commands.read.registryRoot, "the host's registry root")
      ->capture_default_str();
  command.add_flag("--retry", commands.read.retry,
                   "follow, cat -f: wait for a file or session that is not there yet");
  lastLinesOption = command.add_option(
      "-n,--lines", commands.lastLines,
      "follow, cat -f: start with the last N lines of the session (0: only what comes next)");
  command.footer(forms + "\n\n" + kTerminalForms + "\n\n" + kExitStatusFooter);
}

void AddCommands(CLI::App& app, Commands& commands) {
  commands.read.registryRoot = settings::kDefaultRegistryRoot;
  commands.cat = app.add_subcommand(
      "cat", "print the decoded records of session files or of a session of NAME in DIR");
  commands.cat->add_option("FILE", commands.read.inputs, "session files, or DIR NAME")->required();
  AddReadOptions(*commands.cat, commands, commands.sessionOption, commands.lastLinesOption,
                 std::string(kCatFiles) + "\n" + kReadForms);
  commands.cat->add_flag("-f,--follow", commands.followFlag, "keep reading, as follow does");

  commands.follow = app.add_subcommand(
      "follow",
      "print a session, then what is appended to it and to the sessions opened after it, "
      "until Ctrl-C");
  commands.follow
      ->add_option("FILE", commands.followFile, "the session file, or with NAME the directory DIR")
      ->required();
  commands.followNameOption =
      commands.follow->add_option("NAME", commands.followName, "a session name in DIR");
  AddReadOptions(*commands.follow, commands, commands.followSessionOption,
                 commands.followLastLinesOption,
                 std::string(kFollowFile) + "\n" + kReadForms + "\n\n" + kFollowForms);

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
  if (commands.lastLinesOption->count() + commands.followLastLinesOption->count() > 0) {
    commands.read.lastLines = commands.lastLines;
  }
  if (commands.cat->parsed() && !commands.followFlag &&
      (commands.read.lastLines || commands.read.retry)) {
    throw lgr::ToolError(ExitCode::kUsage, "-n and --retry need -f");
  }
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
               "lgr: unknown command '%s' (commands: cat, follow, ship, ls, level, counter)\n"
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
  app.set_version_flag("--version", "lgr " LOGGER_VERSION_STRING);
  Commands commands;
  AddCommands(app, commands);
  const std::unique_ptr<lgr::ShipCommand> ship = lgr::AddShipCommand(app);
  if (IsUnknownCommand(app, argc, argv)) return static_cast<int>(ExitCode::kUsage);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? 0 : static_cast<int>(ExitCode::kUsage);
  }
  try {
    return static_cast<int>(ship->parsed() ? ship->Run() : Run(commands));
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
