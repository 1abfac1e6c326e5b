#include "format/encoding.h"

#include <cstring>

namespace format {

std::size_t EncodedSize(const char* plain, std::size_t length) noexcept {
  std::size_t expansions = 0;
  for (std::size_t i = 0; i < length; ++i) {
    expansions += static_cast<std::uint8_t>(plain[i]) == kExpandedPlainByte;
  }
  return length + expansions;
}

std::size_t Encode(const char* plain, std::size_t length, char* out) noexcept {
  char* next = out;
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t scrambled = Scramble(static_cast<std::uint8_t>(plain[i]));
    if (scrambled == kStoredLineFeed) *next++ = static_cast<char>(kStoredCarriageReturn);
    *next++ = static_cast<char>(scrambled);
  }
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
