// A readable page followed by one that cannot be read: a text placed at the
// end of the first page runs into unreadable memory before it ends.
#ifndef LOGGER_TESTS_SUPPORT_UNREADABLE_MEMORY_H_
#define LOGGER_TESTS_SUPPORT_UNREADABLE_MEMORY_H_

#include <cstddef>
#include <string>

namespace testing_support {

class GuardedPages {
 public:
  GuardedPages();  // mmap / VirtualAlloc of two pages, the second made inaccessible
  ~GuardedPages();
  GuardedPages(const GuardedPages&) = delete;
  GuardedPages& operator=(const GuardedPages&) = delete;

  // Copies bytes (no terminator) so that they end exactly at the unreadable
  // page; answers where they begin.
  char* PlaceAtEnd(const std::string& bytes);
  // The first byte that cannot be read.
  char* unreadable() const { return base_ + pageSize_; }
  std::size_t pageSize() const { return pageSize_; }

 private:
  char* base_ = nullptr;
  std::size_t pageSize_ = 0;
};

}  // namespace testing_support

#endif  // LOGGER_TESTS_SUPPORT_UNREADABLE_MEMORY_H_
