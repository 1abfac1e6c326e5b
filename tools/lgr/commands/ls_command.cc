// lgr ls: the sessions of a log directory, as a table or as JSON lines.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "format/encoding.h"
#include "tools/lgr/commands/commands.h"
#include "tools/lgr/read/input_file.h"
#include "tools/lgr/read/log_directory.h"
#include "settings/registry_keys.h"
#include "tools/lgr/read/record_output.h"
#include "tools/lgr/read/session_header.h"
#include "tools/lgr/text/terminal_text.h"

namespace lgr {
namespace {

// An unset sessionName lists the sessions of each name. registryRoot starts with the default so
// that the help can show it.
struct ListOptions {
  std::string directory;
  std::optional<std::string> sessionName;
  bool json = false;
  std::string registryRoot = settings::kDefaultRegistryRoot;
};

// The mark after the number of a file the evidence could not decide.
constexpr char kUndecidedMark[] = "?";
constexpr char kNotSessionFileText[] = "(not a session file)";

// Gives UTC with a trailing Z for JSON and local time for the table. The local form, such as
// "2024-01-31 09:05:00", is 19 characters long, the width of the MODIFIED column.
std::string TimeText(std::filesystem::file_time_type time, bool utc) {
  // File times may count from another epoch than system time, so they are converted before time_t
  // is taken.
  const std::time_t seconds =
      std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(time));
  // gmtime and localtime answer a pointer to shared storage, so the parts are formatted before
  // another call can overwrite them. For a time they cannot represent they answer null, and the
  // text stays empty.
  const std::tm* parts = utc ? std::gmtime(&seconds) : std::localtime(&seconds);
  char text[32] = "";
  if (parts != nullptr) {
    std::strftime(text, sizeof text, utc ? "%Y-%m-%dT%H:%M:%SZ" : "%Y-%m-%d %H:%M:%S", parts);
  }
  return text;
}

// Names and headers go in without the table's escaping, because JSON strings bring their own. The
// ordered type keeps the keys in the order they are set here.
void WriteJson(const std::vector<SessionEntry>& sessions) {
  for (const SessionEntry& session : sessions) {
    nlohmann::ordered_json object =
        JsonFor({session.path.string(), session.sessionName, session.number});
    object["size"] = session.size;
    object["modified"] = TimeText(session.lastWrite, true);
    const auto header = HeaderOf(session.path);
    // A file without a header gets a JSON null, which a reader can tell from an empty header.
    object["header"] = header ? nlohmann::ordered_json(*header) : nullptr;
    object["sessionFile"] = session.sessionFile;
    object["decidedBy"] = EvidenceName(session.decidedBy);
    // Made an array explicitly: a default-constructed value would be written as null, not [], when
    // there are no other readings.
    nlohmann::ordered_json others = nlohmann::ordered_json::array();
    for (const SessionReading& other : session.undecidedAlternatives) {
      // The nested braces form an object with two keys, not an array of pairs.
      others.push_back({{"session", other.sessionName}, {"number", other.number}});
    }
    object["otherReadings"] = others;
    WriteJsonLine(object);
  }
}

// Width counts bytes. Padded("200", 11, true) puts eight spaces before the number. Text that is
// already wider comes back whole, pushing the rest of its row to the right; the comparison also
// keeps the unsigned subtraction from wrapping.
std::string Padded(const std::string& text, std::size_t width, bool alignRight) {
  const std::string padding(width > text.size() ? width - text.size() : 0, ' ');
  return alignRight ? padding + text : text + padding;
}

// Names and headers come from files that anyone may have made: escaped, a
// line feed or an escape sequence in them cannot forge or wipe rows.
void WriteTable(const std::vector<SessionEntry>& sessions) {
  std::vector<std::string> names;
  // The length of the heading NAME, which is the least width of the column.
  std::size_t nameWidth = 4;
  for (const SessionEntry& session : sessions) {
    // Escaping can lengthen a name, so the width is measured on the escaped text. names[i] belongs
    // to sessions[i], which the second loop relies on.
    names.push_back(EscapedAsOneLine(session.sessionName));
    nameWidth = std::max(nameWidth, names.back().size());
  }
  const auto row = [&](const std::string& name, const std::string& number, const std::string& size,
                       const std::string& modified, const std::string& header) {
    // The header comes last and is not padded, so its length cannot disturb the other columns.
    WriteStandardOutput(Padded(name, nameWidth, false) + " " + Padded(number, 11, true) + " " +
                        Padded(size, 10, true) + "  " + Padded(modified, 19, false) + "  " +
                        header + "\n");
  };
  row("NAME", "NUMBER", "SIZE", "MODIFIED", "HEADER");
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    const SessionEntry& session = sessions[i];
    const bool undecided = session.decidedBy == Evidence::kUndecided;
    // An undecided number 200 shows as "200?", with the mark counted in the column's width. The
    // header is looked up for session files only, and a missing one leaves the cell empty.
    row(names[i], std::to_string(session.number) + (undecided ? kUndecidedMark : ""),
        std::to_string(session.size), TimeText(session.lastWrite, false),
        session.sessionFile ? EscapedAsOneLine(HeaderOf(session.path).value_or(""))
                            : kNotSessionFileText);
  }
}

