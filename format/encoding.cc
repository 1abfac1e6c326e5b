#include "format/encoding.h"

#include <cstring>

namespace format {
namespace {

// A machine word at a time: the scrambling is a byte-wise addition without
// carries between bytes, and a word with no byte that scrambles to 0x0A is
// stored as it is. Byte order does not matter, since words are loaded and
// stored in the same order.
using Word = std::uintptr_t;
constexpr Word kEveryByte = ~Word{0} / 0xFF;  // 0x0101...01
constexpr Word kLowSevenBits = kEveryByte * 0x7F;
constexpr Word kHighBits = kEveryByte * 0x80;
constexpr Word kAddendInEveryByte = kEveryByte * kScramblingAddend;
constexpr Word kLineFeedInEveryByte = kEveryByte * kStoredLineFeed;

// Adds the low seven bits of each byte (no carry can leave a byte), then
// puts back each byte's top bit as the sum modulo 2 of the two top bits.
constexpr Word ScrambleWord(Word plain) {
  return ((plain & kLowSevenBits) + (kAddendInEveryByte & kLowSevenBits)) ^
         ((plain ^ kAddendInEveryByte) & kHighBits);
}

// Non-zero when some byte may be 0x0A (exact for "none"; a word that answers
// non-zero is then encoded byte by byte).
constexpr Word MayHoldLineFeed(Word scrambled) {
  const Word zeroWhereLineFeed = scrambled ^ kLineFeedInEveryByte;
  return (zeroWhereLineFeed - kEveryByte) & ~zeroWhereLineFeed & kHighBits;
}

char* EncodeBytes(const char* plain, std::size_t length, char* out) {
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t scrambled = Scramble(static_cast<std::uint8_t>(plain[i]));
    if (scrambled == kStoredLineFeed) *out++ = static_cast<char>(kStoredCarriageReturn);
    *out++ = static_cast<char>(scrambled);
  }
  return out;
}

}  // namespace

std::size_t EncodedSize(const char* plain, std::size_t length) noexcept {
  std::size_t expansions = 0;
  const char* const end = plain + length;
  const char expanded = static_cast<char>(kExpandedPlainByte);
  for (const char* at = plain; at != end; ++at, ++expansions) {
    at = static_cast<const char*>(std::memchr(at, expanded, static_cast<std::size_t>(end - at)));
    if (at == nullptr) break;
  }
  return length + expansions;
}

// One pass that copies, scrambles and expands.
std::size_t Encode(const char* plain, std::size_t length, char* out) noexcept {
  char* next = out;
  std::size_t done = 0;
  for (; done + sizeof(Word) <= length; done += sizeof(Word)) {
    Word word;
    std::memcpy(&word, plain + done, sizeof word);
    const Word scrambled = ScrambleWord(word);
    if (MayHoldLineFeed(scrambled) != 0) {
      next = EncodeBytes(plain + done, sizeof(Word), next);
    } else {
      std::memcpy(next, &scrambled, sizeof scrambled);
      next += sizeof scrambled;
    }
  }
  next = EncodeBytes(plain + done, length - done, next);
  return static_cast<std::size_t>(next - out);
}

std::string EncodeToString(const std::string& plain) {
  std::string stored(EncodedSize(plain.data(), plain.size()), '\0');
  Encode(plain.data(), plain.size(), stored.data());
  return stored;
}

void Decoder::Feed(const char* data, std::size_t length, std::string& out) {
  out.reserve(out.size() + length + 1);
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t stored = static_cast<std::uint8_t>(data[i]);
    if (holdingCarriageReturn_) {
      holdingCarriageReturn_ = false;
      if (stored == kStoredLineFeed) {
        out.push_back(static_cast<char>(Unscramble(kStoredLineFeed)));
        continue;
      }
      out.push_back(static_cast<char>(Unscramble(kStoredCarriageReturn)));
    }
    if (stored == kStoredCarriageReturn) {
      holdingCarriageReturn_ = true;
    } else {
      out.push_back(static_cast<char>(Unscramble(stored)));
    }
  }
}

void Decoder::Finish(std::string& out) {
  if (holdingCarriageReturn_) out.push_back(static_cast<char>(Unscramble(kStoredCarriageReturn)));
  holdingCarriageReturn_ = false;
}

std::string Decode(const std::string& stored) {
  Decoder decoder;
  std::string plain;
  decoder.Feed(stored.data(), stored.size(), plain);
  decoder.Finish(plain);
  return plain;
}

}  // namespace format
