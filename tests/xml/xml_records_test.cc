// LogXmlDocument and LogXmlNode on the normal paths: what they ask of the
// host object, in which order, and what reaches the session file.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/debug_trace_recorder.h"
#include "tests/xml/host_objects.h"
#include "tests/xml/session_under_test.h"

namespace {

using testing_support::TakeDebugTraces;
using xml_testing::DocumentKind;
using xml_testing::NodeKind;
using xml_testing::RecordingLogger;
using xml_testing::SessionUnderTest;
using Records = std::vector<std::pair<int32_t, std::string>>;
using Strings = std::vector<std::string>;

// A writable array, since the host hands its text out as char*. The tests compare its address as
// well as its content.
char kRendering[] = "<order id=\"7\"/>";

// The tests of this fixture run once for documents and once for nodes. They reach the fixture's
// members through this-> because the base class depends on the type parameter.
template <typename Kind>
class XmlRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A session that failed to open would look like one in which nothing was written.
    ASSERT_TRUE(session.open());
    // Drops traces left by earlier tests, so that the check in TearDown speaks for this test
    // alone.
    TakeDebugTraces();
  }
  // On the normal paths the Logger reports no fault, whatever the test did.
  void TearDown() override { EXPECT_EQ(TakeDebugTraces(), Strings{}); }

  SessionUnderTest session{3};
  typename Kind::Host host;
};

using Kinds = ::testing::Types<DocumentKind, NodeKind>;
TYPED_TEST_SUITE(XmlRecordTest, Kinds);

TYPED_TEST(XmlRecordTest, AsksTheHostOnceEachInOrderWithZeroesAndFixedValues) {
  this->host.script.rendering = kRendering;
  this->host.script.leftOut1 = 99;
  this->host.script.leftOut2 = -99;
  TypeParam::Log(this->session.logger, 2, &this->host);
  TypeParam::Log(this->session.logger, 2, &this->host);

  // For a document this is three calls, with IsSuppressed in front, and for a node two.
  const Strings once = TypeParam::Calls({"RenderText", "ReleaseText"});
  Strings twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(this->host.calls, twice);
  // Both calls, the second after the host left values behind, start from zero.
  ASSERT_EQ(this->host.renderEntries.size(), 2u);
  for (const xml_testing::RenderEntry& entry : this->host.renderEntries) {
    EXPECT_EQ(entry.text, nullptr);
    EXPECT_EQ(entry.out1, 0);
    EXPECT_EQ(entry.out2, 0);
    // The five fixed arguments, in the order in which RenderText takes them.
    EXPECT_EQ(entry.values, (std::array<int32_t, 5>{1, 1, 1, 0, 0}));
  }
  // These are compared as pointers: the host must get back the very address it handed out, not a
  // copy of the text.
  EXPECT_EQ(this->host.released, (std::vector<char*>{kRendering, kRendering}));
  EXPECT_EQ(this->session.Written(), std::string(kRendering) + "\n" + kRendering + "\n");
}

// A record is logged when its level is not above the session's, both taken as signed. Compared
// unsigned, -1 would be 4294967295 and fail against 0. The last row guards against comparing by
// subtraction, where INT32_MAX minus INT32_MIN would wrap to -1 and look low enough.
TYPED_TEST(XmlRecordTest, LevelsCompareSigned) {
  struct Case {
    int32_t sessionLevel;
    int32_t recordLevel;
    bool logged;
  } cases[] = {{3, 3, true},
               {3, 4, false},
               {0, -1, true},
               {-1, 0, false},
               {-5, -5, true},
               {0, INT32_MIN, true},
               {INT32_MAX, INT32_MAX, true},
               {INT32_MIN, INT32_MAX, false}};
  for (const Case& c : cases) {
    // A new session and host for each case, so that calls and file start out empty.
    SessionUnderTest session(c.sessionLevel);
    ASSERT_TRUE(session.open());
    typename TypeParam::Host host;
    host.script.rendering = kRendering;
    TypeParam::Log(session.logger, c.recordLevel, &host);
    const auto label = ::testing::Message() << c.recordLevel << " at " << c.sessionLevel;
    if (c.logged) {
      EXPECT_EQ(host.calls, TypeParam::Calls({"RenderText", "ReleaseText"})) << label;
      EXPECT_EQ(session.Written(), std::string(kRendering) + "\n") << label;
    } else {
      // The level is checked before anything else, so even IsSuppressed is not asked.
      EXPECT_EQ(host.calls, Strings{}) << label;
      EXPECT_EQ(session.Written(), "") << label;
    }
  }
}

