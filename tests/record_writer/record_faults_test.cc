/*
 * Makes the writing of a record fail at an allocation, while its text is read or while it is
 * copied, and checks that nothing is stored and one message is traced. The fault tests read the
 * outcome from the session file and from the trace list, which the fixture empties beforehand;
 * three of them also write from a second thread to test the lock. The last test lets eight threads
 * write through one Logger, then cuts the decoded file at its line feeds and compares the lines
 * with the records sent.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "logger/debug_trace.h"
#include "platform/env.h"
#include "tests/record_writer/session_stream.h"
#include "tests/support/fault_injection.h"
#include "tests/support/unreadable_memory.h"

namespace record_writer_test {
namespace {

const std::vector<std::string> kOneFaultMessage = {logger::kRecordFaultMessage};

class RecordFaultTest : public SessionStreamTest {
 protected:
  // A record written from another thread gets through only when the lock was
  // left behind free.
  void ExpectLockFreeForAnotherThread() {
    const std::string before = Plain();
    // The lock lets its holder enter again, so a record from the faulting thread would prove
    // nothing. Were the lock still held, the new thread would block and this test would hang in
    // join.
    std::thread writer([this] { logger_.LogText(0, "after the fault\n"); });
    writer.join();
    EXPECT_EQ(Plain(), before + "after the fault\n");
  }
};

TEST_F(RecordFaultTest, AWorkingCopyThatCannotBeAllocatedDropsTheRecordWithOneMessage) {
  logger_.level = 0;
  {
    testing_support::ScopedFailingMemory failFirstAllocation(1);
    logger_.LogText(0, "lost\n");
  }
  EXPECT_EQ(Stored(), "");
  EXPECT_EQ(testing_support::TakeDebugTraces(), kOneFaultMessage);
  ExpectLockFreeForAnotherThread();
}

TEST_F(RecordFaultTest, ALongNameWhoseBufferCannotBeAllocatedDropsTheRecordWithOneMessage) {
  logger_.level = 0;
  // Far past the 240 characters that fit the formatting buffer, so the first allocation, the one
  // that fails, is for the name. A short name would lose the working copy instead, as in the test
  // above.
  const std::string longName(1000, 'n');
  {
    testing_support::ScopedFailingMemory failFirstAllocation(1);
    logger_.LogNamedInteger(0, longName.c_str(), 1);
  }
  EXPECT_EQ(Stored(), "");
  EXPECT_EQ(testing_support::TakeDebugTraces(), kOneFaultMessage);
}

TEST_F(RecordFaultTest, ATextRunningIntoUnreadableMemoryDropsTheRecordWithOneMessage) {
  testing_support::GuardedPages pages;
  const char* text = pages.PlaceAtEnd("no terminator before the unreadable page");
  logger_.level = 0;
  logger_.LogText(0, text);
  EXPECT_EQ(Stored(), "");
  EXPECT_EQ(testing_support::TakeDebugTraces(), kOneFaultMessage);
  ExpectLockFreeForAnotherThread();
  logger_.LogText(0, "same thread\n");
  EXPECT_EQ(Plain(), "after the fault\nsame thread\n");
}

// Memory that hands out an unwritable block, so the copy into it faults after
// the allocation, and that records what is given back.
class UnwritableMemory final : public platform::Memory {
 public:
  explicit UnwritableMemory(void* block) : block_(block) {}
  void* Allocate(std::size_t) noexcept override { return block_; }
  // Only notes the pointer, as the block belongs to the guarded pages. A working copy released
  // twice would leave two entries, a leaked one none.
  void Free(void* block) noexcept override { freed.push_back(block); }
  std::vector<void*> freed;

 private:
  void* block_;
};

TEST_F(RecordFaultTest, AFaultAfterTheAllocationReleasesTheWorkingCopyOnce) {
  testing_support::GuardedPages pages;
  UnwritableMemory memory(pages.unreadable());
  platform::Env env = platform::DefaultEnv();
  env.memory = &memory;
  logger_.level = 0;
  {
    // Ends before the lock check below, whose record would otherwise fault in the same unwritable
    // block.
    platform::ScopedEnvForTesting scope(env);
    logger_.LogText(0, "copied into an unwritable block\n");
  }
  EXPECT_EQ(memory.freed, std::vector<void*>{pages.unreadable()});
  EXPECT_EQ(Stored(), "");
  EXPECT_EQ(testing_support::TakeDebugTraces(), kOneFaultMessage);
  ExpectLockFreeForAnotherThread();
}

using ConcurrentRecordsTest = SessionStreamTest;

// Counts working copies alive at once: under the lock there is never more
// than one (the stream's own lock alone would keep the bytes together).
class InFlightMemory final : public platform::Memory {
 public:
  void* Allocate(std::size_t size) noexcept override {
    const int now = ++inFlight_;
    int seen = mostAtOnce.load();
    // Raises the maximum without a lock. A failed exchange reloads seen, so a thread with now = 1
    // stops once another has stored 2 instead of overwriting it.
    while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {
    }
    return platform::DefaultMemory()->Allocate(size);
  }
  void Free(void* block) noexcept override {
    --inFlight_;
    platform::DefaultMemory()->Free(block);
  }
  std::atomic<int> mostAtOnce{0};

 private:
  std::atomic<int> inFlight_{0};
};

// Records of varying length with the byte that is stored as two in them, so
// that any interleaving or split would show in the decoded lines.
std::string RecordOf(int thread, int number) {
  std::string record = "thread " + std::to_string(thread) + " record " + std::to_string(number);
  // Both lengths follow from the number, so the test can rebuild the record later. RecordOf(1, 5)
  // is "thread 1 record 5", five 0xCD bytes, 35 letters b and the line feed.
  record.append(static_cast<std::size_t>(number % 37), static_cast<char>(0xCD));
  record.append(static_cast<std::size_t>((number * 7) % 50), static_cast<char>('a' + thread));
  return record + "\n";
}

TEST_F(ConcurrentRecordsTest, EveryRecordStandsWholeInTheFile) {
  constexpr int kThreads = 8;
  constexpr int kRecordsPerThread = 300;
  logger_.level = 0;
  InFlightMemory memory;
  platform::Env env = platform::DefaultEnv();
  env.memory = &memory;
  platform::ScopedEnvForTesting scope(env);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      for (int n = 0; n < kRecordsPerThread; ++n) {
        // Without its line feed a record has at most 104 characters, which fits the formatting
        // buffer, so named records allocate nothing that would count as a second working copy.
        const std::string record = RecordOf(t, n);
        if (n % 2) {
          logger_.LogText(0, record.c_str());
        } else {
          // Every other record is formatted by LogNamedInteger.
          logger_.LogNamedInteger(0, record.substr(0, record.size() - 1).c_str(), n);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(memory.mostAtOnce.load(), 1);

  // The order among threads is open, so lines are compared as a multiset, which still shows a
  // record lost or written twice.
  std::multiset<std::string> expected;
  for (int t = 0; t < kThreads; ++t) {
    for (int n = 0; n < kRecordsPerThread; ++n) {
      const std::string record = RecordOf(t, n);
      expected.insert(
          n % 2 ? record : record.substr(0, record.size() - 1) + " : " + std::to_string(n) + "\n");
    }
  }
  std::multiset<std::string> found;
  const std::string plain = Plain();
  for (std::size_t start = 0; start < plain.size();) {
    const std::size_t end = plain.find('\n', start);
    // Has to end the test: npos + 1 wraps to 0, and the loop would start over without end.
    ASSERT_NE(end, std::string::npos) << "the file ends inside a record";
    found.insert(plain.substr(start, end + 1 - start));
    start = end + 1;
  }
  EXPECT_EQ(found, expected);
  EXPECT_TRUE(testing_support::TakeDebugTraces().empty());
}

}  // namespace
}  // namespace record_writer_test
