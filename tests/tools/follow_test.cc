// lgr follow: what is there, then what is appended, across the sessions the
// host opens and the rewrites of one file, until Ctrl-C. Where the tests
// cannot send Ctrl-C (Wine without a console), the follower is killed and
// only its output is checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "format/encoding.h"
#include "tests/tools/support/tool_runner.h"

namespace tools_test {
namespace {

using testing_support::WriteWholeFile;

// Adds bytes that are already encoded. The stream is a temporary, so it is closed, and its bytes
// are handed to the file, before Append returns.
void Append(const std::string& path, const std::string& stored) {
  std::ofstream(path, std::ios::binary | std::ios::app) << stored;
}

// Ctrl-C where the tests can send it, which ends follow with status 0.
ProcessResult StopFollowing(ChildProcess& follow) {
  ProcessResult result = follow.Stop();
  if (CanInterrupt()) {
    EXPECT_EQ(result.exitCode, 0) << result.err;
  }
  return result;
}

// Numbers start at 1 and each line is closed: ("old ", 2) gives "old 1\nold 2\n". Waiting for the
// line numbered count therefore waits for the whole text.
std::string NumberedLines(const std::string& prefix, int count) {
  std::string lines;
  for (int i = 1; i <= count; ++i) lines += prefix + std::to_string(i) + "\n";
  return lines;
}

// Counts without overlap, as the search resumes behind each hit. part must not be empty: at would
// then never advance and the loop would not end.
std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) {
    ++count;
  }
  return count;
}

// A JSON stream of follow, one string per object: "N: line" for a record
// of session number N (its header as "N: header"), "session N" and
// "truncated N" for the events. Each object's file must be that of its number.
std::vector<std::string> Transcript(const ToolSandbox& sandbox, const std::string& name,
                                    const std::string& out) {
  std::vector<std::string> transcript;
  for (const std::string& text : Lines(out)) {
    const nlohmann::json object = nlohmann::json::parse(text);
    // object is const, so operator[] cannot add a missing key; number, session and file have to be
    // present in each object.
    const int number = object["number"];
    EXPECT_EQ(object["session"], name) << text;
    EXPECT_EQ(object["file"], sandbox.SessionPath(name, number)) << text;
    if (object.contains("event")) {
      transcript.push_back(object["event"].get<std::string>() + " " + std::to_string(number));
    } else {
      const std::string line = object["line"];
      // The header's own text is folded into one word, so the expected lists need not foretell it.
      transcript.push_back(std::to_string(number) + ": " + (IsHeaderLine(line) ? "header" : line));
    }
  }
  return transcript;
}

// Builds what Transcript gives for one whole session: number 1 with "a\nb\n" adds "1: header", "1:
// a" and "1: b".
void AddRecords(std::vector<std::string>& transcript, int number, const std::string& lines) {
  transcript.push_back(std::to_string(number) + ": header");
  for (const std::string& line : Lines(lines))
    transcript.push_back(std::to_string(number) + ": " + line);
}

TEST(FollowTest, PrintsAppendedRecordsAndStartsAgainWhenTheFileIsEmptied) {
  ToolSandbox sandbox;
  const std::string path = sandbox.scratch().Join("Tail0.lgr");
  WriteWholeFile(path, format::EncodeToString("already there\n"));
  ChildProcess follow(sandbox.LgrCommand({"follow", "--any-file", path}));
  // Each wait holds the next write back until the follower has shown the last one; otherwise one
  // read could take both and the split below would go untested.
  ASSERT_TRUE(follow.WaitForOutput("already there\n")) << follow.output();

  // One plain byte is stored as 0x0D 0x0A; the file ends between the two for
  // one read, so the decoder must hold the 0x0D until the next.
  const char expanded = static_cast<char>(format::kExpandedPlainByte);
  std::string stored = format::EncodeToString(std::string("appended ") + expanded);
  // Drops the 0x0A, so the file now ends in a lone 0x0D.
  stored.pop_back();
  Append(path, stored);
  ASSERT_TRUE(follow.WaitForOutput("appended ")) << follow.output();
  Append(path, "\x0A" + format::EncodeToString(" and the rest\n"));
  ASSERT_TRUE(follow.WaitForOutput(" and the rest\n")) << follow.output();

  // A new session of the same number empties the file and writes anew.
  WriteWholeFile(path, format::EncodeToString("new session\n"));
  ASSERT_TRUE(follow.WaitForOutput("new session\n")) << follow.output();

  const ProcessResult result = StopFollowing(follow);
  // The expanded byte has to come out once, between the two halves of the line.
  EXPECT_EQ(result.out,
            std::string("already there\nappended ") + expanded + " and the rest\nnew session\n");
  EXPECT_EQ(Occurrences(result.err, "a new session rewrote the file"), 1u) << result.err;
}

