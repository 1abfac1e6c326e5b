// The Logger object itself, linked in: its fields, their defaults and order,
// and the operations whose bodies live with the object.
#include "logger/logger_object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "tests/support/fault_injection.h"

namespace {

using logger::LoggerObject;

// The tests make Loggers through QueryTarqInterface, as a host does, then look behind the
// interface pointer at the object's own fields. AsObject gives that view, and LoggerPointer
// returns the object through KillInterface when the test's scope ends. The out-of-memory test
// calls QueryTarqInterface itself, because it has to see the raw answer beside the raw pointer.
struct LoggerDeleter {
  void operator()(void* logger) const { KillInterface(LoggerObjectId, logger); }
};
using LoggerPointer = std::unique_ptr<void, LoggerDeleter>;

LoggerObject* AsObject(void* logger) {
  return static_cast<LoggerObject*>(static_cast<Logger*>(logger));
}

LoggerPointer NewLogger() {
  void* logger = nullptr;
  // This expectation does not stop the test, and a true answer can still come with a null object,
  // so the pointer returned here may be null.
  EXPECT_TRUE(QueryTarqInterface(LoggerObjectId, &logger));
  return LoggerPointer(logger);
}

TEST(LoggerObjectTest, NewLoggerHasItsDefaults) {
  LoggerPointer logger = NewLogger();
  LoggerObject* object = AsObject(logger.get());
  EXPECT_EQ(object->file, nullptr);
  EXPECT_EQ(object->level, 0);
  EXPECT_STREQ(object->registryRoot, "Software\\Corvandelle\\Halvex\\");
}

TEST(LoggerObjectTest, FieldsFollowTheTablePointerInTheirOrder) {
  LoggerPointer logger = NewLogger();
  LoggerObject* object = AsObject(logger.get());
  const char* base = reinterpret_cast<const char*>(object);
  const auto offset = [base](const void* field) { return static_cast<const char*>(field) - base; };
  EXPECT_EQ(static_cast<void*>(object), logger.get());
  EXPECT_EQ(offset(&object->lock), static_cast<long>(sizeof(void*)));
  EXPECT_LT(offset(&object->lock), offset(&object->file));
  EXPECT_LT(offset(&object->file), offset(&object->level));
  EXPECT_LT(offset(&object->level), offset(object->registryRoot));
  EXPECT_EQ(sizeof object->registryRoot, 260u);
}

TEST(LoggerObjectTest, NoMemoryGivesTrueAndANullObject) {
  testing_support::ScopedFailingMemory failNext(1);
  // Starts at a non-null address, so the null found afterwards must have been written by the call.
  void* place = &failNext;
  EXPECT_TRUE(QueryTarqInterface(LoggerObjectId, &place));
  EXPECT_EQ(place, nullptr);
  EXPECT_EQ(failNext.plan().calls(), 1);
}

TEST(LoggerObjectTest, SetRegistryRootCopiesEveryLengthThatFits) {
  LoggerPointer logger = NewLogger();
  LoggerObject* object = AsObject(logger.get());
  // The longest root here, 259 characters, fills the 260-byte buffer exactly once its terminator
  // is added; length 0 shows that an empty root is accepted too.
  for (std::size_t length : {0u, 1u, 30u, 258u, 259u}) {
    const std::string root(length, 'r');
    object->SetRegistryRoot(root.c_str());
    EXPECT_EQ(std::string(object->registryRoot), root) << length;
  }
}

// A root that does not fit with its terminator is refused whole: the buffer
// is not overrun and the counters stay under the root that stood before.
TEST(LoggerObjectTest, SetRegistryRootRefusesARootThatDoesNotFit) {
  LoggerPointer logger = NewLogger();
  LoggerObject* object = AsObject(logger.get());
  object->SetRegistryRoot("Software\\Before\\");
  // 260 characters need 261 bytes with the terminator, one more than the buffer holds, so this is
  // the first length to be refused.
  for (std::size_t length : {260u, 261u, 5000u}) {
    object->SetRegistryRoot(std::string(length, 'x').c_str());
    EXPECT_STREQ(object->registryRoot, "Software\\Before\\") << length;
  }
}

TEST(LoggerObjectTest, SetRegistryRootOnOneLoggerLeavesAnother) {
  LoggerPointer first = NewLogger();
  LoggerPointer second = NewLogger();
  AsObject(first.get())->SetRegistryRoot("Software\\First\\");
  EXPECT_STREQ(AsObject(first.get())->registryRoot, "Software\\First\\");
  EXPECT_STREQ(AsObject(second.get())->registryRoot, "Software\\Corvandelle\\Halvex\\");
}

}  // namespace
