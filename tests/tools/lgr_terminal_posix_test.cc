// lgr writing to a terminal: a pseudo-terminal stands in for the operator's.
// The ls case is here too because the file names it needs (control bytes)
// cannot be made on Windows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "format/encoding.h"
#include "tests/tools/support/tool_runner.h"

namespace tools_test {
namespace {

using testing_support::WriteWholeFile;

// What the command writes to its standard output, a terminal in raw mode (no
// line-end translation), until it ends; a child that hangs is killed after
// ten seconds.
std::string OutputOnTerminal(const std::vector<std::string>& command) {
  int terminal = -1, child = -1;
  // The text returned here matches no expected output, so the caller's comparison fails and shows
  // the reason.
  if (openpty(&terminal, &child, nullptr, nullptr, nullptr) != 0) return "openpty failed";
  termios mode{};
  tcgetattr(child, &mode);
  // Raw mode clears output processing, which would turn each \n into \r\n. It is set before the
  // fork, so even the first byte the command writes is covered.
  cfmakeraw(&mode);
  tcsetattr(child, TCSANOW, &mode);
  std::vector<char*> argv;
  // The pointers refer to the strings in command, which outlive the call. The array is finished
  // before the fork, leaving the child only dup2, execv and _exit to call.
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(child, STDOUT_FILENO);
    execv(argv[0], argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and stdio buffers copied from the
    // test program, which exit would run and flush a second time.
    _exit(127);
  }
  // While the parent kept this end open, the read below would never report the end of output, and
  // each call would last the full ten seconds.
  close(child);
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  char buffer[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{terminal, POLLIN, 0};
    // Waits at most 100 ms at a time, so the deadline is checked even when the command writes
    // nothing.
    if (poll(&ready, 1, 100) <= 0) continue;
    const ssize_t count = read(terminal, buffer, sizeof buffer);
    if (count <= 0) break;  // EIO: the child's end is closed
    output.append(buffer, static_cast<std::size_t>(count));
  }
  // Must come before waitpid, which would block on a hung child. If the child has already ended,
  // its pid stays reserved until waitpid collects it, so the signal cannot hit another process.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(terminal);
  return output;
}

class LgrTerminalTest : public testing::Test {
 protected:
  ToolSandbox sandbox_;
};

TEST_F(LgrTerminalTest, ControlBytesAreEscapedOnATerminalUnlessRawIsAsked) {
  // Mixes ESC, a backslash, a carriage return, a valid two-byte UTF-8 character and a lone 0xE9.
  // By default the valid character and the line feed pass unchanged, while the backslash is
  // doubled so that a literal \x1b in a record cannot be mistaken for an escaped byte.
  const std::string plain = "\x1b[31mred\x1b[0m C:\\Host\rcaf\xc3\xa9 \xe9\n";
  const std::string path = sandbox_.scratch().Join("Colour0.lgr");
  WriteWholeFile(path, format::EncodeToString(plain));
  const struct {
    std::vector<std::string> arguments;
    std::string shown;
  } cases[] = {
      {{"cat", "--any-file", path}, "\\x1b[31mred\\x1b[0m C:\\\\Host\\x0dcaf\xc3\xa9 \\xe9\n"},
      {{"cat", "--any-file", "--raw", path}, plain},
      {{"cat", "--any-file", "--json", path},
       R"({"file":")" + path +
           R"(","session":"Colour","number":0,"line":"\u001b[31mred\u001b[0m C:\\Host\rcaf\u00e9 \ufffd",)"
           R"("bytes":"G1szMW1yZWQbWzBtIEM6XEhvc3QNY2Fmw6kg6Q=="})"
           "\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OutputOnTerminal(sandbox_.LgrCommand(c.arguments)), c.shown)
        << testing::PrintToString(c.arguments);
  }
}

TEST_F(LgrTerminalTest, LsShowsNamesAndHeadersEscapedSoTheyCannotForgeRows) {
  const std::string directory = sandbox_.logDirectory();
  std::filesystem::create_directories(directory);
  const std::string header = "7 Mar 2026 - 09:05\n";
  WriteWholeFile(directory + "/Two\nrows0.lgr", format::EncodeToString(header));
  // The literal is split because a hex escape takes every hex digit that follows: "\x070" would be
  // the single byte 0x70, the letter p.
  WriteWholeFile(directory +
                     "/\x1b]0;title\x07"
                     "0.lgr",
                 format::EncodeToString(header));
  // Here the control sequence is in the file's content, so it tests the header column rather than
  // the name.
  WriteWholeFile(directory + "/Wipe0.lgr", format::EncodeToString("\x1b[2J" + header));
  // Unlike cat, whose output through a pipe is the exact bytes, ls must escape in both cases.
  for (const bool onTerminal : {false, true}) {
    const std::vector<std::string> command = sandbox_.LgrCommand({"ls", directory});
    const std::string shown = onTerminal ? OutputOnTerminal(command) : RunProcess(command).out;
    EXPECT_EQ(shown.find_first_of("\x1b\x07"), std::string::npos) << shown;
    const std::vector<std::string> rows = Lines(shown);
    // One line ahead of the three sessions. The line feed in "Two\nrows", printed as it is, would
    // make a fifth.
    ASSERT_EQ(rows.size(), 4u) << shown;
    // By name: ESC sorts before letters.
    EXPECT_EQ(rows[1].rfind("\\x1b]0;title\\x07 ", 0), 0u) << rows[1];
    EXPECT_EQ(rows[2].rfind("Two\\x0arows ", 0), 0u) << rows[2];
    EXPECT_EQ(rows[3].rfind("Wipe ", 0), 0u) << rows[3];
    EXPECT_NE(rows[3].find("\\x1b[2J7 Mar 2026 - 09:05"), std::string::npos) << rows[3];
  }
}

}  // namespace
}  // namespace tools_test
