// lgr ls: the sessions of a log directory, as a table or as JSON lines.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "format/encoding.h"
#include "tools/lgr/commands/commands.h"
#include "tools/lgr/read/input_file.h"
#include "tools/lgr/read/log_directory.h"
#include "tools/lgr/read/record_output.h"
#include "tools/lgr/text/terminal_text.h"

namespace lgr {
namespace {

struct ListOptions {
  std::string directory;
  std::optional<std::string> sessionName;
  bool json = false;
};

// A header is at most 255 plain bytes and its line feed; every plain byte can
// take two stored bytes.
constexpr std::size_t kHeaderStoredLimit = 2 * 256;

// The header record: the date by "d MMM yyyy '-' ", the time by "HH':'mm".
bool LooksLikeHeader(const std::string& line) {
  const auto digit = [&](std::size_t i) { return line[i] >= '0' && line[i] <= '9'; };
  const std::size_t n = line.size();
  return n >= 8 && line.compare(n - 8, 3, " - ") == 0 && digit(n - 5) && digit(n - 4) &&
         line[n - 3] == ':' && digit(n - 2) && digit(n - 1);
}

std::optional<std::string> HeaderOf(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::string stored(kHeaderStoredLimit, '\0');
  file.read(stored.data(), stored.size());
  stored.resize(static_cast<std::size_t>(file.gcount()));
  const std::string plain = format::Decode(stored);
  const std::size_t end = plain.find('\n');
  if (end == std::string::npos || !LooksLikeHeader(plain.substr(0, end))) return std::nullopt;
  return plain.substr(0, end);
}

std::string TimeText(std::filesystem::file_time_type time, bool utc) {
  const std::time_t seconds =
      std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(time));
  const std::tm* parts = utc ? std::gmtime(&seconds) : std::localtime(&seconds);
  char text[32] = "";
  if (parts != nullptr) {
    std::strftime(text, sizeof text, utc ? "%Y-%m-%dT%H:%M:%SZ" : "%Y-%m-%d %H:%M:%S", parts);
  }
  return text;
}

void WriteJson(const std::vector<SessionEntry>& sessions) {
  for (const SessionEntry& session : sessions) {
    nlohmann::ordered_json object =
        JsonFor({session.path.string(), session.sessionName, session.number});
    object["size"] = session.size;
    object["modified"] = TimeText(session.lastWrite, true);
    const auto header = HeaderOf(session.path);
    object["header"] = header ? nlohmann::ordered_json(*header) : nullptr;
    WriteJsonLine(object);
  }
}

std::string Padded(const std::string& text, std::size_t width, bool alignRight) {
  const std::string padding(width > text.size() ? width - text.size() : 0, ' ');
  return alignRight ? padding + text : text + padding;
}

// Names and headers come from files that anyone may have made: escaped, a
// line feed or an escape sequence in them cannot forge or wipe rows.
void WriteTable(const std::vector<SessionEntry>& sessions) {
  std::vector<std::string> names;
  std::size_t nameWidth = 4;
  for (const SessionEntry& session : sessions) {
    names.push_back(EscapedAsOneLine(session.sessionName));
    nameWidth = std::max(nameWidth, names.back().size());
  }
  const auto row = [&](const std::string& name, const std::string& number, const std::string& size,
                       const std::string& modified, const std::string& header) {
    WriteStandardOutput(Padded(name, nameWidth, false) + " " + Padded(number, 11, true) + " " +
                        Padded(size, 10, true) + "  " + Padded(modified, 19, false) + "  " +
                        header + "\n");
  };
  row("NAME", "NUMBER", "SIZE", "MODIFIED", "HEADER");
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    const SessionEntry& session = sessions[i];
    row(names[i], std::to_string(session.number), std::to_string(session.size),
        TimeText(session.lastWrite, false), EscapedAsOneLine(HeaderOf(session.path).value_or("")));
  }
}

ExitCode RunList(const ListOptions& options) {
  const auto sessions = ListSessions(ResolveLogDirectory(options.directory), options.sessionName);
  // As cat and follow answer for a session name that has no session.
  if (sessions.empty() && options.sessionName) {
    throw ToolError(ExitCode::kNotFound,
                    AboutPath(options.directory) + "no session '" + *options.sessionName + "'");
  }
  if (options.json) {
    WriteJson(sessions);
  } else if (sessions.empty()) {
    std::fprintf(stderr, "lgr: %s: no session files\n", options.directory.c_str());
  } else {
    WriteTable(sessions);
  }
  return ExitCode::kSuccess;
}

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
                     "one JSON object per line: file, session, number, size, modified, header");
  }

  ExitCode Run() override {
    ConfigureStandardOutput(false);
    ListOptions options = options_;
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
