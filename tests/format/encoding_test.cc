#include "format/encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string AllByteValues() {
  std::string plain;
  for (int value = 0; value < 256; ++value) plain.push_back(static_cast<char>(value));
  return plain;
}

TEST(EncodingTest, EveryByteValueRoundTrips) {
  const std::string plain = AllByteValues() + AllByteValues();
  EXPECT_EQ(format::Decode(format::EncodeToString(plain)), plain);
}

TEST(EncodingTest, OnlyTheByteThatScramblesToLineFeedIsExpanded) {
  const std::string plain = AllByteValues();
  const std::string stored = format::EncodeToString(plain);
  ASSERT_EQ(stored.size(), plain.size() + 1);
  std::size_t carriageReturnsBeforeLineFeed = 0;
  for (std::size_t i = 0; i + 1 < stored.size(); ++i) {
    carriageReturnsBeforeLineFeed += stored[i] == '\r' && stored[i + 1] == '\n';
  }
  EXPECT_EQ(carriageReturnsBeforeLineFeed, 1u);
  EXPECT_EQ(format::Scramble(format::kExpandedPlainByte), 0x0A);
}

TEST(EncodingTest, StoredLengthIsPlainPlusOnePerExpandedByte) {
  const char expanded = static_cast<char>(format::kExpandedPlainByte);
  const std::string plain = std::string("ab") + expanded + "\n" + expanded + expanded;
  EXPECT_EQ(format::EncodedSize(plain.data(), plain.size()), plain.size() + 3);
  EXPECT_EQ(format::EncodeToString(plain).size(), plain.size() + 3);
}

TEST(EncodingTest, AnyChunkingDecodesLikeTheWhole) {
  const std::string plain = AllByteValues() + "Retries : 12\n" + AllByteValues();
  const std::string stored = format::EncodeToString(plain);
  for (std::size_t chunk : {1u, 2u, 3u, 7u, 255u, 256u}) {
    format::Decoder decoder;
    std::string decoded;
    for (std::size_t at = 0; at < stored.size(); at += chunk) {
      decoder.Feed(stored.data() + at, std::min(chunk, stored.size() - at), decoded);
    }
    decoder.Finish(decoded);
    EXPECT_EQ(decoded, plain) << "chunk " << chunk;
  }
}

TEST(EncodingTest, ALoneCarriageReturnIsData) {
  // 0x0D not followed by 0x0A, in the middle and at the very end.
  const std::string stored = "\rA\r";
  const std::string decoded = format::Decode(stored);
  ASSERT_EQ(decoded.size(), 3u);
  EXPECT_EQ(decoded[0], static_cast<char>(format::Unscramble(0x0D)));
  EXPECT_EQ(decoded[1], static_cast<char>(format::Unscramble('A')));
  EXPECT_EQ(decoded[2], static_cast<char>(format::Unscramble(0x0D)));
}

TEST(EncodingTest, AHeldCarriageReturnWaitsForTheNextChunk) {
  const char expanded = static_cast<char>(format::kExpandedPlainByte);
  const std::string stored = format::EncodeToString(std::string(1, expanded));
  ASSERT_EQ(stored, "\r\n");
  format::Decoder decoder;
  std::string decoded;
  decoder.Feed(stored.data(), 1, decoded);
  EXPECT_TRUE(decoded.empty());
  EXPECT_TRUE(decoder.holdingCarriageReturn());
  decoder.Feed(stored.data() + 1, 1, decoded);
  EXPECT_EQ(decoded, std::string(1, expanded));
}

}  // namespace
