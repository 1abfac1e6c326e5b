// The Logger's memory on each width of Windows, as the public header documents
// it: a host or debugger that looks at the fields finds them there.
#include <gtest/gtest.h>

#include <cstddef>

#include "logger/logger_object.h"

namespace {

struct Layout {
  std::size_t lock;
  std::size_t file;
  std::size_t level;
  std::size_t registryRoot;
  std::size_t size;
};

constexpr Layout kLayout32{4, 28, 32, 36, 296};
constexpr Layout kLayout64{8, 48, 56, 60, 320};

TEST(LayoutTest, FieldsLieAtTheDocumentedOffsets) {
  static_assert(sizeof(void*) == 4 || sizeof(void*) == 8);
  const Layout& expected = sizeof(void*) == 8 ? kLayout64 : kLayout32;
  logger::LoggerObject object;
  const char* base = reinterpret_cast<const char*>(&object);
  const auto offset = [base](const void* field) {
    return static_cast<std::size_t>(static_cast<const char*>(field) - base);
  };
  EXPECT_EQ(offset(&object.lock), expected.lock);
  EXPECT_EQ(offset(&object.file), expected.file);
  EXPECT_EQ(offset(&object.level), expected.level);
  EXPECT_EQ(offset(object.registryRoot), expected.registryRoot);
  EXPECT_EQ(sizeof(logger::LoggerObject), expected.size);
}

// Slot N of the table lies at N pointers, so a C host's LoggerVtbl and the
// C++ interface agree on either width.
TEST(LayoutTest, TableSlotsArePointerSized) {
  EXPECT_EQ(offsetof(LoggerVtbl, QueryInterface), 0u);
  EXPECT_EQ(offsetof(LoggerVtbl, OpenSession), 3 * sizeof(void*));
  EXPECT_EQ(offsetof(LoggerVtbl, SetRegistryRoot), 9 * sizeof(void*));
  EXPECT_EQ(sizeof(LoggerVtbl), 10 * sizeof(void*));
}

}  // namespace
