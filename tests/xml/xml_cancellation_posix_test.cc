// A host thread cancelled inside its own RenderText: the cancellation is no
// fault of the host object. It unwinds the thread through the Logger, with no
// message, no record and no ReleaseText, and the process goes on.
#include <pthread.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/debug_trace_recorder.h"
#include "tests/support/inert_unknown.h"
#include "tests/xml/session_under_test.h"

namespace xml_testing {
namespace {

constexpr int kCancelledInRenderText = 0;
constexpr int kNotCancelled = 1;
constexpr int kOtherCalls = 2;
constexpr int kTraced = 3;

// A node whose rendering reaches a cancellation point.
class CancellationPointNode final : public testing_support::InertUnknown<XmlNode> {
 public:
  LoggerResult LOGGER_CALL RenderText(char** text, int32_t*, int32_t*, int32_t, int32_t, int32_t,
                                      int32_t, int32_t) override {
    ++renders;
    pthread_testcancel();
    *text = rendering;
    return 0;
  }
  LoggerResult LOGGER_CALL ReleaseText(char*) override { return ++releases, 0; }

  char rendering[8] = "<node/>";
  int renders = 0;
  int releases = 0;
};

struct CancelledLog {
  logger::LoggerObject* logger;
  CancellationPointNode* node;
};

void* LogWithCancelPending(void* context) {
  const CancelledLog& log = *static_cast<CancelledLog*>(context);
  pthread_cancel(pthread_self());
  log.logger->LogXmlNode(0, log.node);
  return nullptr;
}

int LogFromCancelledThread(SessionUnderTest& session) {
  CancellationPointNode node;
  CancelledLog log{&session.logger, &node};
  pthread_t thread;
  if (pthread_create(&thread, nullptr, &LogWithCancelPending, &log) != 0) return kNotCancelled;
  void* result = nullptr;
  pthread_join(thread, &result);
  if (!testing_support::TakeDebugTraces().empty()) return kTraced;
  if (node.renders != 1 || node.releases != 0) return kOtherCalls;
  return result == PTHREAD_CANCELED ? kCancelledInRenderText : kNotCancelled;
}

TEST(XmlCancellationTest, ACancelInsideRenderTextUnwindsTheThreadThroughTheLogger) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SessionUnderTest session(0);
  ASSERT_TRUE(session.open());
  EXPECT_EXIT(std::exit(LogFromCancelledThread(session)),
              ::testing::ExitedWithCode(kCancelledInRenderText), "");
  EXPECT_EQ(session.Written(), "");
}

}  // namespace
}  // namespace xml_testing