// The new session begins as the old one did and has grown past it before
// the follower looks again: only its content tells it from an append.
TEST(FollowTest, ARewriteThatBeginsLikeTheOldSessionIsReadFromItsStart) {
  ToolSandbox sandbox;
  const std::string path = sandbox.scratch().Join("Same0.lgr");
  const std::string start = "22 Dec 2026 - 06:40\nstarting up, the same first record each time\n";
  const std::string before = start + NumberedLines("old ", 20);
  WriteWholeFile(path, format::EncodeToString(before));
  ChildProcess follow(sandbox.LgrCommand({"follow", "--any-file", path}));
  ASSERT_TRUE(follow.WaitForOutput("old 20\n")) << follow.output();

  // Two hundred lines against twenty: once written, the file is longer than what was read before,
  // so its size gives no hint of the rewrite.
  const std::string after = start + NumberedLines("new ", 200);
  WriteWholeFile(path, format::EncodeToString(after));
  ASSERT_TRUE(follow.WaitForOutput("new 200\n")) << follow.output();
  const ProcessResult result = StopFollowing(follow);
  // start is expected twice, because the rewrite is printed from its first byte and not from where
  // the old reading stopped.
  EXPECT_EQ(result.out, before + after);
  EXPECT_EQ(Occurrences(result.err, "a new session rewrote the file"), 1u) << result.err;
}

// copytruncate: the file is emptied from outside while the host keeps its
// position, so what it writes next lies after a hole of zero bytes.
TEST(FollowTest, ATruncationFromOutsideIsToldOnceAndTheHostsNextRecordFollows) {
  // The two rounds differ in what the follower can see: in the first it has reported the empty
  // file before the host writes, in the second it may find the hole and the new record in one
  // look.
  for (const bool noticeFirst : {true, false}) {
    SCOPED_TRACE(noticeFirst ? "told before the host writes again" : "host writes at once");
    ToolSandbox sandbox;
    const std::string path = sandbox.scratch().Join("Cut0.lgr");
    WriteWholeFile(path, format::EncodeToString("before 1\nbefore 2\n"));
    ChildProcess follow(sandbox.LgrCommand({"follow", "--any-file", path}));
    ASSERT_TRUE(follow.WaitForOutput("before 2\n")) << follow.output();

    // Has to be read before the file is emptied. It is the encoded size, which can differ from the
    // length of the text.
    const auto hostPosition = std::filesystem::file_size(path);
    std::filesystem::resize_file(path, 0);
    if (noticeFirst) {
      ASSERT_TRUE(follow.WaitForErrorOutput("truncated"));
    }
    {
      // in | out opens the file without emptying it and lets seekp choose the place; app would put
      // the record at the start of the emptied file, with no hole.
      std::fstream host(path, std::ios::binary | std::ios::in | std::ios::out);
      host.seekp(static_cast<std::streamoff>(hostPosition));
      // The stream ends with this block, which flushes the record before the wait below.
      host << format::EncodeToString("after\n");
    }
    ASSERT_TRUE(follow.WaitForOutput("after\n")) << follow.output();
    const ProcessResult result = StopFollowing(follow);
    EXPECT_EQ(result.out, "before 1\nbefore 2\nafter\n");
    EXPECT_EQ(Occurrences(result.err, "truncated from outside"), 1u) << result.err;
    EXPECT_EQ(result.err.find("new session"), std::string::npos) << result.err;
  }
}

