// lgr cat over session files made here with the component's own encoder, and
// over one that release 1.0.0 wrote.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "format/encoding.h"
#include "tests/tools/support/tool_runner.h"
#include "tools/lgr/text/base64.h"

namespace tools_test {
namespace {

using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

std::string EveryByteValue() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  return bytes;
}

class LgrCatTest : public testing::Test {
 protected:
  std::string SessionFile(const std::string& fileName, const std::string& plain) {
    const std::string path = sandbox_.scratch().Join(fileName);
    WriteWholeFile(path, format::EncodeToString(plain));
    return path;
  }

  ToolSandbox sandbox_;
};

TEST_F(LgrCatTest, PrintsTheDecodedBytesExactly) {
  const std::string expanded(3, static_cast<char>(format::kExpandedPlainByte));
  const struct {
    const char* what;
    std::string plain;
  } cases[] = {
      {"records", "7 Mar 2026 - 09:05\nstarted\n-1\nRetries : 12\n"},
      {"every byte value", EveryByteValue()},
      {"bytes stored as 0x0D 0x0A, last in the file", "a" + expanded},
      {"a last record without a line feed", "line\nno line end"},
      {"an empty file", ""},
  };
  for (const auto& c : cases) {
    const ProcessResult result =
        sandbox_.Lgr({"cat", "--any-file", SessionFile("Case0.lgr", c.plain)});
    EXPECT_EQ(result.exitCode, 0) << c.what << ": " << result.err;
    EXPECT_EQ(result.out, c.plain) << c.what;
  }
}

// Every later lgr reads 1.0.0's files as they are: a header, bytes outside
// ASCII and among them those stored as 0x0D 0x0A, a lone 0x0D, 0x00 and 0x1A,
// CR LF inside a record, XML, and a last record without a line end.
TEST_F(LgrCatTest, DecodesTheSessionFileOfRelease100ByteForByte) {
  const std::string path = LOGGER_FORMAT_DATA_DIR "/Released0.lgr";
  const auto plain = ReadWholeFile(LOGGER_FORMAT_DATA_DIR "/Released0.txt");
  ASSERT_TRUE(plain.has_value()) << "no fixture in " LOGGER_FORMAT_DATA_DIR;
  const ProcessResult text = sandbox_.Lgr({"cat", path});
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out, *plain);

  const ProcessResult json = sandbox_.Lgr({"cat", "--json", path});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const std::vector<std::string> objects = Lines(json.out);
  const std::vector<std::string> lines = Lines(*plain);
  ASSERT_EQ(objects.size(), lines.size()) << json.out;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const nlohmann::json object = nlohmann::json::parse(objects[i]);
    EXPECT_EQ(object["session"], "Released");
    EXPECT_EQ(object["number"], 0);
    // A line that is not UTF-8 keeps its exact bytes in "bytes".
    if (object.contains("bytes")) {
      EXPECT_EQ(object["bytes"], lgr::Base64(lines[i])) << "line " << i;
    } else {
      EXPECT_EQ(object["line"], lines[i]) << "line " << i;
    }
  }
}

TEST_F(LgrCatTest, AFileThatEndsInsideAStoredPairIsNoError) {
  // The writer stopped between the 0x0D and the 0x0A of one stored byte: the
  // 0x0D is then ordinary data, as a reader must take it.
  std::string stored =
      format::EncodeToString(std::string("ab") + static_cast<char>(format::kExpandedPlainByte));
  stored.pop_back();
  const std::string path = sandbox_.scratch().Join("Cut3.lgr");
  WriteWholeFile(path, stored);
  const ProcessResult result = sandbox_.Lgr({"cat", "--any-file", path});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "ab" + std::string(1, static_cast<char>(format::Unscramble(0x0D))));
}

TEST_F(LgrCatTest, ConcatenatesFilesAndStandardInputInTheirOrder) {
  const std::string first = SessionFile("A1.lgr", "first\n");
  const std::string last = SessionFile("A2.lgr", "last\n");
  ProcessOptions options;
  options.input = format::EncodeToString("from standard input\n");
  const ProcessResult result = sandbox_.Lgr({"cat", "--any-file", first, "-", last}, options);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "first\nfrom standard input\nlast\n");
}

TEST_F(LgrCatTest, JsonGivesOneObjectPerLineWithTheSessionItCameFrom) {
  const std::string path = SessionFile("Net-3.lgr", "one\n\ntwo \xE9\xFF\nno line end");
  const ProcessResult result = sandbox_.Lgr({"cat", "--any-file", "--json", path});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::vector<std::string> objects = Lines(result.out);
  // Bytes that are not UTF-8 come out as U+FFFD, so every line still parses.
  const std::vector<std::string> expected{"one", "", "two \xEF\xBF\xBD\xEF\xBF\xBD", "no line end"};
  ASSERT_EQ(objects.size(), expected.size()) << result.out;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const nlohmann::json object = nlohmann::json::parse(objects[i]);
    EXPECT_EQ(object["file"], path);
    EXPECT_EQ(object["session"], "Net");
    EXPECT_EQ(object["number"], -3);
    EXPECT_EQ(object["line"], expected[i]);
  }
}

TEST_F(LgrCatTest, JsonOfAFileNotNamedAsASessionHasNoSession) {
  const std::string path = SessionFile("notes.txt", "text\n");
  const ProcessResult result = sandbox_.Lgr({"cat", "--any-file", "--json", path});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const nlohmann::json object = nlohmann::json::parse(result.out);
  EXPECT_TRUE(object["session"].is_null());
  EXPECT_TRUE(object["number"].is_null());
  EXPECT_EQ(object["line"], "text");
}

TEST_F(LgrCatTest, JsonSplitsALongLineIntoContinuedPartsWithoutCuttingACharacter) {
  constexpr std::size_t kPartLimit = 64 * 1024;
  // An e with acute accent (two bytes) straddles the first part's end.
  const std::string longLine =
      std::string(kPartLimit - 1, 'a') + "\xC3\xA9" + std::string(kPartLimit, 'b') + "tail";
  const std::string fullPart(kPartLimit, 'c');
  const std::string path = SessionFile("Long0.lgr", longLine + "\n" + fullPart + "\nshort");
  const ProcessResult result = sandbox_.Lgr({"cat", "--any-file", "--json", path});
  ASSERT_EQ(result.exitCode, 0) << result.err;

  const std::vector<std::string> objects = Lines(result.out);
  const struct {
    std::string line;
    bool continued;
  } expected[] = {
      {std::string(kPartLimit - 1, 'a'), true},
      {"\xC3\xA9" + std::string(kPartLimit - 2, 'b'), true},
      {"bbtail", false},
      {fullPart, false},  // a line of exactly the limit is one object
      {"short", false},
  };
  ASSERT_EQ(objects.size(), std::size(expected));
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const nlohmann::json object = nlohmann::json::parse(objects[i]);
    EXPECT_EQ(object["line"], expected[i].line) << "object " << i;
    EXPECT_EQ(object.value("continued", false), expected[i].continued) << "object " << i;
    EXPECT_EQ(object["session"], "Long") << "object " << i;
  }
}

TEST_F(LgrCatTest, RawChangesNothingThroughAPipe) {
  const std::string path = SessionFile("Raw0.lgr", EveryByteValue());
  const ProcessResult result = sandbox_.Lgr({"cat", "--any-file", "--raw", path});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, EveryByteValue());
}

}  // namespace
}  // namespace tools_test