TYPED_TEST(XmlRecordTest, NullOrEmptyRenderingWritesOnlyTheLineEnd) {
  char empty[] = "";
  // The cast lets both elements of the list have the type char*; a bare nullptr would not.
  for (char* rendering : {static_cast<char*>(nullptr), empty}) {
    SessionUnderTest session(3);
    ASSERT_TRUE(session.open());
    typename TypeParam::Host host;
    host.script.rendering = rendering;
    TypeParam::Log(session.logger, 3, &host);
    EXPECT_EQ(host.calls, TypeParam::Calls({"RenderText", "ReleaseText"}));
    // ReleaseText is due after each completed RenderText, even when the pointer it left is null.
    EXPECT_EQ(host.released, std::vector<char*>{rendering});
    EXPECT_EQ(session.Written(), "\n");
  }
}

TYPED_TEST(XmlRecordTest, WithoutASessionFileTheHostIsStillAskedAndGivenItsTextBack) {
  logger::LoggerObject closed;
  // Level 3 lets the record at level 1 through, so the missing file is the only thing that keeps
  // it from being written.
  closed.level = 3;
  this->host.script.rendering = kRendering;
  TypeParam::Log(closed, 1, &this->host);
  EXPECT_EQ(this->host.calls, TypeParam::Calls({"RenderText", "ReleaseText"}));
  EXPECT_EQ(this->host.released, std::vector<char*>{kRendering});
  EXPECT_EQ(closed.file, nullptr);
}

TYPED_TEST(XmlRecordTest, NullHostObjectIsIgnored) {
  // Level 0 would pass the session's level 3, so only the check for null stops this call.
  TypeParam::Log(this->session.logger, 0, nullptr);
  EXPECT_EQ(this->session.Written(), "");
}

// Both records go through the table, at the caller's level, in two calls.
TYPED_TEST(XmlRecordTest, ALogTextPutInPlaceReceivesTheTextAndItsLineEnd) {
  // Its override of LogText stands in for the writing one, which shows that the XML calls reach
  // LogText by virtual dispatch and not directly.
  RecordingLogger recording;
  recording.level = 5;
  this->host.script.rendering = kRendering;
  TypeParam::Log(recording, -2, &this->host);
  EXPECT_EQ(recording.records, (Records{{-2, kRendering}, {-2, "\n"}}));

  // The script's rendering is null by default. The null pointer is passed on to LogText as it is,
  // and the recorder notes it as "(null)".
  typename TypeParam::Host nothingRendered;
  TypeParam::Log(recording, 5, &nothingRendered);
  EXPECT_EQ(recording.records, (Records{{-2, kRendering}, {-2, "\n"}, {5, "(null)"}, {5, "\n"}}));
}

TEST(XmlDocumentTest, SuppressedDocumentIsNeitherRenderedNorReleasedNorWritten) {
  SessionUnderTest session(3);
  ASSERT_TRUE(session.open());
  xml_testing::FakeDocument document;
  document.script.suppressed = true;
  document.script.rendering = kRendering;
  // The level equals the session's and would be logged, so the silence comes from the suppression
  // alone. With nothing rendered, there is nothing to release.
  session.logger.LogXmlDocument(3, &document);
  EXPECT_EQ(document.calls, Strings{"IsSuppressed"});
  EXPECT_EQ(session.Written(), "");
}

// The suppression query is the host's own business: a fault there is not
// contained, and the Logger is untouched by it.
TEST(XmlDocumentTest, FaultInIsSuppressedReachesTheHost) {
  SessionUnderTest session(3);
  ASSERT_TRUE(session.open());
  TakeDebugTraces();
  xml_testing::FakeDocument document;
  document.script.suppressedFault = xml_testing::Fault::kThrow;
  EXPECT_THROW(session.logger.LogXmlDocument(3, &document), xml_testing::HostFailure);
  EXPECT_EQ(document.calls, Strings{"IsSuppressed"});
  EXPECT_EQ(TakeDebugTraces(), Strings{});

  // A second document in the same session shows that the exception left nothing behind that blocks
  // later records.
  xml_testing::FakeDocument next;
  next.script.rendering = kRendering;
  session.logger.LogXmlDocument(3, &next);
  EXPECT_EQ(session.Written(), std::string(kRendering) + "\n");
}

}  // namespace
