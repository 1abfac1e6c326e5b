/*
 * Formats integers by hand into the caller's buffer, whose size is not checked here. The named
 * form copies name and separator, then has the plain form add number, line feed and terminator.
 */
#include "logger/record_text.h"

#include <cstring>

namespace logger {

std::size_t WriteDecimal(std::int32_t value, char* out) noexcept {
  // The magnitude as unsigned, so that the most negative value has one too.
  std::uint32_t magnitude = static_cast<std::uint32_t>(value);
  // Unsigned negation wraps, so -2147483648 gives 2147483648.
  if (value < 0) magnitude = 0u - magnitude;
  char digits[kMaxDecimalLength];
  std::size_t count = 0;
  // Digits come lowest first (120 gives 0, 2, 1) and are copied out backwards; testing last gives
  // zero its one digit.
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  char* next = out;
  if (value < 0) *next++ = '-';
  while (count > 0) *next++ = digits[--count];
  return static_cast<std::size_t>(next - out);
}

void FormatIntegerRecord(std::int32_t value, char* out) noexcept {
  char* next = out + WriteDecimal(value, out);
  *next++ = '\n';
  *next = '\0';
}

void FormatNamedIntegerRecord(const char* name, std::size_t nameLength, std::int32_t value,
                              char* out) noexcept {
  std::memcpy(out, name, nameLength);
  char* next = out + nameLength;
  std::memcpy(next, kNameValueSeparator, kNameValueSeparatorLength);
  next += kNameValueSeparatorLength;
  FormatIntegerRecord(value, next);
}

}  // namespace logger
