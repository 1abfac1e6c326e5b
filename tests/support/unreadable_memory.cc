/*
 * Copies a text flush against the unreadable page; it must fit in one page.
 */
#include "tests/support/unreadable_memory.h"

#include <cstring>

namespace testing_support {

char* GuardedPages::PlaceAtEnd(const std::string& bytes) {
  char* start = unreadable() - bytes.size();
  std::memcpy(start, bytes.data(), bytes.size());
  return start;
}

}  // namespace testing_support
