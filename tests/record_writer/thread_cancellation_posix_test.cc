// A host thread with a cancellation pending when it writes a record: the
// record is written whole and the cancellation takes effect at the thread's
// next cancellation point, outside the component.
#include <pthread.h>

#include <cstdlib>

#include "tests/record_writer/session_stream.h"

namespace record_writer_test {
namespace {

constexpr int kCancelledAfterTheRecord = 0;
constexpr int kNotCancelled = 1;
constexpr int kTraced = 2;

constexpr char kRecord[] = "written before the cancel took effect\n";

void* WriteWithCancelPending(void* logger) {
  pthread_cancel(pthread_self());
  static_cast<logger::LoggerObject*>(logger)->LogText(0, kRecord);
  pthread_testcancel();
  return nullptr;
}

int WriteFromCancelledThread(logger::LoggerObject& logger) {
  pthread_t thread;
  if (pthread_create(&thread, nullptr, &WriteWithCancelPending, &logger) != 0) return kNotCancelled;
  void* result = nullptr;
  pthread_join(thread, &result);
  if (!testing_support::TakeDebugTraces().empty()) return kTraced;
  return result == PTHREAD_CANCELED ? kCancelledAfterTheRecord : kNotCancelled;
}

using ThreadCancellationTest = SessionStreamTest;

TEST_F(ThreadCancellationTest, ACancelPendingDuringARecordTakesEffectAfterIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(WriteFromCancelledThread(logger_)),
              ::testing::ExitedWithCode(kCancelledAfterTheRecord), "");
  EXPECT_EQ(Plain(), kRecord);
}

}  // namespace
}  // namespace record_writer_test
