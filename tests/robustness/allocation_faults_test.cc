// Allocations of the language's own (operator new: the growing strings that
// paths, keys and the header are built in) fail one by one, the Nth of a
// Logger's session and records, for N = 1, 2, ... until none is left to fail.
// A failure may cost the session its stream or a stored value, never more:
// no exception reaches the host, nothing leaks, and the lock stays free.
//
// This program replaces the global operator new; it counts and fails only
// while a test has armed it on the calling thread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "logger/debug_trace.h"
#include "tests/robustness/robustness_support.h"
#include "tests/support/debug_trace_recorder.h"

namespace {

thread_local bool countingAllocations = false;
thread_local long allocationsCounted = 0;
thread_local long failingAllocation = 0;

void* Allocate(std::size_t size) {
  if (countingAllocations && ++allocationsCounted == failingAllocation) throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace robustness {
namespace {

// Counts (and fails the planned one of) this thread's allocations for its
// life.
class ArmedAllocations {
 public:
  explicit ArmedAllocations(long failAt) {
    allocationsCounted = 0;
    failingAllocation = failAt;
    countingAllocations = true;
  }
  ~ArmedAllocations() { countingAllocations = false; }
  long counted() const { return allocationsCounted; }
};

TEST(AllocationFaultTest, EveryFailingAllocationOfASessionIsAnswered) {
  testing_support::ScratchStore store;
  const std::string longName(300, 'n');
  const std::string records = "record\n-1\nname : 2\n" + longName + " : 3\n<x/>\n";
  char rendering[] = "<x/>";
  TextNode node(rendering);
  long failAt = 1;
  for (;; ++failAt) {
    SCOPED_TRACE("failing allocation " + std::to_string(failAt));
    testing_support::TakeDebugTraces();
    testing_support::ScratchDirectory directory;
    const std::string host = directory.path();  // the test's own allocations come first
    LoggerPointer logger = NewLogger();
    bool answered = false;
    bool escaped = false;
    bool opened = false;
    long counted = 0;
    {
      ArmedAllocations armed(failAt);
      try {
        answered = logger->OpenSession(host.c_str(), "Alloc", -1);
        opened = ObjectOf(*logger).file != nullptr;
        logger->LogText(0, "record\n");
        logger->LogInteger(0, -1);
        logger->LogNamedInteger(0, "name", 2);
        logger->LogNamedInteger(0, longName.c_str(), 3);
        logger->LogXmlNode(0, &node);
      } catch (...) {
        escaped = true;
      }
      counted = armed.counted();
    }
    EXPECT_FALSE(escaped) << "an exception reached the host";
    if (!escaped) {
      EXPECT_TRUE(answered);
    }
    EXPECT_TRUE(LockIsFree(ObjectOf(*logger)));
    std::vector<std::string> traces = testing_support::TakeDebugTraces();
    const std::vector<std::string> refusals = testing_support::TakeRefusals(traces);
    EXPECT_EQ(traces, std::vector<std::string>{});
    // A session left without its file says why.
    if (answered && !opened) {
      EXPECT_FALSE(refusals.empty());
    }
    // The number depends on which store call lost its allocation.
    const std::vector<std::string> files = FilesUnder(LogDirectory(directory.path()));
    ASSERT_EQ(files.size(), opened ? 1u : 0u);
    if (opened) {
      EXPECT_EQ(ReadRecords(LogDirectory(directory.path()) / files[0]), records);
    }
    if (counted < failAt || HasFailure()) break;  // nothing was left to fail
  }
  ReportFigure("operator new fault points injected", failAt - 1);
}

}  // namespace
}  // namespace robustness
