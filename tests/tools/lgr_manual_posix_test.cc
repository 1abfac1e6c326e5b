// The manual page and the bash completion against what lgr's own --help
// says, so that neither falls behind a new command or option.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>

#include "tests/tools/support/tool_runner.h"

namespace tools_test {
namespace {

// The entries of one section of a --help text ("Options:", "Subcommands:"):
// the first word of each line, and for options each of its comma-separated
// names ("-f,--follow" gives -f and --follow).
std::vector<std::string> EntriesOfHelpSection(const std::string& help, const std::string& title) {
  std::vector<std::string> entries;
  bool inSection = false;
  for (const std::string& line : Lines(help)) {
    if (line == title) {
      inSection = true;
    } else if (inSection && line.rfind("  ", 0) != 0) {
      break;
    } else if (inSection && line.size() > 2 && line[2] != ' ') {
      std::istringstream names(line.substr(2, line.find(' ', 2) - 2));
      for (std::string name; std::getline(names, name, ',');) entries.push_back(name);
    }
  }
  return entries;
}

// The man page's source with roff's font changes and escaped hyphens undone.
std::string ManPageText() {
  std::string text = testing_support::ReadWholeFile(LGR_SOURCE_DIR "/lgr.1").value_or("");
  const std::pair<std::string, std::string> roff[] = {
      {"\\-", "-"}, {"\\fB", ""}, {"\\fI", ""}, {"\\fR", ""}};
  for (const auto& [escaped, plain] : roff) {
    for (std::size_t at = 0; (at = text.find(escaped, at)) != std::string::npos;) {
      text.replace(at, escaped.size(), plain);
      at += plain.size();
    }
  }
  return text;
}

// The part of the man page from the heading of one command to the next one.
std::string ManSectionOf(const std::string& text, const std::string& command) {
  const std::size_t start = text.find(".SS \"lgr " + command + " ");
  if (start == std::string::npos) return "";
  const std::size_t end = text.find("\n.S", start + 1);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Whether text names the option as a whole word: --raw is not --rawx.
bool NamesOption(const std::string& text, const std::string& option) {
  for (std::size_t at = 0; (at = text.find(option, at)) != std::string::npos; ++at) {
    const std::size_t after = at + option.size();
    if (after == text.size() ||
        !(std::isalnum(static_cast<unsigned char>(text[after])) || text[after] == '-')) {
      return true;
    }
  }
  return false;
}

class LgrManualTest : public testing::Test {
 protected:
  std::vector<std::string> Commands() {
    return EntriesOfHelpSection(sandbox_.Lgr({"--help"}).out, "Subcommands:");
  }
  std::vector<std::string> OptionsOf(const std::string& command) {
    return EntriesOfHelpSection(sandbox_.Lgr({command, "--help"}).out, "Options:");
  }

  ToolSandbox sandbox_;
};

TEST_F(LgrManualTest, TheManPageDescribesEveryCommandAndOptionThatHelpLists) {
  const std::string manual = ManPageText();
  ASSERT_NE(manual.find(".TH LGR 1"), std::string::npos);
  EXPECT_NE(manual.find("-h, --help"), std::string::npos);
  ASSERT_GE(Commands().size(), 5u);
  for (const std::string& command : Commands()) {
    const std::string section = ManSectionOf(manual, command);
    EXPECT_NE(section, "") << "no section for " << command;
    for (const std::string& option : OptionsOf(command)) {
      if (option == "-h" || option == "--help") continue;  // said once for all
      EXPECT_TRUE(NamesOption(section, option)) << command << " " << option;
    }
  }
}

// What the completion offers for the words of a command line, the last being
// the one completed.
std::set<std::string> Completions(const std::vector<std::string>& words) {
  std::string script = "source '" LGR_SOURCE_DIR "/lgr.bash-completion'; COMP_WORDS=(";
  for (const std::string& word : words) script += "'" + word + "' ";
  script += "); COMP_CWORD=" + std::to_string(words.size() - 1) +
            "; _lgr; printf '%s\\n' \"${COMPREPLY[@]}\"";
  const ProcessResult result = RunProcess({"/bin/bash", "--norc", "-c", script});
  const std::vector<std::string> lines = Lines(result.out);
  std::set<std::string> offered(lines.begin(), lines.end());
  offered.erase("");
  return offered;
}

TEST_F(LgrManualTest, BashCompletesCommandsAndEveryOptionThatHelpLists) {
  EXPECT_EQ(Completions({"lgr", "c"}), (std::set<std::string>{"cat", "counter"}));
  EXPECT_EQ(Completions({"lgr", "cat", "--j"}), std::set<std::string>{"--json"});
  for (const std::string& command : Commands()) {
    const std::set<std::string> offered = Completions({"lgr", command, "-"});
    for (const std::string& option : OptionsOf(command)) {
      EXPECT_EQ(offered.count(option), 1u) << command << " " << option;
    }
  }
}

TEST_F(LgrManualTest, BashCompletesTheSessionNamesOfADirectory) {
  std::filesystem::create_directories(sandbox_.logDirectory());
  for (const char* file : {"Net0.lgr", "Net12.lgr", "Net-3.lgr", "Disk2.lgr", "notes.txt"}) {
    testing_support::WriteWholeFile(sandbox_.logDirectory() + "/" + file, "");
  }
  EXPECT_EQ(Completions({"lgr", "cat", sandbox_.hostDirectory(), ""}),
            (std::set<std::string>{"Net", "Disk"}));
  EXPECT_EQ(Completions({"lgr", "follow", "--session", "-1", sandbox_.hostDirectory(), "N"}),
            std::set<std::string>{"Net"});
}

}  // namespace
}  // namespace tools_test
