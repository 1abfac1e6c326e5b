#include "format/encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scratch_directory.h"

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

// Release 1.0.0 stored these bytes, and every later writer and reader must
// agree: the addend (0x3D) and the 0x0D before a stored 0x0A are frozen. The
// stored bytes are written out here, not derived from the constants.
TEST(EncodingTest, StoresTheBytesOfRelease100) {
  using namespace std::string_literals;
  const struct {
    std::string plain;
    std::string stored;
  } cases[] = {
      {"A", "\x7E"},
      {"\0"s, "\x3D"},
      {"\n", "\x47"},
      {"\r", "\x4A"},
      {"\xCD", "\r\n"},  // the one byte stored as two
      {"\xD0", "\r"},    // a lone 0x0D, which is data
      {"\xC3", "\0"s},
      {"\xDD", "\x1A"},  // Ctrl-Z, no end of file
      {"\xFF", "\x3C"},
      {"Retries : 12\n", "\x8F\xA2\xB1\xAF\xA6\xA2\xB0\x5D\x77\x5D\x6E\x6F\x47"},
      // Longer than a block of the encoder, with the expanded byte inside it.
      {"0123456789\xCD"
       "abcdefghi",
       "mnopqrstuv\r\n\x9E\x9F\xA0\xA1\xA2\xA3\xA4\xA5\xA6"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format::EncodeToString(c.plain), c.stored) << testing::PrintToString(c.plain);
    EXPECT_EQ(format::Decode(c.stored), c.plain) << testing::PrintToString(c.stored);
  }
}

// A session file that release 1.0.0 wrote through its exports, header
// included, beside the text it holds (data/Released0.txt).
TEST(EncodingTest, TheSessionFileOfRelease100DecodesToItsText) {
  const auto stored = testing_support::ReadWholeFile(LOGGER_FORMAT_DATA_DIR "/Released0.lgr");
  const auto plain = testing_support::ReadWholeFile(LOGGER_FORMAT_DATA_DIR "/Released0.txt");
  ASSERT_TRUE(stored && plain) << "no fixture in " LOGGER_FORMAT_DATA_DIR;
  EXPECT_EQ(format::Decode(*stored), *plain);
  EXPECT_EQ(format::EncodeToString(*plain), *stored);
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

// The format's definition, one byte at a time.
std::string EncodeByteByByte(const std::string& plain) {
  std::string stored;
  for (char byte : plain) {
    const char scrambled = static_cast<char>(format::Scramble(static_cast<std::uint8_t>(byte)));
    if (scrambled == '\n') stored.push_back('\r');
    stored.push_back(scrambled);
  }
  return stored;
}

// Encode takes blocks of several bytes where it can: the expanded byte must
// be found at every position of a block and of the bytes left over after the
// last block, also among neighbours that scramble to 0x09 and 0x0B.
TEST(EncodingTest, TheExpandedByteIsFoundAtEveryPosition) {
  const char expanded = static_cast<char>(format::kExpandedPlainByte);
  const char neighbours[] = {'x', static_cast<char>(expanded - 1), static_cast<char>(expanded + 1)};
  for (const char filler : neighbours) {
    for (std::size_t length = 1; length <= 50; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        std::string plain(length, filler);
        plain[at] = expanded;
        EXPECT_EQ(format::EncodeToString(plain), EncodeByteByByte(plain))
            << "length " << length << " at " << at;
      }
    }
  }
}

// A reader accepts a file that ends anywhere: what it decodes is a prefix of
// the records, and a cut between the two bytes of a pair leaves the 0x0D as
// an ordinary byte.
TEST(EncodingTest, AFileCutAnywhereDecodesToWhatWasStored) {
  const char expanded = static_cast<char>(format::kExpandedPlainByte);
  const std::string plain = std::string("Retries : 12\n") + expanded + "ab" + expanded + "\n";
  const std::string stored = format::EncodeToString(plain);
  for (std::size_t cut = 0; cut <= stored.size(); ++cut) {
    SCOPED_TRACE(cut);
    std::string decoded = format::Decode(stored.substr(0, cut));
    const bool cutInsidePair = cut > 0 && cut < stored.size() && stored[cut - 1] == '\r';
    if (cutInsidePair) {
      EXPECT_EQ(decoded.back(), static_cast<char>(format::Unscramble(0x0D)));
      decoded.pop_back();
    }
    EXPECT_EQ(decoded, plain.substr(0, decoded.size()));
    EXPECT_EQ(format::EncodedSize(decoded.data(), decoded.size()), cut - cutInsidePair);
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
