// Which files are NAME's, asked through every command: ls, cat, follow and
// ship give each file the same name and number, the one its host gave it.
// And what they do with files that are no sessions, or no regular files.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "format/encoding.h"
#include "tests/tools/support/tool_runner.h"
#include "tests/tools/support/unix_program.h"

namespace tools_test {
namespace {

namespace fs = std::filesystem;
using testing_support::WriteWholeFile;

// The exit status of cat and follow when the file they are to read is not a session.
constexpr int kNotSessionFile = 7;
// Fixed, so that whole outputs can be compared. It holds its line feed; the JSON "line" fields
// compared below do not.
constexpr char kHeader[] = "7 Mar 2026 - 09:05\n";

// Decodes the base64 in the JSON "bytes" field. Each digit adds six bits, and a byte is taken as
// soon as eight are held. "6f8=" gives E9 after two digits (12 bits, 4 left) and FF after the
// third (10 bits, 2 left); the padding ends the loop and the leftover bits are dropped.
std::string Decoded64(const std::string& text) {
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  std::uint32_t group = 0;
  int bits = 0;
  for (const char c : text) {
    if (c == '=') break;
    // The group is never cleared: bits already used move up and out of the 32-bit value, and the
    // mask below keeps them out of the next byte.
    group = group << 6 | static_cast<std::uint32_t>(digits.find(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((group >> bits) & 0xFF);
    }
  }
  return bytes;
}

// One object for each line that is not empty. A line that is not JSON makes parse throw, which
// fails the test.
std::vector<nlohmann::json> JsonLines(const std::string& text) {
  std::vector<nlohmann::json> objects;
  for (const std::string& line : Lines(text)) {
    if (!line.empty()) objects.push_back(nlohmann::json::parse(line));
  }
  return objects;
}

class SessionNamesTest : public testing::Test {
 protected:
  // A session file as its host leaves it: the header, then records that
  // name their owner; opened `order` steps after the first.
  std::string Plant(const std::string& file, const std::string& plain, int order) {
    // No host has run in this sandbox, so the directory may not exist yet.
    fs::create_directories(sandbox().logDirectory());
    const std::string path = sandbox().logDirectory() + "/" + file;
    WriteWholeFile(path, format::EncodeToString(plain));
    // The time is set by hand because files written moments apart would hardly differ. Whole
    // seconds from one common start give a clear order, and a start an hour back keeps the files
    // out of the future.
    fs::last_write_time(path, start_ + std::chrono::seconds(order));
    return path;
  }

  // lgr with the sandbox's registry root, where the counters are.
  ProcessResult Lgr(const std::string& command, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {command, "--root", sandbox().registryRoot()});
    return sandbox().Lgr(arguments);
  }

  // The state file lies in the sandbox's scratch directory, so a second call in the same test goes
  // on where the first one stopped, and a new sandbox starts afresh.
  ProcessResult ShipOnce(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> arguments{"--json", "--once", "--state",
                                       sandbox().scratch().Join("state.json")};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.push_back(sandbox().hostDirectory());
    return Lgr("ship", arguments);
  }

  ToolSandbox& sandbox() { return *box_; }

  // Held by pointer so that a test can replace the sandbox between its cases. sandbox() must not
  // be called between the reset and the new one.
  std::unique_ptr<ToolSandbox> box_ = std::make_unique<ToolSandbox>();
  const fs::file_time_type start_ = fs::file_time_type::clock::now() - std::chrono::hours(1);
};

// What the test knows about a file: the name on disk and the session name and number that the
// tools must find for it.
struct PlantedFile {
  std::string file;
  std::string owner;
  std::int32_t number;
};

struct DirectoryCase {
  const char* what;
  std::vector<PlantedFile> files;  // in the order the hosts opened them
  // The number each name's next session would take, one above its newest: 21 when Full20.lgr is
  // Full's. A name left out has no counter in the store.
  std::map<std::string, std::int32_t> counters;
  bool undecided;  // whether a warning gives both readings
};

// The record says whose it is, "eco20 0" for eco200.lgr, so output from the wrong file shows up as
// wrong text and not just as a wrong label.
std::string RecordOf(const PlantedFile& file) {
  return file.owner + " " + std::to_string(file.number);
}

TEST_F(SessionNamesTest, EveryCommandGivesEachFileTheNameAndNumberItsHostGaveIt) {
  // Full20.lgr can be Full number 20 or Full2 number 0. A counter of 1 for Full rules out 20, and
  // a counter of 21 allows it. With no counters the lower number is chosen and ls must warn, the
  // one case here marked undecided.
  const DirectoryCase cases[] = {
      {"eco twice, then eco20",
       {{"eco0.lgr", "eco", 0}, {"eco1.lgr", "eco", 1}, {"eco200.lgr", "eco20", 0}},
       {},
       false},
      {"Full, then Full2, both in the store",
       {{"Full0.lgr", "Full", 0}, {"Full20.lgr", "Full2", 0}},
       {{"Full", 1}, {"Full2", 1}},
       false},
      {"Full at 20 with its counter in the store",
       {{"Full0.lgr", "Full", 0}, {"Full20.lgr", "Full", 20}},
       {{"Full", 21}},
       false},
      {"Full and Full20.lgr, nothing to tell",
       {{"Full0.lgr", "Full", 0}, {"Full20.lgr", "Full2", 0}},
       {},
       true},
      {"a gap from rotation",
       {{"Net0.lgr", "Net", 0},
        {"Net5.lgr", "Net", 5},
        {"Net6.lgr", "Net", 6},
        {"Net7.lgr", "Net", 7},
        {"Net8.lgr", "Net", 8},
        {"Net9.lgr", "Net", 9},
        {"Net10.lgr", "Net", 10},
        {"Net11.lgr", "Net", 11},
        {"Net12.lgr", "Net", 12},
        {"Net13.lgr", "Net", 13},
        {"Net14.lgr", "Net", 14}},
       {},
       false},
      {"three names of one directory",
       {{"h40.lgr", "h4", 0},
        {"h41.lgr", "h4", 1},
        {"h450.lgr", "h45", 0},
        {"h451.lgr", "h45", 1},
        {"h10.lgr", "h1", 0}},
       {},
       false},
  };
  for (const DirectoryCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Assigning alone would build the new sandbox before the old one is destroyed.
    box_.reset();  // one scratch store at a time
    box_ = std::make_unique<ToolSandbox>();
    for (const auto& [name, counter] : c.counters) {
      ASSERT_EQ(sandbox()
                    .Lgr({"counter", name, "--root", sandbox().registryRoot(), "--set",
                          std::to_string(counter)})
                    .exitCode,
                0);
    }
    std::map<std::string, PlantedFile> byFile;
    std::map<std::string, PlantedFile> newest;
    for (std::size_t i = 0; i < c.files.size(); ++i) {
      const PlantedFile& file = c.files[i];
      Plant(file.file, kHeader + RecordOf(file) + "\n", static_cast<int>(i));
      byFile[file.file] = file;
      // The files are in the order of opening, so the last assignment for an owner leaves its
      // newest session.
      newest[file.owner] = file;
    }
    const std::string host = sandbox().hostDirectory();

    const ProcessResult ls = Lgr("ls", {"--json", host});
    EXPECT_EQ(ls.exitCode, 0) << ls.err;
    // Compared both ways: a missing warning fails, and so does one where the evidence was enough.
    EXPECT_EQ(ls.err.find("could also be") != std::string::npos, c.undecided) << ls.err;
    std::size_t listed = 0;
    for (const nlohmann::json& row : JsonLines(ls.out)) {
      const std::string file = fs::path(row["file"].get<std::string>()).filename().string();
      // Stops before byFile[file], which would quietly add an empty entry for a file that was
      // never planted.
      ASSERT_EQ(byFile.count(file), 1u) << file;
      EXPECT_EQ(row["session"], byFile[file].owner) << file;
      EXPECT_EQ(row["number"], byFile[file].number) << file;
      ++listed;
    }
    // The loop checks only the rows that came; the count notices a file that got none.
    EXPECT_EQ(listed, c.files.size()) << ls.out;

    for (const PlantedFile& file : c.files) {
      const ProcessResult cat =
          Lgr("cat", {host, file.owner, "--session", std::to_string(file.number)});
      EXPECT_EQ(cat.exitCode, 0) << file.file << ": " << cat.err;
      EXPECT_EQ(cat.out, kHeader + RecordOf(file) + "\n") << file.file;
      // Named by its path, the file gets the same name and number.
      const ProcessResult named =
          Lgr("cat", {"--json", sandbox().logDirectory() + "/" + file.file});
      // The two checks below index the first object, so an empty output has to end the test here.
      ASSERT_FALSE(JsonLines(named.out).empty()) << named.err;
      EXPECT_EQ(JsonLines(named.out)[0]["session"], file.owner) << file.file;
      EXPECT_EQ(JsonLines(named.out)[0]["number"], file.number) << file.file;
    }
    // Without --session, cat must choose the owner's newest file, h41.lgr for h4, and must not
    // stray into h45's files, whose names begin the same way.
    for (const auto& [owner, file] : newest) {
      const ProcessResult cat = Lgr("cat", {host, owner});
      EXPECT_EQ(cat.out, kHeader + RecordOf(file) + "\n") << owner;
    }

    const ProcessResult ship = ShipOnce();
    EXPECT_EQ(ship.exitCode, 0) << ship.err;
    std::set<std::string> shipped;
    for (const nlohmann::json& record : JsonLines(ship.out)) {
      // The header is the same text in every file and names no owner, so it cannot be compared
      // with RecordOf.
      if (record["line"] == "7 Mar 2026 - 09:05") continue;
      const std::string file = fs::path(record["file"].get<std::string>()).filename().string();
      EXPECT_EQ(record["line"], RecordOf(byFile[file])) << file;
      EXPECT_EQ(record["session"], byFile[file].owner) << file;
      EXPECT_EQ(record["number"], byFile[file].number) << file;
      shipped.insert(file);
    }
    // A set, since each file should be seen whatever the number of its lines; a file that shipped
    // no record of its own makes it too small.
    EXPECT_EQ(shipped.size(), c.files.size()) << ship.out;

    // follow starts with the newest session of the name it is given.
    const PlantedFile& last = newest.rbegin()->second;
    // The name is the last in sorting order, not in time: h45 in the case of three names, though
    // h10.lgr was planted later. follow does not end by itself, so the test waits for the record
    // and then stops it.
    ChildProcess follow(sandbox().LgrCommand(
        {"follow", "--json", "--root", sandbox().registryRoot(), host, last.owner}));
    EXPECT_TRUE(follow.WaitForOutput("\"line\":\"" + RecordOf(last) + "\"")) << follow.output();
    follow.Stop();
  }
}

// h0 ... h199 in one directory, each with two sessions: the older ends in a
// record without its line feed (finished: the newer session exists), the
// newer in one that its host is still writing.
TEST_F(SessionNamesTest, AFleetSharingADirectoryShipsEachRecordUnderItsOwnNameWhole) {
  constexpr int kNames = 200;
  // The last digit before .lgr is the session's number, so no two names share a file, yet many
  // files have several readings: h110.lgr is h11 number 0, h1 number 10 or h number 110.
  for (int i = 0; i < kNames; ++i) {
    const std::string name = "h" + std::to_string(i);
    Plant(name + "0.lgr", std::string(kHeader) + name + " 0 a\n" + name + " 0 last", 0);
    Plant(name + "1.lgr", std::string(kHeader) + name + " 1 a\n" + name + " 1 cut", 1);
  }
  // Counts over both runs of ship, so that a record sent again by the second run shows as 2 and a
  // lost one as 0.
  std::map<std::string, int> received;  // "session number line"
  const auto ship = [&] {
    const ProcessResult result = ShipOnce({"--batch", "64"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    for (const nlohmann::json& record : JsonLines(result.out)) {
      const std::string line = record["line"];
      if (line == "7 Mar 2026 - 09:05") continue;
      const std::string session = record["session"];
      // Every record carries its own owner and number.
      EXPECT_EQ(line.rfind(session + " " + std::to_string(record["number"].get<int>()) + " ", 0),
                0u)
          << record.dump();
      ++received[line];
    }
  };
  ship();
  for (int i = 0; i < kNames; ++i) {
    const std::string name = "h" + std::to_string(i);
    // The newest session's last record has no line feed yet, so the host may still add to it; sent
    // now, it would go out as "cut" and never as the whole line.
    EXPECT_EQ(received.count(name + " 1 cut"), 0u) << "an unfinished record went out";
    const std::string path = sandbox().logDirectory() + "/" + name + "1.lgr";
    // The text up to the cut stays the same, as if the host had gone on writing, so the place that
    // the first run kept still fits. Writing also sets the file's time to now, which leaves it the
    // newer of the two.
    WriteWholeFile(path, format::EncodeToString(std::string(kHeader) + name + " 1 a\n" + name +
                                                " 1 cut in two\n"));
  }
  // With the same state file, this run should send just the records completed since the first.
  ship();
  for (int i = 0; i < kNames; ++i) {
    const std::string name = "h" + std::to_string(i);
    for (const std::string& line :
         {name + " 0 a", name + " 0 last", name + " 1 a", name + " 1 cut in two"}) {
      EXPECT_EQ(received[line], 1) << line;
    }
  }
  // Four records for each of 200 names make 800 different lines. One more would be a record that
  // was cut or mixed up on its way.
  EXPECT_EQ(received.size(), 4u * kNames);
}

TEST_F(SessionNamesTest, CatDashNGivesTheLastRecordsAsTailDoes) {
  // Five records counting the header, the last without a line feed. It still counts as one: -n 1
  // gives it alone, and -n 2 gives "three" before it.
  const std::string plain = std::string(kHeader) + "one\ntwo\nthree\nno line end";
  const std::string path = Plant("Tail0.lgr", plain, 0);
  // 0 gives nothing, 5 is exactly the whole file, and 9 asks for more than there is and gets
  // everything.
  const struct {
    const char* lines;
    std::string out;
  } cases[] = {
      {"0", ""}, {"1", "no line end"}, {"2", "three\nno line end"}, {"5", plain}, {"9", plain},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sandbox().Lgr({"cat", "-n", c.lines, path}).out, c.out) << c.lines;
    EXPECT_EQ(sandbox().Lgr({"cat", "-n", c.lines, sandbox().hostDirectory(), "Tail"}).out, c.out)
        << c.lines;
    // Standard input carries the stored, encoded form, just as a file would.
    ProcessOptions input;
    input.input = format::EncodeToString(plain);
    EXPECT_EQ(sandbox().Lgr({"cat", "-n", c.lines, "-"}, input).out, c.out) << c.lines;
  }
  const ProcessResult json = sandbox().Lgr({"cat", "--json", "-n", "1", path});
  ASSERT_EQ(JsonLines(json.out).size(), 1u) << json.out;
  EXPECT_EQ(JsonLines(json.out)[0]["line"], "no line end");
}

TEST_F(SessionNamesTest, AFileThatIsNoSessionIsReportedWithItsOwnStatus) {
  const std::string session = Plant("Note0.lgr", std::string(kHeader) + "a record\n", 0);
  // What /etc/hostname would be: bytes that were never a session.
  const std::string text = sandbox().logDirectory() + "/Note1.lgr";
  WriteWholeFile(text, "myhost\n");
  // One second newer than Note0.lgr, so that "cat DIR Note" chooses this file and must report it
  // instead of falling back to the good session.
  fs::last_write_time(text, start_ + std::chrono::seconds(1));
  const std::string host = sandbox().hostDirectory();

  // Nothing may reach stdout, with --json or without: the file is refused before a byte of it is
  // printed as if it were a record.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"cat", text}, {"cat", "--json", text}, {"cat", host, "Note"}, {"follow", text}}) {
    const ProcessResult result = sandbox().Lgr(arguments);
    EXPECT_EQ(result.exitCode, kNotSessionFile) << testing::PrintToString(arguments);
    EXPECT_EQ(result.out, "") << testing::PrintToString(arguments);
    EXPECT_NE(result.err.find("Note1.lgr: not a session file"), std::string::npos) << result.err;
  }
  const ProcessResult anyway = sandbox().Lgr({"cat", "--any-file", text});
  EXPECT_EQ(anyway.exitCode, 0);
  // --any-file decodes the bytes all the same, so the expected text is what Decode makes of them,
  // not "myhost".
  EXPECT_EQ(anyway.out, format::Decode("myhost\n"));
  // An empty file is a session that has written nothing yet.
  WriteWholeFile(sandbox().logDirectory() + "/Empty0.lgr", "");
  EXPECT_EQ(sandbox().Lgr({"cat", host, "Empty"}).exitCode, 0);

  const ProcessResult ls = sandbox().Lgr({"ls", host, "Note"});
  // The first line is the heading, then come number 0 and number 1, so index 2 is Note1.lgr. The
  // JSON below has no heading and its indexes start with the files.
  EXPECT_NE(Lines(ls.out)[2].find("(not a session file)"), std::string::npos) << ls.out;
  const ProcessResult lsJson = sandbox().Lgr({"ls", "--json", host, "Note"});
  EXPECT_EQ(JsonLines(lsJson.out)[0]["sessionFile"], true);
  EXPECT_EQ(JsonLines(lsJson.out)[1]["sessionFile"], false);

  const ProcessResult ship = ShipOnce();
  // Unlike cat and follow, ship goes on with the other files and succeeds; the file is only named
  // on stderr.
  EXPECT_EQ(ship.exitCode, 0) << ship.err;
  EXPECT_NE(ship.err.find("Note1.lgr: not a session file"), std::string::npos) << ship.err;
  std::vector<std::string> lines;
  for (const nlohmann::json& record : JsonLines(ship.out)) lines.push_back(record["line"]);
  // Just Note0.lgr's two lines: neither Note1.lgr nor the empty session adds any.
  EXPECT_EQ(lines, (std::vector<std::string>{"7 Mar 2026 - 09:05", "a record"})) << session;
}

// Another user who may write the log directory plants a link to a file that
// only root may read, and a FIFO: no reader of the directory reads either.
TEST_F(SessionNamesTest, LinksAndFifosInALogDirectoryAreSkippedWithAMessage) {
  if (!CanStartUnixPrograms()) GTEST_SKIP() << "no Linux programs to start from here";
  Plant("Net0.lgr", std::string(kHeader) + "net zero\n", 0);
  // Outside the log directory, so its text can only be reached through the link.
  const std::string secret = sandbox().scratch().Join("secret.lgr");
  WriteWholeFile(secret, format::EncodeToString(std::string(kHeader) + "the secret\n"));
  const std::string done = sandbox().scratch().Join("planted");
  const std::string directory = UnixPathOf(sandbox().logDirectory());
  // The && chain touches the marker file last, so it exists only once both the link and the FIFO
  // do.
  StartUnixProgram({"/bin/sh", "-c",
                    "ln -s '" + UnixPathOf(secret) + "' '" + directory + "/Net7.lgr' && mkfifo '" +
                        directory + "/Net8.lgr' && touch '" + UnixPathOf(done) + "'"});
  // The program runs on its own after it is started, so its marker is awaited, 200 times 50 ms or
  // about ten seconds at most.
  for (int i = 0; i < 200 && !UnixFileExists(UnixPathOf(done)); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(UnixFileExists(UnixPathOf(done)));
  // Both go first, the Linux way, while the link's target still exists:
  // under Wine, removing the scratch directory would open the FIFO and wait
  // for a writer, and once secret.lgr is gone the link dangles, which
  // std::filesystem::remove_all neither removes nor steps past (it spins).
  struct RemovePlanted {
    std::string link, fifo, removed;
    // A destructor, so the cleanup also runs when an ASSERT below leaves the test early. As a
    // local object it goes before the fixture's sandbox and its scratch directory.
    ~RemovePlanted() {
      StartUnixProgram(
          {"/bin/sh", "-c", "rm -f '" + link + "' '" + fifo + "' && touch '" + removed + "'"});
      for (int i = 0; i < 200 && !UnixFileExists(removed); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      EXPECT_TRUE(UnixFileExists(removed)) << "the planted link and FIFO are still there";
    }
  } removePlanted{directory + "/Net7.lgr", directory + "/Net8.lgr",
                  UnixPathOf(sandbox().scratch().Join("removed"))};
  const std::string host = sandbox().hostDirectory();

  // Each command must keep the link's target out of its output and name both files with the
  // reason. A command that opened the FIFO would hang instead, since nobody writes to it.
  const auto expectSkipped = [](const ProcessResult& result, const std::string& what) {
    EXPECT_EQ(result.out.find("secret"), std::string::npos) << what << ": " << result.out;
    EXPECT_NE(result.err.find("Net7.lgr: a symbolic link, not a regular file; skipped"),
              std::string::npos)
        << what << ": " << result.err;
    EXPECT_NE(result.err.find("Net8.lgr: a FIFO, not a regular file; skipped"), std::string::npos)
        << what << ": " << result.err;
  };
  const ProcessResult cat = sandbox().Lgr({"cat", host, "Net"});
  // Net7.lgr and Net8.lgr have higher numbers and are newer, yet the newest session that counts is
  // Net0.lgr.
  EXPECT_EQ(cat.out, std::string(kHeader) + "net zero\n");
  expectSkipped(cat, "cat");
  const ProcessResult ls = sandbox().Lgr({"ls", host});
  // The heading and Net0.lgr: skipped files get no row.
  EXPECT_EQ(Lines(ls.out).size(), 2u) << ls.out;
  expectSkipped(ls, "ls");
  expectSkipped(ShipOnce(), "ship");
  ChildProcess follow(sandbox().LgrCommand({"follow", host, "Net"}));
  EXPECT_TRUE(follow.WaitForOutput("net zero"));
  // The messages come on another stream than the record, so both are awaited before follow is
  // stopped and its output checked.
  EXPECT_TRUE(follow.WaitForErrorOutput("Net8.lgr: a FIFO"));
  expectSkipped(follow.Stop(), "follow");

  // Named on the command line, the link is the user's choice.
  const ProcessResult named = sandbox().Lgr({"cat", sandbox().logDirectory() + "/Net7.lgr"});
  EXPECT_EQ(named.out, std::string(kHeader) + "the secret\n") << named.err;
}

// Every byte value a host can write comes back from the JSON exactly.
TEST_F(SessionNamesTest, JsonKeepsEveryByteOfEveryRecord) {
  // 255 byte values: the line feed is left out because it ends a record.
  std::string all;
  for (int value = 0; value < 256; ++value) {
    if (value != '\n') all += static_cast<char>(value);
  }
  // Five records: the header, all the bytes, valid UTF-8, two bytes that are not UTF-8, and a last
  // one without its line feed. The indexes 2 and 3 below are the third and the fourth.
  const std::string plain = std::string(kHeader) + all + "\ncaf\xC3\xA9\n\xE9\xFF\nlast " + all;
  const std::string path = Plant("Bytes0.lgr", plain, 0);
  // Puts the records back together with line feeds between them. Where "bytes" is present it is
  // used instead of "line", because a JSON string cannot hold bytes that are not UTF-8.
  const auto joined = [](const std::vector<nlohmann::json>& objects) {
    std::string text;
    for (const nlohmann::json& object : objects) {
      if (!text.empty()) text += '\n';
      text +=
          object.contains("bytes") ? Decoded64(object["bytes"]) : object["line"].get<std::string>();
    }
    return text;
  };
  const ProcessResult cat = sandbox().Lgr({"cat", "--json", path});
  EXPECT_EQ(joined(JsonLines(cat.out)), plain);
  // Valid UTF-8 needs no bytes.
  EXPECT_FALSE(JsonLines(cat.out)[2].contains("bytes")) << cat.out;
  // E9 would begin a sequence of three bytes and FF never occurs in UTF-8, so the text alone
  // cannot give this record back.
  EXPECT_TRUE(JsonLines(cat.out)[3].contains("bytes")) << cat.out;
  // ship sends the last line once a newer session of Bytes exists.
  Plant("Bytes1.lgr", "", 1);
  const ProcessResult ship = ShipOnce();
  std::vector<nlohmann::json> first;
  for (const nlohmann::json& record : JsonLines(ship.out)) {
    // Keeps to Bytes0.lgr, the file whose plain text is compared.
    if (record["number"] == 0) first.push_back(record);
  }
  EXPECT_EQ(joined(first), plain);
}

}  // namespace
}  // namespace tools_test
