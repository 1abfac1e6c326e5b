// The texts of integer and named-integer records, formatted as wsprintfA
// formats "%d\n" and "%s : %d\n", with no locale and no system call.
#ifndef LOGGER_LOGGER_RECORD_TEXT_H_
#define LOGGER_LOGGER_RECORD_TEXT_H_

#include <cstddef>
#include <cstdint>

namespace logger {

// The formatting buffer of one integer or named-integer record.
inline constexpr std::size_t kFormattingBufferSize = 256;

// A sign and ten digits.
inline constexpr std::size_t kMaxDecimalLength = 11;

inline constexpr char kNameValueSeparator[] = " : ";
inline constexpr std::size_t kNameValueSeparatorLength = sizeof kNameValueSeparator - 1;

// What a null name is written as: the text wsprintfA gives a null "%s".
inline constexpr char kNullNameText[] = "(null)";

// Writes value in signed decimal (no leading zeros, '-' before a negative
// value) without a terminator; answers the number of bytes written.
std::size_t WriteDecimal(std::int32_t value, char* out) noexcept;

// The zero-terminated text "<value>\n" in out, which holds at least
// kMaxDecimalLength + 2 bytes.
void FormatIntegerRecord(std::int32_t value, char* out) noexcept;

// The capacity FormatNamedIntegerRecord needs for a name of nameLength bytes,
// terminator included.
constexpr std::size_t NamedIntegerRecordCapacity(std::size_t nameLength) {
  return nameLength + kNameValueSeparatorLength + kMaxDecimalLength + 2;
}

// The zero-terminated text "<name> : <value>\n" in out, which holds at least
// NamedIntegerRecordCapacity(nameLength) bytes.
void FormatNamedIntegerRecord(const char* name, std::size_t nameLength, std::int32_t value,
                              char* out) noexcept;

}  // namespace logger

#endif  // LOGGER_LOGGER_RECORD_TEXT_H_
