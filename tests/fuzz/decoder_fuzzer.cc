// The session file encoding under arbitrary bytes:
//   - any stored bytes decode without a fault, never to more bytes than stored;
//   - decoding in any chunking gives what decoding the whole gives;
//   - the same bytes taken as plain records encode to EncodedSize bytes, with
//     every stored 0x0A preceded by its 0x0D, and decode back to themselves.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "format/encoding.h"
#include "tests/fuzz/require.h"

namespace {

// Decodes stored in chunks whose sizes a generator seeded by seed picks, from
// empty chunks up to a few hundred bytes.
std::string DecodeInChunks(const std::string& stored, std::uint32_t seed) {
  std::minstd_rand random(seed);
  format::Decoder decoder;
  std::string plain;
  std::size_t offset = 0;
  while (offset < stored.size()) {
    const std::size_t chunk = std::min<std::size_t>(random() % 300, stored.size() - offset);
    decoder.Feed(stored.data() + offset, chunk, plain);
    offset += chunk;
  }
  decoder.Finish(plain);
  return plain;
}

std::string DecodeByteByByte(const std::string& stored) {
  format::Decoder decoder;
  std::string plain;
  for (char byte : stored) decoder.Feed(&byte, 1, plain);
  decoder.Finish(plain);
  return plain;
}

void CheckEncoding(const std::string& plain) {
  const std::size_t size = format::EncodedSize(plain.data(), plain.size());
  std::string stored(size, '\0');
  REQUIRE(format::Encode(plain.data(), plain.size(), stored.data()) == size);
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] == '\n') REQUIRE(i > 0 && stored[i - 1] == '\r');
  }
  REQUIRE(format::Decode(stored) == plain);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const std::uint32_t seed = provider.ConsumeIntegral<std::uint32_t>();
  const std::string bytes = provider.ConsumeRemainingBytesAsString();

  const std::string whole = format::Decode(bytes);
  REQUIRE(whole.size() <= bytes.size());
  REQUIRE(DecodeInChunks(bytes, seed) == whole);
  REQUIRE(DecodeByteByByte(bytes) == whole);

  CheckEncoding(bytes);
  return 0;
}
