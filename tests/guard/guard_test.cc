/*
 * Runs small bodies through platform::RunGuarded and checks that it answers true when the body
 * returned and false when a C++ throw or a memory fault ended it. The bodies record their progress
 * through the untyped context pointer, so a test can compare the answer with how far the body
 * really got. Later tests repeat this several times in a row, in nested regions and on several
 * threads at once. The faulting page belongs to a GuardedPages object that outlives the regions
 * using it.
 */
#include "platform/guard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/support/unreadable_memory.h"

namespace {

struct NotAStandardException {
  int code;
};

struct Probe {
  // Must be set before a body that touches the page runs; the returning and throwing bodies leave
  // it unread.
  testing_support::GuardedPages* pages = nullptr;
  // Raised on entry, before anything can fail, so a body that was cut short still counts.
  int runs = 0;
  bool reachedTheEnd = false;
};

void ReturnNormally(void* context) {
  Probe& probe = *static_cast<Probe*>(context);
  ++probe.runs;
  probe.reachedTheEnd = true;
}

void ThrowInteger(void* context) {
  ++static_cast<Probe*>(context)->runs;
  throw 7;
}

void ThrowNonStandardType(void* context) {
  ++static_cast<Probe*>(context)->runs;
  throw NotAStandardException{3};
}

void ThrowStandardException(void* context) {
  ++static_cast<Probe*>(context)->runs;
  throw std::runtime_error("thrown in a region");
}

void ReadUnreadableMemory(void* context) {
  Probe& probe = *static_cast<Probe*>(context);
  ++probe.runs;
  // Volatile keeps the compiler from dropping a read whose value is unused.
  const volatile char* at = probe.pages->unreadable();
  static_cast<void>(*at);
  probe.reachedTheEnd = true;
}

void WriteUnreadableMemory(void* context) {
  Probe& probe = *static_cast<Probe*>(context);
  ++probe.runs;
  volatile char* at = probe.pages->unreadable();
  *at = 1;
  probe.reachedTheEnd = true;
}

TEST(GuardTest, AnswersWhetherTheBodyRanToItsEnd) {
  testing_support::GuardedPages pages;
  struct Case {
    const char* name;
    platform::GuardedBody body;
    bool finished;
  } cases[] = {
      {"returns", &ReturnNormally, true},
      {"throws an int", &ThrowInteger, false},
      {"throws a non-standard type", &ThrowNonStandardType, false},
      {"throws a standard exception", &ThrowStandardException, false},
      {"reads an unreadable page", &ReadUnreadableMemory, false},
      {"writes an unreadable page", &WriteUnreadableMemory, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Probe probe;
    probe.pages = &pages;
    EXPECT_EQ(platform::RunGuarded(c.body, &probe), c.finished);
    // A body that was skipped would give 0, one restarted after its fault 2.
    EXPECT_EQ(probe.runs, 1);
    EXPECT_EQ(probe.reachedTheEnd, c.finished);
  }
}

// A region whose fault handling stopped working after the first fault (a
// signal left blocked, a frame left on the chain) fails on a later round.
TEST(GuardTest, EveryFaultInARowIsContained) {
  testing_support::GuardedPages pages;
  // From the second round on, the fault follows a normal return, and the throw always follows a
  // fault, so each kind of exit is tried after another.
  for (int round = 0; round < 5; ++round) {
    Probe probe;
    probe.pages = &pages;
    EXPECT_FALSE(platform::RunGuarded(&ReadUnreadableMemory, &probe)) << "round " << round;
    EXPECT_FALSE(platform::RunGuarded(&ThrowInteger, &probe)) << "round " << round;
    EXPECT_TRUE(platform::RunGuarded(&ReturnNormally, &probe)) << "round " << round;
  }
}

struct Nesting {
  testing_support::GuardedPages* pages;
  platform::GuardedBody innerBody;
  // Starts true, so a false can only be the inner region's stored answer.
  bool innerFinished = true;
  bool outerGotPastInner = false;
};

void RunInnerRegion(void* context) {
  Nesting& nesting = *static_cast<Nesting*>(context);
  Probe inner;
  inner.pages = nesting.pages;
  nesting.innerFinished = platform::RunGuarded(nesting.innerBody, &inner);
  // Stays unset if the inner fault unwinds straight to the outer region.
  nesting.outerGotPastInner = true;
}

// The inner region has already returned when the read faults, so only the outer one is left to
// take it.
void FaultAfterInnerRegion(void* context) {
  RunInnerRegion(context);
  Nesting& nesting = *static_cast<Nesting*>(context);
  const volatile char* at = nesting.pages->unreadable();
  static_cast<void>(*at);
}

TEST(GuardTest, TheInnermostRegionCatches) {
  testing_support::GuardedPages pages;
  for (platform::GuardedBody innerBody : {&ReadUnreadableMemory, &ThrowNonStandardType}) {
    Nesting nesting{&pages, innerBody};
    EXPECT_TRUE(platform::RunGuarded(&RunInnerRegion, &nesting));
    EXPECT_FALSE(nesting.innerFinished);
    EXPECT_TRUE(nesting.outerGotPastInner);
  }
  // After an inner region ended normally, a fault belongs to the outer one.
  Nesting nesting{&pages, &ReturnNormally};
  EXPECT_FALSE(platform::RunGuarded(&FaultAfterInnerRegion, &nesting));
  EXPECT_TRUE(nesting.innerFinished);
  EXPECT_TRUE(nesting.outerGotPastInner);
}

TEST(GuardTest, ThreadsContainTheirOwnFaults) {
  testing_support::GuardedPages pages;
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  // Each thread writes only its own element, so no lock is needed, and the totals are read after
  // the joins.
  std::vector<int> contained(kThreads, 0);
  std::vector<int> finished(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        Probe probe;
        probe.pages = &pages;
        // Odd threads fault, even ones do not, at the same time.
        const platform::GuardedBody body = t % 2 ? &ReadUnreadableMemory : &ReturnNormally;
        (platform::RunGuarded(body, &probe) ? finished : contained)[t]++;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    // Thread 1 must count 200 contained and 0 finished, thread 0 the reverse.
    EXPECT_EQ(contained[t], t % 2 ? kRounds : 0) << "thread " << t;
    EXPECT_EQ(finished[t], t % 2 ? 0 : kRounds) << "thread " << t;
  }
}

}  // namespace
