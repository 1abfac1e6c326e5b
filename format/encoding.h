// The byte encoding of session files, the one place that knows it.
//
// Writing: every plain byte b is stored as (b + kScramblingAddend) mod 256,
// and a stored byte 0x0A is preceded by 0x0D (the text-mode line end of the
// stream, inserted by the writer itself on every platform).
// Reading: a 0x0D directly followed by 0x0A is dropped; every other byte,
// any other 0x0D included, is ordinary data; then the addend is subtracted.
#ifndef LOGGER_FORMAT_ENCODING_H_
#define LOGGER_FORMAT_ENCODING_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace format {

inline constexpr std::uint8_t kScramblingAddend = 0x3D;

inline constexpr std::uint8_t kStoredLineFeed = 0x0A;
inline constexpr std::uint8_t kStoredCarriageReturn = 0x0D;

// The plain byte that scrambles to 0x0A and is therefore stored as two bytes.
inline constexpr std::uint8_t kExpandedPlainByte =
    static_cast<std::uint8_t>(kStoredLineFeed - kScramblingAddend);

inline constexpr std::uint8_t Scramble(std::uint8_t plain) {
  return static_cast<std::uint8_t>(plain + kScramblingAddend);
}
inline constexpr std::uint8_t Unscramble(std::uint8_t scrambled) {
  return static_cast<std::uint8_t>(scrambled - kScramblingAddend);
}

// The stored length of plain bytes: one more for each that scrambles to 0x0A.
std::size_t EncodedSize(const char* plain, std::size_t length) noexcept;

// Stores the encoding of plain into out, which holds EncodedSize(plain,
// length) bytes; answers the number of bytes written.
std::size_t Encode(const char* plain, std::size_t length, char* out) noexcept;

std::string EncodeToString(const std::string& plain);

// The inverse of Encode for a file fed in chunks of any size: a 0x0D at the
// end of one chunk is held until the next chunk (or Finish) tells what it is.
class Decoder {
 public:
  // Appends the plain bytes decoded from data to out.
  void Feed(const char* data, std::size_t length, std::string& out);
  // The input has ended: a 0x0D still held is ordinary data.
  void Finish(std::string& out);
  // Forgets a held 0x0D, to decode a new file from its start.
  void Reset() { holdingCarriageReturn_ = false; }
  bool holdingCarriageReturn() const { return holdingCarriageReturn_; }

 private:
  bool holdingCarriageReturn_ = false;
};

// Decodes a whole file's bytes.
std::string Decode(const std::string& stored);

}  // namespace format

#endif  // LOGGER_FORMAT_ENCODING_H_
