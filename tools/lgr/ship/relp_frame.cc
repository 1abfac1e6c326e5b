/*
 * Builds RELP frames for sending and cuts a received byte stream back into frames. The reader
 * parses from its start offset on each call and moves that offset only past a complete frame, so a
 * partial one is parsed again once Append has added bytes. A malformed frame is final: there is no
 * resynchronising.
 */
#include "tools/lgr/ship/relp_frame.h"

namespace lgr {
namespace {

// Nine digits hold at most 999999999, so the later cast of a transaction number to 32 bits loses
// nothing.
constexpr std::size_t kLongestNumber = 9;
constexpr std::size_t kLongestCommand = 32;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits up to the next space (or, for DATALEN, the trailer): their value and
// where they end; nothing when more bytes are needed; the end set to npos when
// the bytes cannot be a number.
struct Number {
  std::uint64_t value = 0;
  std::size_t end = 0;
};

std::optional<Number> ReadNumber(std::string_view text, std::size_t at) {
  Number number;
  std::size_t i = at;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    if (i - at == kLongestNumber) return Number{0, std::string_view::npos};
    number.value = number.value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  // Digits that run to the end of the buffer may go on in the next bytes: "12" could become "123".
  if (i == text.size()) return std::nullopt;
  number.end = i == at ? std::string_view::npos : i;
  return number;
}

}  // namespace

std::string EncodeRelpFrame(std::uint32_t transaction, std::string_view command,
                            std::string_view data) {
  std::string frame = std::to_string(transaction);
  frame += ' ';
  frame += command;
  frame += ' ';
  frame += std::to_string(data.size());
  if (!data.empty()) {
    frame += ' ';
    frame += data;
  }
  frame += '\n';
  return frame;
}

std::optional<int> RelpResponseCode(std::string_view data) {
  if (data.size() < 3 || !IsDigit(data[0]) || !IsDigit(data[1]) || !IsDigit(data[2]))
    return std::nullopt;
  if (data.size() > 3 && data[3] != ' ' && data[3] != '\n') return std::nullopt;
  return (data[0] - '0') * 100 + (data[1] - '0') * 10 + (data[2] - '0');
}

std::optional<RelpFrame> RelpFrameReader::Next(std::string& error) {
  // The caller's string carries the failed state, so it must be empty before the first call and
  // kept between calls.
  if (!error.empty()) return std::nullopt;
  const std::string_view text = std::string_view(buffered_).substr(start_);
  const auto fail = [&](const char* why) -> std::optional<RelpFrame> {
    error = std::string("the collector does not speak RELP: ") + why;
    return std::nullopt;
  };
  const std::optional<Number> transaction = ReadNumber(text, 0);
  if (!transaction) return std::nullopt;
  if (transaction->end == std::string_view::npos || text[transaction->end] != ' ')
    return fail("bad transaction number");
  const std::size_t commandStart = transaction->end + 1;
  std::size_t commandEnd = commandStart;
  while (commandEnd < text.size() && text[commandEnd] != ' ') {
    const char c = text[commandEnd];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) ||
        commandEnd - commandStart == kLongestCommand)
      return fail("bad command");
    ++commandEnd;
  }
  if (commandEnd == text.size()) return std::nullopt;
  if (commandEnd == commandStart) return fail("bad command");
  const std::optional<Number> length = ReadNumber(text, commandEnd + 1);
  if (!length) return std::nullopt;
  if (length->end == std::string_view::npos) return fail("bad data length");
  // Checked before the data arrives, so an oversized length fails at once instead of being
  // buffered.
  if (length->value > largestData_) return fail("a frame longer than lgr takes");
  std::size_t dataStart = length->end;
  if (length->value > 0) {
    if (text[dataStart] != ' ') return fail("no space before the data");
    ++dataStart;
  }
  // For "1 rsp 6 200 OK" and a line feed, the data starts at 8 and the trailer is at 14; with
  // length 0 the trailer directly follows the digit.
  const std::size_t trailer = dataStart + length->value;
  if (trailer >= text.size()) return std::nullopt;
  if (text[trailer] != '\n') return fail("no line feed after the data");
  // The strings are copies because the erase below invalidates the view.
  RelpFrame frame{static_cast<std::uint32_t>(transaction->value),
                  std::string(text.substr(commandStart, commandEnd - commandStart)),
                  std::string(text.substr(dataStart, length->value))};
  start_ += trailer + 1;
  // Keeps the buffer from growing with every frame while copying little.
  if (start_ > 65536 && start_ * 2 > buffered_.size()) {
    buffered_.erase(0, start_);
    start_ = 0;
  }
  return frame;
}

}  // namespace lgr
