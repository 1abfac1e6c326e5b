// The current local date and time as text, in the user's locale.
//
// Contract: each call fetches the clock anew and writes a zero-terminated text
// of at most capacity - 1 bytes into out (capacity >= 1); when formatting
// fails, out holds the empty text. Never throws.
#ifndef LOGGER_PLATFORM_TIME_TEXT_H_
#define LOGGER_PLATFORM_TIME_TEXT_H_

#include <cstddef>

namespace platform {

class TimeText {
 public:
  // The 24-hour time by the picture "HH':'mm", e.g. "09:05".
  virtual void FormatTime(char* out, std::size_t capacity) noexcept = 0;
  // The date by the picture "d MMM yyyy '-' ", e.g. "7 Mar 2026 - ".
  virtual void FormatDate(char* out, std::size_t capacity) noexcept = 0;

 protected:
  // Protected and trivial: see "Lifetime" in platform/env.h.
  ~TimeText() = default;
};

TimeText* DefaultTimeText() noexcept;

}  // namespace platform

#endif  // LOGGER_PLATFORM_TIME_TEXT_H_
