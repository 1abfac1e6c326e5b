/*
 * Maps two pages in one block and takes all access from the second; the destructor unmaps both.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/unreadable_memory.h"

namespace testing_support {

GuardedPages::GuardedPages() : pageSize_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
  void* pages =
      mmap(nullptr, 2 * pageSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED ||
      mprotect(static_cast<char*>(pages) + pageSize_, pageSize_, PROT_NONE) != 0) {
    // Without the guard page a read too far could go unnoticed, so the program stops.
    std::abort();
  }
  base_ = static_cast<char*>(pages);
}

GuardedPages::~GuardedPages() { munmap(base_, 2 * pageSize_); }

}  // namespace testing_support
