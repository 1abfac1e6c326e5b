#include "format/encoding.h"

#include <cstring>

namespace format {
namespace {

// Sixteen bytes at a time, as one block of the compiler's vector extension:
// SIMD instructions where the processor has them (SSE2 on x86-64), word-wide
// code elsewhere. A block with no byte that scrambles to 0x0A is stored as
// one piece; any other goes byte by byte.
using Block = std::uint8_t __attribute__((vector_size(16)));
constexpr std::size_t kBlockSize = sizeof(Block);

// Scrambles the block that starts at plain; answers whether a byte of it is
// then 0x0A. (Blocks go by reference: where the target has no SIMD registers,
// a vector passed by value would take an ABI of its own.)
bool ScrambleBlock(const char* plain, Block& scrambled) {
  std::memcpy(&scrambled, plain, kBlockSize);
  scrambled += kScramblingAddend;
  const auto lineFeeds = scrambled == kStoredLineFeed;  // all ones where 0x0A
  std::uint64_t halves[2];
  static_assert(sizeof lineFeeds == sizeof halves);
  std::memcpy(halves, &lineFeeds, sizeof halves);
  return (halves[0] | halves[1]) != 0;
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
  const char* in = plain;
  const char* const end = plain + length;
  char* next = out;
  for (; static_cast<std::size_t>(end - in) >= kBlockSize; in += kBlockSize) {
    Block scrambled;
    if (ScrambleBlock(in, scrambled)) {
      next = EncodeBytes(in, kBlockSize, next);
    } else {
      std::memcpy(next, &scrambled, kBlockSize);
      next += kBlockSize;
    }
  }
  // The bytes after the last whole block: while stored and plain positions
  // still agree (nothing expanded yet), the last block of the text covers
  // them, storing its first bytes again with the same values.
  const std::size_t left = static_cast<std::size_t>(end - in);
  if (left != 0 && length >= kBlockSize && next - out == in - plain) {
    Block scrambled;
    if (!ScrambleBlock(end - kBlockSize, scrambled)) {
      std::memcpy(next + left - kBlockSize, &scrambled, kBlockSize);
      return length;
    }
  }
  next = EncodeBytes(in, left, next);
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
