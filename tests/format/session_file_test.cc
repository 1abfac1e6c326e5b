/*
 * Checks that a session file name, built from name, signed decimal number and ".lgr", can be taken
 * apart again, and which older number an opening deletes. Parsing gives one reading, the one with
 * the longest number, while the list of readings goes on to the shorter ones. The round trip
 * therefore holds only for names whose end cannot pass for part of the number.
 */
#include "format/session_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(SessionFileTest, NamesFollowTheSessionNameAndSignedNumber) {
  EXPECT_EQ(format::SessionFileName("Net", 7), "Net7.lgr");
  EXPECT_EQ(format::SessionFileName("Net", -3), "Net-3.lgr");
  EXPECT_EQ(format::SessionFileName("", 0), "0.lgr");
  EXPECT_EQ(format::SessionFileName("Net", INT32_MIN), "Net-2147483648.lgr");
}

TEST(SessionFileTest, OnlyOpeningsAboveTenDeleteTenBack) {
  EXPECT_FALSE(format::NumberDeletedByOpening(10).has_value());
  EXPECT_FALSE(format::NumberDeletedByOpening(-5).has_value());
  // Ten less than INT32_MIN would overflow, so the limit must be tested before subtracting.
  EXPECT_FALSE(format::NumberDeletedByOpening(INT32_MIN).has_value());
  EXPECT_EQ(format::NumberDeletedByOpening(11), 1);
  EXPECT_EQ(format::NumberDeletedByOpening(INT32_MAX), INT32_MAX - 10);
}

TEST(SessionFileTest, ParsingInvertsNaming) {
  // No number is written as 07 or -0, so "Net07.lgr" gives "Net0" and 7, and "x-0.lgr" gives "x-"
  // and 0. "Net-" with 3 would fail here: "Net-3.lgr" parses as "Net" and -3.
  struct Case {
    const char* name;
    int32_t number;
  } cases[] = {{"Net", 7}, {"Net", -3}, {"", 0},   {"Net0", 7},        {"x-0", 7},
               {"x-", 0},  {"x-", -1},  {"00", 5}, {"a.b", INT32_MIN}, {"x", INT32_MAX}};
  for (const Case& c : cases) {
    const auto parsed = format::ParseSessionFileName(format::SessionFileName(c.name, c.number));
    ASSERT_TRUE(parsed.has_value()) << c.name;
    EXPECT_EQ(parsed->sessionName, c.name);
    EXPECT_EQ(parsed->number, c.number);
  }
  EXPECT_FALSE(format::ParseSessionFileName("Net.lgr").has_value());
  EXPECT_FALSE(format::ParseSessionFileName("Net7.txt").has_value());
  // A digit run too long for 32 bits leaves its first digits to the name.
  const auto overlong = format::ParseSessionFileName("Net99999999999.lgr");
  ASSERT_TRUE(overlong.has_value());
  // Of the eleven nines, ten would exceed 2147483647, so nine form the number.
  EXPECT_EQ(overlong->sessionName, "Net99");
  EXPECT_EQ(overlong->number, 999999999);
}

// The format puts nothing between name and number, so one file name can come
// from several names; a reader must see every one of them.
TEST(SessionFileTest, ReadingsAreEveryNameAndNumberThatGiveTheFileName) {
  using Readings = std::vector<std::pair<std::string, int32_t>>;
  const struct {
    const char* fileName;
    Readings readings;
  } cases[] = {
      {"Full20.lgr", {{"Full", 20}, {"Full2", 0}}},
      {"Net100.lgr", {{"Net", 100}, {"Net10", 0}}},
      {"Net-3.lgr", {{"Net", -3}, {"Net-", 3}}},
      {"Net07.lgr", {{"Net0", 7}}},
      {"a-0.lgr", {{"a-", 0}}},
      {"7.lgr", {{"", 7}}},
      {"Net.lgr", {}},
      {"Net7.txt", {}},
  };
  for (const auto& c : cases) {
    Readings readings;
    for (const auto& reading : format::SessionFileNameReadings(c.fileName)) {
      readings.emplace_back(reading.sessionName, reading.number);
    }
    // Comparing vectors checks the order too, longest number first.
    EXPECT_EQ(readings, c.readings) << c.fileName;
  }
}

}  // namespace
