// The RFC 5424 form of a record, field by field.
#include "tools/lgr/ship/syslog_message.h"

#include <gtest/gtest.h>

namespace lgr {
namespace {

// Each byte that is not printable ASCII, and the space as well, becomes one underscore. The two
// bytes of the UTF-8 "é" therefore give "caf__". An empty name turns into "-", the nil value of
// RFC 5424, and a long one is cut to the limit passed in, 48 or 32 here. Quotes, brackets and
// backslashes are legal in a header field and stay as they are.
TEST(SyslogMessageTest, NamesAreFittedToHeaderFields) {
  const struct {
    std::string name;
    std::size_t limit;
    std::string field;
  } cases[] = {
      {"Net", kAppNameLimit, "Net"},
      {"", kAppNameLimit, "-"},
      {"two words\there", kAppNameLimit, "two_words_here"},
      {"caf\xc3\xa9", kAppNameLimit, "caf__"},
      {std::string(60, 'a'), kAppNameLimit, std::string(48, 'a')},
      {std::string(40, 'b'), kMessageIdLimit, std::string(32, 'b')},
      {"sub\\Net[1]=\"x\"", kMessageIdLimit, "sub\\Net[1]=\"x\""},
  };
  for (const auto& c : cases) EXPECT_EQ(HeaderField(c.name, c.limit), c.field) << c.name;
}

TEST(SyslogMessageTest, ParamValuesEscapeOnlyQuoteBackslashAndBracket) {
  EXPECT_EQ(ParamValue("C:\\Host\\Logger\\a\"b]c.lgr"), "C:\\\\Host\\\\Logger\\\\a\\\"b\\]c.lgr");
  // The opening bracket, the space, the control byte and the byte that is not UTF-8 pass through;
  // only the closing bracket gains a backslash.
  EXPECT_EQ(ParamValue("[x y\x01\xff]"), "[x y\x01\xff\\]");
}

TEST(SyslogMessageTest, MessageCarriesTheSessionInHeaderAndStructuredData) {
  // The space and bracket in the name show both treatments of one string: "Net_]x" in the header,
  // "Net \]x" as a parameter value.
  const RecordSource source{"build host", "Net ]x", 7, "/h/Logger/Net ]x7.lgr"};
  // The default priority prints as 14, which is facility 1 times 8 plus severity 6. Of the two
  // spaces after the closing bracket, one separates the fields and the other is the record's own
  // first byte.
  EXPECT_EQ(SyslogMessage(Priority{}, "2026-12-22T06:40:01.000001Z", source, " text\x01\xe9"),
            "<14>1 2026-12-22T06:40:01.000001Z build_host Net_]x 7 Net_]x [lgr@32473 "
            "session=\"Net \\]x\" number=\"7\" file=\"/h/Logger/Net \\]x7.lgr\"]  text\x01\xe9");
  // 19 * 8 + 4 = 156.
  EXPECT_EQ(SyslogMessage(Priority{19, 4}, "T", source, "").substr(0, 9), "<156>1 T ");
}

// A collector strips one byte order mark from the front of MSG: a record
// that begins with one gets another, and no other record gets any.
TEST(SyslogMessageTest, ARecordThatBeginsWithAByteOrderMarkKeepsIt) {
  const RecordSource source{"h", "N", 0, "/N0.lgr"};
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    std::string text;
    std::string msg;
  } cases[] = {
      {bom + "marked", bom + bom + "marked"},
      {"\xEF\xBB" "x", "\xEF\xBB" "x"},
      {"plain " + bom, "plain " + bom},
  };
  for (const auto& c : cases) {
    const std::string message = SyslogMessage(Priority{}, "T", source, c.text);
    // Quotes and closing brackets inside values are escaped, so the first match is the end of the
    // structured data, and three characters further on MSG begins.
    EXPECT_EQ(message.substr(message.find("\"] ") + 3), c.msg) << c.text;
  }
}

TEST(SyslogMessageTest, TimestampIsUtcWithMicroseconds) {
  using namespace std::chrono;
  const sys_days day = year{2024} / February / 29;
  // The 42 microseconds must be padded to six digits.
  const auto time = day + hours(23) + minutes(5) + seconds(9) + microseconds(42);
  EXPECT_EQ(Rfc3339Utc(system_clock::time_point(
                duration_cast<system_clock::duration>(time.time_since_epoch()))),
            "2024-02-29T23:05:09.000042Z");
}

TEST(SyslogMessageTest, FramesCountOctetsNotCharacters) {
  // Six bytes of header, three of "caf" and two of "é" make 11; a count of characters would give
  // 10.
  EXPECT_EQ(OctetCountedFrame("<14>1 caf\xc3\xa9"), "11 <14>1 caf\xc3\xa9");
}

TEST(SyslogMessageTest, FacilitiesAndSeveritiesByNameOrNumber) {
  EXPECT_EQ(ParseFacility("user"), 1);
  EXPECT_EQ(ParseFacility("local7"), 23);
  EXPECT_EQ(ParseFacility("16"), 16);
  EXPECT_EQ(ParseSeverity("warning"), 4);
  EXPECT_EQ(ParseSeverity("7"), 7);
  // 24 is one past local7, the highest facility, and "4x" must not be read as 4.
  for (const char* bad : {"", "24", "-1", "usr", "4x"}) EXPECT_FALSE(ParseFacility(bad)) << bad;
  EXPECT_FALSE(ParseSeverity("8"));
}

}  // namespace
}  // namespace lgr
