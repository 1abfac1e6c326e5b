// RELP frames: "TXNR SP COMMAND SP DATALEN [SP DATA] LF", the unit of the
// Reliable Event Logging Protocol that rsyslog's imrelp and syslog-ng speak.
#ifndef LOGGER_TOOLS_LGR_SHIP_RELP_FRAME_H_
#define LOGGER_TOOLS_LGR_SHIP_RELP_FRAME_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lgr {

// Transaction numbers run 1..999,999,999 and then start again at 1; 0 is the
// server's own (serverclose).
inline constexpr std::uint32_t kLargestRelpTransaction = 999999999;

struct RelpFrame {
  std::uint32_t transaction = 0;
  std::string command;
  std::string data;
};

std::string EncodeRelpFrame(std::uint32_t transaction, std::string_view command,
                            std::string_view data);

// The status code that starts a rsp frame's data ("200 OK..."); nothing when
// the data does not start with three digits.
std::optional<int> RelpResponseCode(std::string_view data);

// Takes the bytes of a stream as they come and hands out whole frames.
class RelpFrameReader {
 public:
  explicit RelpFrameReader(std::size_t largestData) : largestData_(largestData) {}
  void Append(std::string_view bytes) { buffered_.append(bytes); }
  // The next whole frame, or nothing when more bytes are needed or the
  // stream is not RELP (then error says why, and stays set).
  std::optional<RelpFrame> Next(std::string& error);

 private:
  std::size_t largestData_;
  std::string buffered_;
  std::size_t start_ = 0;
};

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_SHIP_RELP_FRAME_H_
