// A host thread with a cancellation pending when it opens a session: the
// opening finishes (counter advanced, file opened, header written) and the
// cancellation takes effect at the thread's next cancellation point, outside
// the component, instead of ending the process.
#include <pthread.h>

#include <cstdlib>
#include <filesystem>

#include "tests/session/session_fixture.h"

namespace session_testing {
namespace {

constexpr int kCancelledAfterTheOpening = 0;
constexpr int kNotCancelled = 1;

class ThreadCancellationTest : public SessionTest {
 protected:
  static void* OpenWithCancelPending(void* self) {
    pthread_cancel(pthread_self());
    static_cast<ThreadCancellationTest*>(self)->Open("Net");
    pthread_testcancel();
    return nullptr;
  }

  int OpenFromCancelledThread() {
    pthread_t thread;
    if (pthread_create(&thread, nullptr, &OpenWithCancelPending, this) != 0) return kNotCancelled;
    void* result = nullptr;
    pthread_join(thread, &result);
    const bool opened = Counter(kNetKey) == 1 && std::filesystem::exists(SessionFile("Net0.lgr"));
    if (!opened) return kNotCancelled + 1;
    return result == PTHREAD_CANCELED ? kCancelledAfterTheOpening : kNotCancelled;
  }
};

TEST_F(ThreadCancellationTest, ACancelPendingDuringAnOpeningTakesEffectAfterIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(OpenFromCancelledThread()),
              ::testing::ExitedWithCode(kCancelledAfterTheOpening), "");
}

}  // namespace
}  // namespace session_testing
