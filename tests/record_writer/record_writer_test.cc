/*
 * Follows a record from the Logger's operations to the file: whether its level lets it pass, how
 * integers and names become text, and which bytes are stored. Most tests write through the
 * fixture's Logger and compare the decoded file with what it held before plus the new record, so a
 * stray byte shows as well as a missing one. Two tests use RecordingLogger instead, whose LogText
 * keeps what the integer operations hand to it and touches no file.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>

#include "format/encoding.h"
#include "tests/record_writer/session_stream.h"
#include "tests/support/unreadable_memory.h"

namespace record_writer_test {
namespace {

using LevelsTest = SessionStreamTest;

// Each operation with the plain bytes it writes when its level passes.
struct Operation {
  const char* name;
  std::function<void(::Logger&, int32_t level)> call;
  std::string record;
};

std::vector<Operation> AllOperations() {
  return {
      {"LogText", [](::Logger& l, int32_t level) { l.LogText(level, "text\n"); }, "text\n"},
      {"LogInteger", [](::Logger& l, int32_t level) { l.LogInteger(level, 7); }, "7\n"},
      {"LogNamedInteger", [](::Logger& l, int32_t level) { l.LogNamedInteger(level, "n", 7); },
       "n : 7\n"},
  };
}

// The extremes also rule out comparing by difference: for session INT32_MIN and record INT32_MAX,
// record minus session wraps to -1 in 32 bits and would seem to pass.
TEST_F(LevelsTest, ARecordPassesWhenItsLevelIsAtMostTheSessionLevelAsSignedNumbers) {
  struct Case {
    int32_t session;
    int32_t record;
    bool written;
  } cases[] = {
      {3, 3, true},
      {3, 4, false},
      {3, 2, true},
      {0, -5, true},
      {0, -1, true},
      {-1, 0, false},  // unsigned would turn both of these around
      {INT32_MIN, INT32_MIN, true},
      {INT32_MIN, INT32_MIN + 1, false},
      {INT32_MAX, INT32_MAX, true},
      {INT32_MAX, INT32_MIN, true},
      {INT32_MIN, INT32_MAX, false},
  };
  // Grows across both loops because the file is not emptied between cases. Seven of the eleven
  // cases write, so three operations leave 21 records.
  std::string expected;
  for (const Operation& operation : AllOperations()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message()
                   << operation.name << " record " << c.record << " at session " << c.session);
      logger_.level = c.session;
      operation.call(logger_, c.record);
      if (c.written) expected += operation.record;
      ASSERT_EQ(Plain(), expected);
    }
  }
  EXPECT_TRUE(testing_support::TakeDebugTraces().empty());
}

using DroppedTextTest = SessionStreamTest;

TEST_F(DroppedTextTest, NullOrEmptyTextOrNoStreamWritesNothingAndReportsNothing) {
  logger_.LogText(0, nullptr);
  logger_.LogText(0, "");
  // Its level stays as constructed, which lets records at 0 pass, so it is the missing stream that
  // drops these three.
  logger::LoggerObject withoutStream;
  withoutStream.LogText(0, "no stream\n");
  withoutStream.LogInteger(0, 1);
  withoutStream.LogNamedInteger(0, "no stream", 1);
  EXPECT_EQ(Stored(), "");
  EXPECT_TRUE(testing_support::TakeDebugTraces().empty());
}

// Reading the name would fault: a name that is not formatted stays unread.
TEST(LevelTest, RecordsAboveTheLevelAreNotFormatted) {
  testing_support::GuardedPages pages;
  RecordingLogger logger;
  logger.level = 0;
  // RecordingLogger compares no levels itself, so an empty list shows that the integer operations
  // do so before they call LogText.
  logger.LogInteger(1, 5);
  logger.LogNamedInteger(1, pages.unreadable(), 5);
  EXPECT_TRUE(logger.received.empty());
}

TEST(TableOfOperationsTest, AnotherLogTextReceivesEveryIntegerRecordAtItsLevel) {
  RecordingLogger logger;
  logger.level = 3;
  const std::string longName(1000, 'n');
  logger.LogInteger(2, 12);
  logger.LogNamedInteger(3, "Retries", 12);
  logger.LogNamedInteger(-4, longName.c_str(), -1);
  logger.LogNamedInteger(1, nullptr, 0);
  const std::vector<ReceivedRecord> expected = {
      {2, "12\n"}, {3, "Retries : 12\n"}, {-4, longName + " : -1\n"}, {1, "(null) : 0\n"}};
  EXPECT_EQ(logger.received, expected);
}

using IntegerRecordsTest = SessionStreamTest;

TEST_F(IntegerRecordsTest, IntegersAreWrittenInSignedDecimalWithALineFeed) {
  logger_.level = 0;
  // The values sit where the digit count changes and at the limits; INT32_MIN has no positive
  // counterpart in 32 bits, so a conversion that simply negates would fail on it.
  for (int32_t value : {0, -1, 1, 9, 10, -10, 99, 100, 1000000000, -1000000000, INT32_MAX,
                        INT32_MIN, INT32_MIN + 1}) {
    const std::string before = Plain();
    logger_.LogInteger(0, value);
    EXPECT_EQ(Plain(), before + std::to_string(value) + "\n");
  }
}

TEST_F(IntegerRecordsTest, NamedIntegersAreWrittenWholeWhateverTheNameLength) {
  // With INT32_MIN, 240 characters of name, 3 of separator, 11 of number, the line feed and the
  // terminator make 256 bytes; 241 make 257 and no longer fit.
  struct Case {
    std::string name;
    int32_t value;
  } cases[] = {
      {"Retries", 12},
      {"", 5},
      {std::string(240, 'a'), INT32_MIN},  // the longest that fits the formatting buffer
      {std::string(241, 'b'), INT32_MIN},
      {std::string(1000, 'c'), 3},
      {std::string(5000, 'd'), -7},
  };
  logger_.level = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size());
    const std::string before = Plain();
    logger_.LogNamedInteger(0, c.name.c_str(), c.value);
    EXPECT_EQ(Plain(), before + c.name + " : " + std::to_string(c.value) + "\n");
  }
  EXPECT_TRUE(testing_support::TakeDebugTraces().empty());
}

TEST_F(IntegerRecordsTest, ANullNameIsWrittenAsNullInParentheses) {
  logger_.level = 0;
  logger_.LogNamedInteger(0, nullptr, 7);
  EXPECT_EQ(Plain(), "(null) : 7\n");
}

using StoredBytesTest = SessionStreamTest;

// Every byte value but zero, so that the byte stored as two is among them.
TEST_F(StoredBytesTest, TheFileHoldsTheEncodingOfExactlyTheBytesLogged) {
  std::string plain;
  // Zero is left out because it would end the text. The counter is an int, as an unsigned char
  // would wrap at 255 and loop forever.
  for (int value = 1; value < 256; ++value) plain.push_back(static_cast<char>(value));
  plain += "Retries : 12\n";
  logger_.level = 0;
  logger_.LogText(0, plain.c_str());
  logger_.LogText(0, "no line end");
  plain += "no line end";
  const std::string stored = Stored();
  // Two records are stored as one encoding of their joined text: nothing marks where a record
  // begins, and no line feed is added to the second. The 279 plain bytes become 280.
  EXPECT_EQ(stored, format::EncodeToString(plain));
  EXPECT_EQ(stored.size(), plain.size() + 1);  // one byte scrambles to 0x0A
  EXPECT_EQ(format::Decode(stored), plain);
}

}  // namespace
}  // namespace record_writer_test
