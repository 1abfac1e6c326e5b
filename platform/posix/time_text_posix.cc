// Date and time text on POSIX by the Windows pictures, in the user's LC_TIME
// locale as the environment names it. The locale is made for each call and
// used through strftime_l, so the host's own locale is never changed.
#include <locale.h>
#include <time.h>

#include <cstdio>
#include <type_traits>

#include "platform/time_text.h"

namespace platform {
namespace {

// The environment's LC_TIME locale, or "C" when it names none that exists,
// as a program that calls setlocale(LC_ALL, "") would be left with.
locale_t UserTimeLocale() {
  locale_t locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) {
    locale = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
  }
  return locale;
}

bool LocalNow(tm* now) {
  tzset();
  const time_t seconds = time(nullptr);
  return seconds != static_cast<time_t>(-1) && localtime_r(&seconds, now) != nullptr;
}

// strftime_l into out; the empty text when the clock, the locale or the room
// fails.
void FormatNow(const char* picture, char* out, std::size_t capacity, const tm* now) {
  out[0] = '\0';
  const locale_t locale = UserTimeLocale();
  if (locale == static_cast<locale_t>(0)) return;
  if (strftime_l(out, capacity, picture, now, locale) == 0) out[0] = '\0';
  freelocale(locale);
}

class LocaleTimeText final : public TimeText {
 public:
  void FormatTime(char* out, std::size_t capacity) noexcept override {
    tm now{};
    if (!LocalNow(&now)) {
      out[0] = '\0';
      return;
    }
    FormatNow("%H:%M", out, capacity, &now);
  }

  // "d MMM yyyy '-' ": the day has no leading zero, which strftime has no
  // portable conversion for, so it is written first and the rest appended.
  void FormatDate(char* out, std::size_t capacity) noexcept override {
    out[0] = '\0';
    tm now{};
    if (!LocalNow(&now)) return;
    const int day = std::snprintf(out, capacity, "%d ", now.tm_mday);
    if (day < 0 || static_cast<std::size_t>(day) >= capacity) {
      out[0] = '\0';
      return;
    }
    FormatNow("%b %Y - ", out + day, capacity - static_cast<std::size_t>(day), &now);
    if (out[day] == '\0') out[0] = '\0';
  }
};

}  // namespace

TimeText* DefaultTimeText() noexcept {
  // Never destroyed (see "Lifetime" in platform/env.h).
  static_assert(std::is_trivially_destructible_v<LocaleTimeText>);
  static LocaleTimeText timeText;
  return &timeText;
}

}  // namespace platform
