#include "platform/time_text.h"

namespace platform {
namespace {

// Placeholder until the locale's pictures are implemented.
class PendingTimeText final : public TimeText {
 public:
  void FormatTime(char* out, std::size_t) noexcept override { out[0] = '\0'; }
  void FormatDate(char* out, std::size_t) noexcept override { out[0] = '\0'; }
};

}  // namespace

TimeText* DefaultTimeText() noexcept {
  static PendingTimeText timeText;
  return &timeText;
}

}  // namespace platform