ExitCode RunList(const ListOptions& options) {
  auto sessions =
      ListSessions(ResolveLogDirectory(options.directory), options.sessionName,
                   SessionLookup{RegistryRootsToLookAt(options.registryRoot), true});
  // Sorting comes before the choice of output, so the table and JSON list sessions in the same
  // order.
  SortByNumber(sessions);
  // As cat and follow answer for a session name that has no session.
  if (sessions.empty() && options.sessionName) {
    throw ToolError(ExitCode::kNotFound,
                    AboutPath(options.directory) + "no session '" + *options.sessionName + "'");
  }
  // With --json an empty directory yields no lines and no message, just success.
  if (options.json) {
    WriteJson(sessions);
  } else if (sessions.empty()) {
    // Goes to standard error, so standard output stays empty for a program that reads it; the
    // status is still success.
    std::fprintf(stderr, "lgr: %s: no session files\n", options.directory.c_str());
  } else {
    WriteTable(sessions);
  }
  return ExitCode::kSuccess;
}

constexpr char kListFooter[] =
    "Each file is listed under the name and number it has (the same answer for cat, follow\n"
    "and ship), names in byte order, numbers in order within a name. A file name can be\n"
    "read as several names' (eco200.lgr: eco 200 or eco20 0); the settings store's counters\n"
    "(under the default root and --root), the rotation window and the other files present\n"
    "decide, and a number marked ? is one they could not decide (standard error gives both\n"
    "readings). HEADER says (not a session file) for a file that does not begin with a\n"
    "session header. Links, FIFOs and devices are skipped, each with a message.";

// Setup binds --json, --root and DIR straight to options_, while NAME goes through name_ because
// its absence has to stay visible.
class ListCommand final : public Command {
 public:
  const char* name() const override { return "ls"; }
  const char* description() const override {
    return "list the sessions in a log directory: size, time of last write, header";
  }

  void Setup(CLI::App& command) override {
    command.add_option("DIR", options_.directory, "the host's directory or its Logger folder")
        ->required();
    nameOption_ = command.add_option("NAME", name_, "only the sessions of this name");
    command.add_flag("--json", options_.json,
                     "one JSON object per line: file, session, number, size, modified, header, "
                     "sessionFile, decidedBy, otherReadings");
    command.add_option("--root", options_.registryRoot,
                       "the host's registry root, whose counters tell which name a file is")
        ->capture_default_str();
    command.footer(std::string(kListFooter) + "\n\n" + kExitStatusFooter);
  }

  ExitCode Run() override {
    // The argument is the raw flag of the reading commands; ls has no such option.
    ConfigureStandardOutput(false);
    ListOptions options = options_;
    // The name is taken over only when it was given; otherwise sessionName stays unset and no name
    // is filtered out.
    if (nameOption_->count() > 0) options.sessionName = name_;
    return RunList(options);
  }

 private:
  ListOptions options_;
  std::string name_;
  CLI::Option* nameOption_ = nullptr;
};

}  // namespace

std::unique_ptr<Command> MakeListCommand() { return std::make_unique<ListCommand>(); }

}  // namespace lgr
