// Faults raised while a host object renders or takes its text back, or while
// its text is written: each is contained, reported once with the right
// message, and the Logger goes on writing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logger/debug_trace.h"
#include "tests/support/debug_trace_recorder.h"
#include "tests/support/unreadable_memory.h"
#include "tests/xml/host_objects.h"
#include "tests/xml/session_under_test.h"

namespace {

using testing_support::TakeDebugTraces;
using xml_testing::Fault;
using xml_testing::SessionUnderTest;
using Strings = std::vector<std::string>;

char kRendering[] = "<order/>";
char kNextRendering[] = "<next/>";

enum class Rendering { kReadable, kUnreadablePointer, kRunsIntoUnreadable };

struct FaultCase {
  const char* name;
  Fault renderFault;
  Fault releaseFault;
  Rendering rendering;
  bool released;        // ReleaseText reached
  const char* written;  // by the faulting call
  bool xmlMessage;      // else LogText's own message
};

const FaultCase kFaultCases[] = {
    {"render throws", Fault::kThrow, Fault::kNone, Rendering::kReadable, false, "", true},
    {"render reads unreadable memory", Fault::kReadUnreadable, Fault::kNone, Rendering::kReadable,
     false, "", true},
    // LogText reads the first byte before it takes its lock; that fault is ours.
    {"rendering points at unreadable memory", Fault::kNone, Fault::kNone,
     Rendering::kUnreadablePointer, false, "", true},
    {"release throws", Fault::kNone, Fault::kThrow, Rendering::kReadable, true, "<order/>\n", true},
    {"release reads unreadable memory", Fault::kNone, Fault::kReadUnreadable, Rendering::kReadable,
     true, "<order/>\n", true},
    // A fault inside LogText's locked write is LogText's; the operation goes on.
    {"rendering runs into unreadable memory", Fault::kNone, Fault::kNone,
     Rendering::kRunsIntoUnreadable, true, "\n", false},
};

template <typename Kind>
class XmlFaultTest : public ::testing::Test {
 protected:
  void SetUp() override { TakeDebugTraces(); }

  char* RenderingFor(Rendering rendering) {
    switch (rendering) {
      case Rendering::kUnreadablePointer:
        return pages.unreadable();
      case Rendering::kRunsIntoUnreadable:
        return pages.PlaceAtEnd("<cut");
      case Rendering::kReadable:
        break;
    }
    return kRendering;
  }

  testing_support::GuardedPages pages;
};

using Kinds = ::testing::Types<xml_testing::DocumentKind, xml_testing::NodeKind>;
TYPED_TEST_SUITE(XmlFaultTest, Kinds);

TYPED_TEST(XmlFaultTest, FaultIsContainedReportedOnceAndTheNextRecordIsWritten) {
  for (const FaultCase& c : kFaultCases) {
    SCOPED_TRACE(c.name);
    SessionUnderTest session(3);
    ASSERT_TRUE(session.open());
    typename TypeParam::Host host;
    host.script.renderFault = c.renderFault;
    host.script.releaseFault = c.releaseFault;
    host.script.unreadable = this->pages.unreadable();
    host.script.rendering = this->RenderingFor(c.rendering);

    TypeParam::Log(session.logger, 2, &host);
    EXPECT_EQ(host.calls, c.released ? TypeParam::Calls({"RenderText", "ReleaseText"})
                                     : TypeParam::Calls({"RenderText"}));
    if (c.released) {
      EXPECT_EQ(host.released, std::vector<char*>{host.script.rendering});
    }
    EXPECT_EQ(session.Written(), c.written);
    EXPECT_EQ(TakeDebugTraces(),
              Strings{c.xmlMessage ? TypeParam::kFaultMessage : logger::kRecordFaultMessage});

    typename TypeParam::Host next;
    next.script.rendering = kNextRendering;
    TypeParam::Log(session.logger, 2, &next);
    EXPECT_EQ(session.Written(), std::string(c.written) + "<next/>\n");
    EXPECT_EQ(TakeDebugTraces(), Strings{});
  }
}

}  // namespace
