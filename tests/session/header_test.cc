// The header record of a session and the clock texts it is made of.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/time_text.h"
#include "tests/session/session_fixture.h"

namespace session_testing {
namespace {

// Stands in for the clock so that a header can be compared byte for byte: it answers with the
// texts it was given, cut to the caller's buffer.
class FixedTimeText final : public platform::TimeText {
 public:
  FixedTimeText(std::string time, std::string date)
      : time_(std::move(time)), date_(std::move(date)) {}
  void FormatTime(char* out, std::size_t capacity) noexcept override { Put(time_, out, capacity); }
  void FormatDate(char* out, std::size_t capacity) noexcept override { Put(date_, out, capacity); }

 private:
  static void Put(const std::string& text, char* out, std::size_t capacity) {
    // One byte is kept for the terminator, so capacity must be at least 1: with 0 the subtraction
    // would wrap round. With 256, a text of 255 bytes is copied whole.
    const std::size_t length = std::min(text.size(), capacity - 1);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
  }
  std::string time_;
  std::string date_;
};

class ScopedTimeText {
 public:
  // Copies the current Env and replaces its timeText alone, so the other services in force stay as
  // they are. The pointer is borrowed: the clock must outlive this object, which is why the test
  // declares it first.
  explicit ScopedTimeText(platform::TimeText* timeText) : scope_(With(timeText)) {}

 private:
  static platform::Env With(platform::TimeText* timeText) {
    platform::Env env = platform::CurrentEnv();
    env.timeText = timeText;
    return env;
  }
  platform::ScopedEnvForTesting scope_;
};

struct HeaderCase {
  const char* name;
  std::string time;
  std::string date;
  // The date followed directly by the time and a line feed; any separator, such as " - ", comes
  // from the date text itself.
  std::string header;
};

class HeaderTest : public SessionTest, public testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderTest, IsTheDateThenTheTimeThenALineFeedAtLevelOne) {
  FixedTimeText clock(GetParam().time, GetParam().date);
  const ScopedTimeText useClock(&clock);
  ASSERT_TRUE(Open("Net", 0));
  ASSERT_EQ(logger.calls.size(), 1u);
  EXPECT_EQ(logger.calls[0].level, 1);
  EXPECT_EQ(logger.calls[0].text, GetParam().header);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HeaderTest,
    testing::Values(HeaderCase{"English", "09:05", "7 Mar 2026 - ", "7 Mar 2026 - 09:05\n"},
                    HeaderCase{"NeitherFormatted", "", "", "\n"},
                    HeaderCase{"NoDate", "23:59", "", "23:59\n"},
                    // Texts that fill their 256-byte buffers are kept whole.
                    HeaderCase{"FullBuffers", std::string(255, 't'), std::string(255, 'd'),
                               std::string(255, 'd') + std::string(255, 't') + "\n"}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

struct CapacityCase {
  std::size_t capacity;
  bool timeFits;
};

class ClockCapacityTest : public testing::TestWithParam<CapacityCase> {};

// "HH:mm" needs six bytes with its terminator, the date more: what does not
// fit leaves the empty text, and nothing is written past the capacity.
TEST_P(ClockCapacityTest, LeavesAValidTextWithinTheBuffer) {
  const std::size_t capacity = GetParam().capacity;
  platform::TimeText& clock = *platform::DefaultTimeText();
  for (const bool date : {false, true}) {
    // Eight guard bytes follow the capacity: with capacity 5 the buffer has 13 bytes, and bytes 5
    // to 12 must still be '#' afterwards.
    std::string buffer(capacity + 8, '#');
    if (date) {
      clock.FormatDate(buffer.data(), capacity);
    } else {
      clock.FormatTime(buffer.data(), capacity);
    }
    // The '#' filling holds no zero byte, so a missing terminator makes strnlen return capacity
    // itself and the next check fails.
    const std::size_t length = strnlen(buffer.data(), capacity);
    ASSERT_LT(length, capacity) << "unterminated, date " << date;
    EXPECT_EQ(buffer.substr(capacity), std::string(8, '#'));
    // The date's length is left open; only its terminator and the guard bytes are checked.
    if (!date) {
      EXPECT_EQ(length, GetParam().timeFits ? 5u : 0u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Capacities, ClockCapacityTest,
                         testing::Values(CapacityCase{1, false}, CapacityCase{5, false},
                                         CapacityCase{6, true}, CapacityCase{12, true}));

}  // namespace
}  // namespace session_testing