TEST(FollowTest, StartsWithTheLastLinesAskedFor) {
  // The unfinished last line counts as a line: of one, two, three, open, -n 2 leaves
  // "three\nopen". Nine is more than the four there are, so all are printed.
  const struct {
    const char* lines;
    std::string printedFirst;
  } cases[] = {{"2", "three\nopen"}, {"9", "one\ntwo\nthree\nopen"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    ToolSandbox sandbox;
    const std::string path = sandbox.scratch().Join("Last0.lgr");
    WriteWholeFile(path, format::EncodeToString("one\ntwo\nthree\nopen"));
    ChildProcess follow(sandbox.LgrCommand({"follow", "--any-file", "-n", c.lines, path}));
    ASSERT_TRUE(follow.WaitForOutput("open")) << follow.output();
    // Completes the open line; only the new part may be printed, so the output reads "open end"
    // and does not repeat "open".
    Append(path, format::EncodeToString(" end\n"));
    ASSERT_TRUE(follow.WaitForOutput(" end\n")) << follow.output();
    EXPECT_EQ(StopFollowing(follow).out, c.printedFirst + " end\n");
  }
}

TEST(FollowTest, WithNoLinesPrintsOnlyWhatComesNext) {
  ToolSandbox sandbox;
  const std::string path = sandbox.scratch().Join("Next0.lgr");
  WriteWholeFile(path, format::EncodeToString("old\nopen"));
  ChildProcess follow(sandbox.LgrCommand({"follow", "--any-file", "-n", "0", path}));
  // Nothing shows when the follower is ready: append until something does.
  for (int tries = 0; tries < 100 && follow.output().empty(); ++tries) {
    Append(path, format::EncodeToString("+"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const std::string out = StopFollowing(follow).out;
  ASSERT_FALSE(out.empty());
  // How many plus signs come out depends on when the follower began, so the check is that nothing
  // else does: no part of "old" or "open".
  EXPECT_EQ(out.find_first_not_of('+'), std::string::npos) << out;
}

TEST(FollowTest, RetryWaitsForAFileThatIsNotThereYet) {
  ToolSandbox sandbox;
  const std::string path = sandbox.scratch().Join("Late0.lgr");
  EXPECT_EQ(sandbox.Lgr({"follow", path}).exitCode, 3);
  ChildProcess follow(sandbox.LgrCommand({"follow", "--any-file", "--retry", path}));
  // The file may be written only after this notice, or the follower might find it at its start and
  // never have to wait.
  ASSERT_TRUE(follow.WaitForErrorOutput("waiting")) << follow.output();
  WriteWholeFile(path, format::EncodeToString("late\n"));
  ASSERT_TRUE(follow.WaitForOutput("late\n")) << follow.output();
  const ProcessResult result = StopFollowing(follow);
  EXPECT_EQ(result.out, "late\n");
}

TEST(FollowTest, SurvivesTheHostStartingANewSessionOfTheSameNumber) {
  ToolSandbox sandbox;
  ASSERT_EQ(sandbox.Demo("Live", "first session\n").exitCode, 0);
  ChildProcess follow(sandbox.LgrCommand({"follow", sandbox.hostDirectory(), "Live"}));
  ASSERT_TRUE(follow.WaitForOutput("first session\n")) << follow.output();

  // With the counter at 0 again, the next session takes number 0 and so the file being followed.
  const ProcessResult setBack =
      sandbox.Lgr({"counter", "Live", "--root", sandbox.registryRoot(), "--set", "0"});
  ASSERT_EQ(setBack.exitCode, 0) << setBack.err;
  // The text is longer than the first, so the file does not end up smaller than what was read.
  ASSERT_EQ(sandbox.Demo("Live", "second session, longer than the first\n").exitCode, 0);
  ASSERT_TRUE(follow.WaitForOutput("second session, longer than the first\n")) << follow.output();

  const ProcessResult result = StopFollowing(follow);
  const std::vector<std::string> lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 4u) << result.out;
  EXPECT_TRUE(IsHeaderLine(lines[0]) && IsHeaderLine(lines[2])) << result.out;
  EXPECT_EQ(lines[1], "first session");
  EXPECT_EQ(lines[3], "second session, longer than the first");
}

TEST(FollowTest, JsonEndsWithTheOpenLineWhenStopped) {
  if (!CanInterrupt()) GTEST_SKIP() << "no console to send Ctrl-C through";
  ToolSandbox sandbox;
  const std::string path = sandbox.scratch().Join("Open4.lgr");
  WriteWholeFile(path, format::EncodeToString("whole line\nopen line"));
  ChildProcess follow(sandbox.LgrCommand({"cat", "--any-file", "-f", "--json", path}));
  // Waits for the finished line alone; the object for the open one is expected once follow is
  // stopped.
  ASSERT_TRUE(follow.WaitForOutput("whole line")) << follow.output();

  const ProcessResult result = follow.InterruptAndWait();
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::vector<std::string> objects = Lines(result.out);
  ASSERT_EQ(objects.size(), 2u) << result.out;
  EXPECT_EQ(nlohmann::json::parse(objects[0])["line"], "whole line");
  const nlohmann::json last = nlohmann::json::parse(objects[1]);
  EXPECT_EQ(last["line"], "open line");
  // Session name and number are taken from the file name: Open4.lgr is session "Open", number 4.
  EXPECT_EQ(last["session"], "Open");
  EXPECT_EQ(last["number"], 4);
}

TEST(FollowAcrossSessionsTest, JsonHasEveryRecordOfThreeSessionsWithTheSwitchesBetween) {
  ToolSandbox sandbox;
  const auto records = [](int session) {
    return NumberedLines("session " + std::to_string(session) + " line ", 3);
  };
  ASSERT_EQ(sandbox.Demo("Trio", records(0)).exitCode, 0);
  ChildProcess follow(sandbox.LgrCommand({"follow", "--json", sandbox.hostDirectory(), "Trio"}));
  // Session 0 has to be shown before the others exist, or the follower might begin with a later
  // one.
  ASSERT_TRUE(follow.WaitForOutput("session 0 line 3")) << follow.output();
  // In a row: the follower may first look when both are there.
  ASSERT_EQ(sandbox.Demo("Trio", records(1)).exitCode, 0);
  ASSERT_EQ(sandbox.Demo("Trio", records(2)).exitCode, 0);
  ASSERT_TRUE(follow.WaitForOutput("session 2 line 3")) << follow.output();

  const ProcessResult result = StopFollowing(follow);
  std::vector<std::string> expected;
  for (int session = 0; session < 3; ++session) {
    // No event leads session 0, which was there when follow began; sessions 1 and 2 each come
    // after an event that names them.
    if (session > 0) expected.push_back("session " + std::to_string(session));
    AddRecords(expected, session, records(session));
  }
  EXPECT_EQ(Transcript(sandbox, "Trio", result.out), expected) << result.err;
}

TEST(FollowAcrossSessionsTest, MovesToTheSessionWrittenLastWhenTheCounterIsSetBack) {
  ToolSandbox sandbox;
  ASSERT_EQ(sandbox.Demo("Back", "zero\n").exitCode, 0);
  ASSERT_EQ(sandbox.Demo("Back", "one\n").exitCode, 0);
  // Starts on session 1, the newest, so "zero" is not part of the expected output.
  ChildProcess follow(sandbox.LgrCommand({"follow", sandbox.hostDirectory(), "Back"}));
  ASSERT_TRUE(follow.WaitForOutput("one\n")) << follow.output();
  ASSERT_EQ(
      sandbox.Lgr({"counter", "Back", "--root", sandbox.registryRoot(), "--set", "0"}).exitCode, 0);
  // Writes number 0 anew. It is lower than the 1 being followed, so a follower that looked for
  // higher numbers only would stay where it is.
  ASSERT_EQ(sandbox.Demo("Back", "zero again\n").exitCode, 0);
  ASSERT_TRUE(follow.WaitForOutput("zero again\n")) << follow.output();

  const ProcessResult result = StopFollowing(follow);
  const std::vector<std::string> lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 4u) << result.out;
  EXPECT_EQ(lines[1], "one");
  EXPECT_EQ(lines[3], "zero again");
  EXPECT_NE(result.err.find(sandbox.SessionPath("Back", 0) + ": new session"), std::string::npos)
      << result.err;
}

// A host whose counter cannot be kept: every session is number 0 and
// begins with the same record.
TEST(FollowAcrossSessionsTest, EveryRecordOfARewriteOfTheSameNumberIsShown) {
  ToolSandbox sandbox;
  // 100 records, then 300, with the same first one: neither a smaller size nor the first record
  // gives the rewrite away.
  const std::string first = "starting up\n" + NumberedLines("first ", 99);
  const std::string second = "starting up\n" + NumberedLines("second ", 299);
  ASSERT_EQ(sandbox.Demo("Zero", first).exitCode, 0);
  ChildProcess follow(sandbox.LgrCommand({"follow", "--json", sandbox.hostDirectory(), "Zero"}));
  ASSERT_TRUE(follow.WaitForOutput("first 99")) << follow.output();
  ASSERT_EQ(
      sandbox.Lgr({"counter", "Zero", "--root", sandbox.registryRoot(), "--set", "0"}).exitCode, 0);
  ASSERT_EQ(sandbox.Demo("Zero", second).exitCode, 0);
  ASSERT_TRUE(follow.WaitForOutput("second 299")) << follow.output();

  const ProcessResult result = StopFollowing(follow);
  std::vector<std::string> expected;
  AddRecords(expected, 0, first);
  // The rewrite counts as a session of its own, so the event comes although the number stays 0.
  expected.push_back("session 0");
  AddRecords(expected, 0, second);
  EXPECT_EQ(Transcript(sandbox, "Zero", result.out), expected) << result.err;
}

// As cat -f, which is follow by another name.
TEST(FollowAcrossSessionsTest, RetryWaitsForTheFirstSessionOfAName) {
  ToolSandbox sandbox;
  ChildProcess follow(
      sandbox.LgrCommand({"cat", "-f", "--retry", "--json", sandbox.hostDirectory(), "Late"}));
  ASSERT_TRUE(follow.WaitForErrorOutput("waiting")) << follow.output();
  ASSERT_EQ(sandbox.Demo("Late", "arrived\n").exitCode, 0);
  ASSERT_TRUE(follow.WaitForOutput("arrived")) << follow.output();

  const ProcessResult result = StopFollowing(follow);
  // Here the event leads even session 0, since the follower was running before that session
  // existed.
  std::vector<std::string> expected{"session 0"};
  AddRecords(expected, 0, "arrived\n");
  EXPECT_EQ(Transcript(sandbox, "Late", result.out), expected) << result.err;
}

}  // namespace
}  // namespace tools_test
