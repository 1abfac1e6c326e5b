/*
 * Commits two adjacent pages and bars access to the second; a failure of either step aborts.
 */
#include <windows.h>

#include <cstdlib>

#include "tests/support/unreadable_memory.h"

namespace testing_support {

GuardedPages::GuardedPages() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  pageSize_ = info.dwPageSize;
  void* pages = VirtualAlloc(nullptr, 2 * pageSize_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  // VirtualProtect fails without a place for the old protection.
  DWORD previous = 0;
  if (pages == nullptr ||
      !VirtualProtect(static_cast<char*>(pages) + pageSize_, pageSize_, PAGE_NOACCESS, &previous)) {
    std::abort();
  }
  base_ = static_cast<char*>(pages);
}

// MEM_RELEASE demands size 0 and frees both pages.
GuardedPages::~GuardedPages() { VirtualFree(base_, 0, MEM_RELEASE); }

}  // namespace testing_support
