// A memory fault in the host's own IsSuppressed lies outside every guarded
// region: it must reach the host as the fault it is (here: the default
// action, death by SIGSEGV), even after the Logger's fault handler has been
// installed by earlier records.
#include <gtest/gtest.h>
#include <signal.h>

#include "tests/robustness/robustness_support.h"
#include "tests/support/unreadable_memory.h"
#include "tests/xml/host_objects.h"

namespace robustness {
namespace {

// The host's own handling is the default action, set explicitly because a
// sanitizer runtime has its handler in place from the start.
void FaultInIsSuppressed(const std::string& directory) {
  signal(SIGSEGV, SIG_DFL);
  testing_support::GuardedPages pages;
  LoggerPointer logger = NewLogger();
  logger->OpenSession(directory.c_str(), "HostFault", 0);
  logger->LogText(0, "a record first, so the fault handler is in place\n");
  xml_testing::FakeDocument document;
  document.script.suppressedFault = xml_testing::Fault::kReadUnreadable;
  document.script.unreadable = pages.unreadable();
  logger->LogXmlDocument(0, &document);
  std::exit(0);  // the fault was swallowed
}

TEST(HostFaultDeathTest, AMemoryFaultInIsSuppressedReachesTheHost) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing_support::ScratchDirectory directory;
  testing_support::ScratchStore store;
  EXPECT_EXIT(FaultInIsSuppressed(directory.path()), testing::KilledBySignal(SIGSEGV), "");
}

}  // namespace
}  // namespace robustness
