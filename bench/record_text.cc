/*
 * Fills benchmark buffers from fixed patterns by index, so equal sizes give equal bytes.
 */
#include "bench/record_text.h"

namespace bench {

std::string RecordText(std::size_t size) {
  static constexpr char kWords[] = "session 42 opened by host; retries 3, state ready. ";
  std::string text(size, ' ');
  // The divisor leaves out the array's terminating zero, which would otherwise enter the text.
  for (std::size_t i = 0; i < size; ++i) text[i] = kWords[i % (sizeof kWords - 1)];
  if (size > 0) text.back() = '\n';
  return text;
}

std::string AllByteValues(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 256);
  return bytes;
}

}  // namespace bench
