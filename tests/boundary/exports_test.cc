// The component as a host sees it: loaded by path, exports found by name,
// Loggers used through the C table of operations.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/loaded_component.h"

namespace {

using testing_support::LoadedComponent;
using testing_support::TableOf;

// The exports' result read as the one byte a host reads.
using GetSupportedObjectsByte = uint8_t(LOGGER_EXPORT_CALL*)(int32_t*, int32_t*, int32_t*);
using QueryTarqInterfaceByte = uint8_t(LOGGER_EXPORT_CALL*)(int32_t, void**);
using KillInterfaceByte = uint8_t(LOGGER_EXPORT_CALL*)(int32_t, void*);

class ExportsTest : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp keeps the test body from running, so the tests call the three
  // pointers without checking them.
  void SetUp() override {
    ASSERT_TRUE(component_.library().isLoaded()) << component_.library().error();
    ASSERT_NE(component_.getSupportedObjects, nullptr);
    ASSERT_NE(component_.queryTarqInterface, nullptr);
    ASSERT_NE(component_.killInterface, nullptr);
    const loader::DynamicLibrary& library = component_.library();
    // Looked up again by name to get a pointer with the byte-wide result type. The tests then
    // compare the whole byte with 0 or 1, not merely its truth.
    getSupported_ =
        reinterpret_cast<GetSupportedObjectsByte>(library.Symbol("GetSupportedObjects"));
    query_ = reinterpret_cast<QueryTarqInterfaceByte>(library.Symbol("QueryTarqInterface"));
    kill_ = reinterpret_cast<KillInterfaceByte>(library.Symbol("KillInterface"));
  }

  // Uses EXPECT because ASSERT needs a function returning void; after a failure the test goes on
  // and may be handed null. The caller ends the Logger with kill_.
  void* NewLogger() {
    void* logger = nullptr;
    EXPECT_EQ(query_(LoggerObjectId, &logger), 1);
    EXPECT_NE(logger, nullptr);
    return logger;
  }

  LoadedComponent component_;
  GetSupportedObjectsByte getSupported_ = nullptr;
  QueryTarqInterfaceByte query_ = nullptr;
  KillInterfaceByte kill_ = nullptr;
};

TEST_F(ExportsTest, IndexMinusOneGivesTheEntryCountAndNeedsNoOtherPointers) {
  int32_t index = -1;
  // The index is both input and output: -1 asks for the count, which replaces it. The null
  // pointers would crash the test if this path wrote through them.
  EXPECT_EQ(getSupported_(&index, nullptr, nullptr), 1);
  EXPECT_EQ(index, 1);
}

TEST_F(ExportsTest, IndexZeroGivesTheLoggerEntry) {
  // The -7 differs from both expected results, so a field left unwritten shows up.
  int32_t index = 0, identifier = -7, entryValue = -7;
  EXPECT_EQ(getSupported_(&index, &identifier, &entryValue), 1);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(identifier, 33);
  EXPECT_EQ(entryValue, 1);
}

TEST_F(ExportsTest, OtherIndexesAreRefusedAndWriteNothing) {
  // 256 has a zero low byte, so it would pass for index 0 if the index were cut to a byte. 1 is
  // the first index past the single entry.
  for (int32_t refused : {1, 2, -2, 256, INT32_MIN, INT32_MAX}) {
    int32_t index = refused, identifier = -7, entryValue = -7;
    EXPECT_EQ(getSupported_(&index, &identifier, &entryValue), 0) << refused;
    EXPECT_EQ(index, refused);
    EXPECT_EQ(identifier, -7);
    EXPECT_EQ(entryValue, -7);
  }
}

TEST_F(ExportsTest, OtherIdentifiersAreRefusedAndLeaveThePlace) {
  // 32 and 34 sit on either side of the Logger's identifier 33, and -33 catches a comparison that
  // ignores the sign.
  for (int32_t refused : {0, 32, 34, -33, INT32_MIN}) {
    // The place starts with a known address that is not null, so a refusal that cleared it would
    // fail the test as well.
    void* place = &refused;
    EXPECT_EQ(query_(refused, &place), 0) << refused;
    EXPECT_EQ(place, &refused);
  }
}

TEST_F(ExportsTest, EachQueryMakesAnIndependentLogger) {
  void* first = NewLogger();
  void* second = NewLogger();
  // Compared while both are alive; once the first is destroyed, its address could be used again.
  EXPECT_NE(first, second);
  EXPECT_EQ(kill_(LoggerObjectId, first), 1);
  // The second still answers through its table after the first is gone.
  EXPECT_EQ(TableOf(second).AddRef(static_cast<Logger*>(second)), 0u);
  EXPECT_EQ(kill_(LoggerObjectId, second), 1);
}

TEST_F(ExportsTest, KillWithNullIsAccepted) { EXPECT_EQ(kill_(LoggerObjectId, nullptr), 1); }

TEST_F(ExportsTest, KillWithAnotherIdentifierLeavesTheLoggerUsable) {
  void* logger = NewLogger();
  EXPECT_EQ(kill_(34, logger), 0);
  EXPECT_EQ(kill_(0, logger), 0);
  const LoggerVtbl& table = TableOf(logger);
  table.SetRegistryRoot(static_cast<Logger*>(logger), "Software\\Still\\Here\\");
  table.LogText(static_cast<Logger*>(logger), 0, "dropped: no session");
  // Release answers 0 without destroying anything: the same Logger is still there for
  // KillInterface on the next line, which is what ends it.
  EXPECT_EQ(table.Release(static_cast<Logger*>(logger)), 0u);
  EXPECT_EQ(kill_(LoggerObjectId, logger), 1);
}

TEST_F(ExportsTest, TableSlotsAnswerAsCHostExpects) {
  void* logger = NewLogger();
  Logger* self = static_cast<Logger*>(logger);
  const LoggerVtbl& table = TableOf(logger);

  const LoggerGuid unknownIid = {
      0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  int marker = 0;
  // Points at a local so that the refusal can be seen to leave the output alone, neither filled
  // nor set to null.
  void* out = &marker;
  EXPECT_EQ(table.QueryInterface(self, &unknownIid, &out), LOGGER_E_NOTIMPL);
  EXPECT_EQ(out, &marker);
  // Compared as unsigned because the code has its top bit set and would be negative as a signed
  // 32-bit value.
  EXPECT_EQ(static_cast<uint32_t>(LOGGER_E_NOTIMPL), 0x80004001u);

  // Each round releases twice for one AddRef. A real count starting at 1 would go 2, 1, 0 in the
  // first round and destroy the Logger, yet the calls below still use it.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(table.AddRef(self), 0u);
    EXPECT_EQ(table.Release(self), 0u);
    EXPECT_EQ(table.Release(self), 0u);
  }
  // A Logger that never opened a session drops records and is destroyed
  // cleanly.
  table.LogText(self, -5, "text");
  table.LogInteger(self, 0, 1);
  table.LogNamedInteger(self, 0, "name", 2);
  // The XML slots are given null here, so with no session open they must return without touching
  // the document or node.
  table.LogXmlDocument(self, 100, nullptr);
  table.LogXmlNode(self, 100, nullptr);
  EXPECT_EQ(kill_(LoggerObjectId, logger), 1);
}

}  // namespace
