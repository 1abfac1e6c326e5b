// One record as a syslog message: RFC 5424 text, framed for a stream by
// octet counting (RFC 6587).
#ifndef LOGGER_TOOLS_LGR_SHIP_SYSLOG_MESSAGE_H_
#define LOGGER_TOOLS_LGR_SHIP_SYSLOG_MESSAGE_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lgr {

// The SD-ID of the parameters lgr adds; 32473 is the enterprise number that
// IANA keeps for documentation, so the name cannot clash with a registered one.
inline constexpr char kStructuredDataId[] = "lgr@32473";

// Header fields hold printable US-ASCII up to these lengths.
inline constexpr std::size_t kAppNameLimit = 48;
inline constexpr std::size_t kMessageIdLimit = 32;
inline constexpr std::size_t kHostNameLimit = 255;

struct Priority {
  int facility = 1;  // user
  int severity = 6;  // info
};

// Where a record comes from, as the message names it.
struct RecordSource {
  std::string hostName;
  std::string sessionName;
  std::int32_t number = 0;
  std::string file;
};

// A name fitted to a header field: each byte outside '!'..'~' becomes '_'
// and the result is cut to limit bytes; an empty name is the nil value "-".
std::string HeaderField(std::string_view name, std::size_t limit);

// A PARAM-VALUE: '"', '\\' and ']' are escaped with a backslash, every other
// byte is kept.
std::string ParamValue(std::string_view value);

// "2026-12-22T06:40:01.123456Z".
std::string Rfc3339Utc(std::chrono::system_clock::time_point time);

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The RFC 5424 message. The session number is also PROCID: like a process
// id, a new value marks a new run of the host. A text that begins with a
// byte order mark gets one more in front, which a collector strips.
std::string SyslogMessage(const Priority& priority, const std::string& timestamp,
                          const RecordSource& source, std::string_view text);

// "LENGTH SP MESSAGE", the octet-counted frame of a TCP stream.
std::string OctetCountedFrame(std::string_view message);

// The facility or severity for a name or number ("local3", "user", "warning",
// "4"); nothing when it is neither.
std::optional<int> ParseFacility(std::string_view text);
std::optional<int> ParseSeverity(std::string_view text);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_SHIP_SYSLOG_MESSAGE_H_
