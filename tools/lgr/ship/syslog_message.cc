/*
 * Turns a record and its origin into syslog text, and the names or numbers a user gives into
 * facility and severity codes. The codes become the priority at the front of the message, the
 * origin fills both the header and the structured data, and the record's text follows unchanged.
 * For a stream, the finished message is then framed with its length, so framing has to come last.
 */
#include "tools/lgr/ship/syslog_message.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace lgr {
namespace {

// The position is the code: "user" is 1 and "local0" is 16, so reordering either table changes
// what is sent.
constexpr std::array<std::string_view, 24> kFacilityNames{
    "kern",   "user",   "mail",     "daemon", "auth",   "syslog",   "lpr",     "news",
    "uucp",   "cron",   "authpriv", "ftp",    "ntp",    "security", "console", "solaris-cron",
    "local0", "local1", "local2",   "local3", "local4", "local5",   "local6",  "local7"};
constexpr std::array<std::string_view, 8> kSeverityNames{"emerg",   "alert",  "crit", "err",
                                                         "warning", "notice", "info", "debug"};

template <std::size_t N>
std::optional<int> ParseCode(std::string_view text, const std::array<std::string_view, N>& names) {
  for (std::size_t code = 0; code < names.size(); ++code) {
    if (names[code] == text) return static_cast<int>(code);
  }
  // The whole text has to be a number within the table: "4" gives 4, while "4x", "-1" and an empty
  // text give nothing.
  int code = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), code);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (code < 0 || code >= static_cast<int>(names.size())) return std::nullopt;
  return code;
}

}  // namespace

std::string HeaderField(std::string_view name, std::size_t limit) {
  if (name.empty()) return "-";
  std::string field(name.substr(0, limit));
  for (char& byte : field) {
    // Works by byte, so a two-byte UTF-8 letter becomes "__"; bytes above 0x7F fail one of the two
    // tests whether char is signed or not.
    if (byte < '!' || byte > '~') byte = '_';
  }
  return field;
}

std::string ParamValue(std::string_view value) {
  std::string escaped;
  escaped.reserve(value.size());
  for (const char byte : value) {
    if (byte == '"' || byte == '\\' || byte == ']') escaped.push_back('\\');
    escaped.push_back(byte);
  }
  return escaped;
}

std::string Rfc3339Utc(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  // Rounding down, not toward zero, keeps the time of day positive before 1970: one microsecond
  // before the epoch is 23:59:59.999999 on the previous day.
  const auto micros = floor<microseconds>(time);
  const auto day = floor<days>(micros);
  const year_month_day date{day};
  const hh_mm_ss clock{micros - day};
  char text[40];
  std::snprintf(
      text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%06dZ", static_cast<int>(date.year()),
      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
      static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
      static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
  return text;
}

std::string SyslogMessage(const Priority& priority, const std::string& timestamp,
                          const RecordSource& source, std::string_view text) {
  const std::string number = std::to_string(source.number);
  // The defaults, facility 1 and severity 6, give 1 * 8 + 6 = 14, hence "<14>1 "; the 1 after the
  // bracket is the syslog version.
  std::string message = "<" + std::to_string(priority.facility * 8 + priority.severity) + ">1 ";
  message += timestamp + ' ' + HeaderField(source.hostName, kHostNameLimit) + ' ';
  message += HeaderField(source.sessionName, kAppNameLimit) + ' ' + number + ' ';
  // The header holds the session name cut to 48 and then 32 bytes; the structured data below
  // carries it in full.
  message += HeaderField(source.sessionName, kMessageIdLimit) + " [";
  message += std::string(kStructuredDataId) + " session=\"" + ParamValue(source.sessionName);
  message += "\" number=\"" + number + "\" file=\"" + ParamValue(source.file) + "\"] ";
  // A collector takes a MSG that begins with EF BB BF for one marked as UTF-8
  // and drops those bytes; a mark of its own in front keeps the record whole.
  if (text.starts_with(kByteOrderMark)) message += kByteOrderMark;
  message.append(text);
  return message;
}

std::string OctetCountedFrame(std::string_view message) {
  // Counts bytes, without the number and the space themselves: "hello" becomes "5 hello".
  std::string frame = std::to_string(message.size()) + ' ';
  frame.append(message);
  return frame;
}

std::optional<int> ParseFacility(std::string_view text) { return ParseCode(text, kFacilityNames); }
std::optional<int> ParseSeverity(std::string_view text) { return ParseCode(text, kSeverityNames); }

}  // namespace lgr
