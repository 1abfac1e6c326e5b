// The text of one record as a host would log it.
#ifndef LOGGER_BENCH_RECORD_TEXT_H_
#define LOGGER_BENCH_RECORD_TEXT_H_

#include <cstddef>
#include <string>

namespace bench {

// size bytes of printable ASCII, the last one a line feed. None of them is
// expanded by the session file's encoding, so every writer stores size bytes.
std::string RecordText(std::size_t size);

// size bytes cycling through all 256 byte values: the encoder's mixed input.
std::string AllByteValues(std::size_t size);

}  // namespace bench

#endif  // LOGGER_BENCH_RECORD_TEXT_H_
