/*
 * Keeps one pointer per thread, overwritten by each note and emptied by each take; the text must
 * outlive it.
 */
#include "platform/refusal.h"

namespace platform {
namespace {

thread_local const char* latestRefusal = nullptr;

}  // namespace

void NoteRefusal(const char* reason) noexcept { latestRefusal = reason; }

const char* TakeRefusal() noexcept {
  const char* reason = latestRefusal;
  latestRefusal = nullptr;
  return reason;
}

}  // namespace platform
