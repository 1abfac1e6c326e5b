// Date and time text from the Windows locale services, in the user's default
// locale, by the header's pictures.
#include <windows.h>

#include <climits>
#include <type_traits>

#include "platform/time_text.h"

namespace platform {
namespace {

int Capacity(std::size_t capacity) {
  return capacity > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(capacity);
}

class Win32TimeText final : public TimeText {
 public:
  void FormatTime(char* out, std::size_t capacity) noexcept override {
    if (GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_FORCE24HOURFORMAT, nullptr, "HH':'mm", out,
                       Capacity(capacity)) == 0) {
      out[0] = '\0';
    }
  }

  void FormatDate(char* out, std::size_t capacity) noexcept override {
    if (GetDateFormatA(LOCALE_USER_DEFAULT, 0, nullptr, "d MMM yyyy '-' ", out,
                       Capacity(capacity)) == 0) {
      out[0] = '\0';
    }
  }
};

}  // namespace

TimeText* DefaultTimeText() noexcept {
  // Never destroyed (see "Lifetime" in platform/env.h).
  static_assert(std::is_trivially_destructible_v<Win32TimeText>);
  static Win32TimeText timeText;
  return &timeText;
}

}  // namespace platform
