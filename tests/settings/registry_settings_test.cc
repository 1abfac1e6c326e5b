// The settings store on the platform's own back end: the registry under
// Windows (Wine), the file store on POSIX.
#include "settings/registry_settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/env.h"
#include "tests/support/scratch_store.h"

namespace {

using settings::ReadRegistryDword;
using settings::RootKey;
using settings::WriteRegistryDword;
using testing_support::ScratchStore;

constexpr RootKey kUser = RootKey::kCurrentUser;

// Zero bytes are kept because each value is appended as one char. Bytes({0x00, 0x00, 0x00, 0x80})
// is four bytes long, where a plain string literal would end at its first zero.
std::string Bytes(std::initializer_list<unsigned> values) {
  std::string bytes;
  for (unsigned value : values) bytes += static_cast<char>(value);
  return bytes;
}

// The order matters: the read comes first and is itself what makes the key. The value count of 0
// shows that the default 42 is handed back without being stored.
TEST(SettingsStoreTest, ReadingAMissingKeyCreatesItEmptyAndGivesTheDefault) {
  ScratchStore store;
  EXPECT_EQ(ReadRegistryDword("Fresh\\Key", "Count", 42, kUser), 42);
  EXPECT_TRUE(store.KeyExists("Fresh\\Key"));
  EXPECT_EQ(store.ValueCount("Fresh\\Key"), 0);
}

struct WrittenCase {
  std::int32_t value;
  std::string storedBytes;
};

class WrittenValueTest : public testing::TestWithParam<WrittenCase> {};

// The fallback 7 is none of the written values, so a read that missed the stored value could not
// pass by returning its default.
TEST_P(WrittenValueTest, IsStoredAsFourLittleEndianBytesAndReadsBack) {
  ScratchStore store;
  ASSERT_TRUE(WriteRegistryDword("Numbers", "Value", GetParam().value, kUser));
  EXPECT_EQ(store.RawValue("Numbers", "Value"), GetParam().storedBytes);
  EXPECT_EQ(ReadRegistryDword("Numbers", "Value", 7, kUser), GetParam().value);
}

// 0x01020304 is the case that tells the byte order, since its low byte 04 must come first.
// INT32_MIN is 0x80000000, so its one set bit has to land in the last byte.
INSTANTIATE_TEST_SUITE_P(Values, WrittenValueTest,
                         testing::Values(WrittenCase{-1, Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
                                         WrittenCase{0x01020304, Bytes({0x04, 0x03, 0x02, 0x01})},
                                         WrittenCase{INT32_MIN, Bytes({0x00, 0x00, 0x00, 0x80})}));

// The count of 1 shows that the second write took the place of the first rather than adding an
// entry beside it.
TEST(SettingsStoreTest, AWriteReplacesTheValue) {
  ScratchStore store;
  ASSERT_TRUE(WriteRegistryDword("Numbers", "Value", 1, kUser));
  ASSERT_TRUE(WriteRegistryDword("Numbers", "Value", 2, kUser));
  EXPECT_EQ(ReadRegistryDword("Numbers", "Value", 0, kUser), 2);
  EXPECT_EQ(store.ValueCount("Numbers"), 1);
}

struct RawDataCase {
  const char* name;
  std::string data;
  std::int32_t defaultValue;
  std::int32_t expected;
};

class RawDataTest : public testing::TestWithParam<RawDataCase> {};

// Data of up to four bytes replaces the default's low-order bytes; longer
// data gives the default.
TEST_P(RawDataTest, ReadsOverTheDefault) {
  ScratchStore store;
  store.SetRawValue("Raw", "Value", GetParam().data);
  EXPECT_EQ(ReadRegistryDword("Raw", "Value", GetParam().defaultValue, kUser), GetParam().expected);
}

// In TwoBytes the default -1 is FF FF FF FF in memory; 01 02 overwrite the first two bytes and
// leave 0xFFFF0201. EightBytes starts with 1, 0, 0, 0, so cutting it to four bytes would give 1.
// The expected 9 shows that data which is too long is rejected whole.
INSTANTIATE_TEST_SUITE_P(
    Lengths, RawDataTest,
    testing::Values(RawDataCase{"OneByteOverZero", Bytes({0x05}), 0, 5},
                    RawDataCase{"OneByteOverOtherBytes", Bytes({0x05}), 0x11223344, 0x11223305},
                    RawDataCase{"TwoBytes", Bytes({0x01, 0x02}), -1,
                                static_cast<std::int32_t>(0xFFFF0201)},
                    RawDataCase{"NoData", "", 9, 9},
                    RawDataCase{"FourBytes", Bytes({0x10, 0x00, 0x00, 0x00}), 9, 16},
                    RawDataCase{"FiveBytes", Bytes({1, 2, 3, 4, 5}), 9, 9},
                    RawDataCase{"EightBytes", Bytes({1, 0, 0, 0, 0, 0, 0, 0}), 9, 9}),
    [](const testing::TestParamInfo<RawDataCase>& info) { return info.param.name; });

// A reader cannot tell this failure from a missing value, as both give the default. Only the write
// reports it, by returning false.
TEST(SettingsStoreTest, AKeyThatCannotBeCreatedGivesTheDefaultAndRefusesWrites) {
  ScratchStore store;
  const std::string key = store.UncreatableKey();
  EXPECT_EQ(ReadRegistryDword(key.c_str(), "Value", 13, kUser), 13);
  EXPECT_FALSE(WriteRegistryDword(key.c_str(), "Value", 5, kUser));
  EXPECT_FALSE(store.KeyExists(key));
}

// Through the seam itself: opening an existing key is how a reader asks
// about one without leaving it behind.
TEST(SettingsStoreTest, OpenKeyOpensOnlyAnExistingKeyAndCreatesNothing) {
  ScratchStore store;
  platform::Registry& registry = *platform::CurrentEnv().registry;
  platform::RegistryKey key = nullptr;
  EXPECT_NE(registry.OpenKey("Absent\\Key", &key), 0);
  // Asks about the parent, so that a failed open which had created just the upper level would be
  // noticed too.
  EXPECT_FALSE(store.KeyExists("Absent"));

  ASSERT_TRUE(WriteRegistryDword("Present\\Key", "Value", 7, kUser));
  // Nothing was written to Present itself; it can be opened because writing to Present\Key made
  // the keys on the way.
  for (const char* path : {"Present\\Key", "Present\\Key\\", "Present"}) {
    SCOPED_TRACE(path);
    ASSERT_EQ(registry.OpenKey(path, &key), 0);
    registry.CloseKey(key);
  }
  ASSERT_EQ(registry.OpenKey("Present\\Key", &key), 0);
  std::uint8_t data[4] = {};
  // Set to the room in data before the call, and checked afterwards as the length of the value.
  std::uint32_t size = sizeof data;
  EXPECT_EQ(registry.QueryValue(key, "Value", data, &size), 0);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(data[0], 7);
  registry.CloseKey(key);
  EXPECT_NE(registry.OpenKey("Present\\Key\\Below", &key), 0);
  EXPECT_FALSE(store.KeyExists("Present\\Key\\Below"));
}

// Each spelling is written once and read through the other. The second number differs from the
// first, so an old value cannot pass for the new one.
TEST(SettingsStoreTest, PathsWithAndWithoutATrailingBackslashReachTheSameKey) {
  ScratchStore store;
  ASSERT_TRUE(WriteRegistryDword("Software\\Host\\", "Value", 9, kUser));
  EXPECT_EQ(ReadRegistryDword("Software\\Host", "Value", 0, kUser), 9);
  ASSERT_TRUE(WriteRegistryDword("Software\\Host", "Value", 10, kUser));
  EXPECT_EQ(ReadRegistryDword("Software\\Host\\", "Value", 0, kUser), 10);
  EXPECT_EQ(store.ValueCount("Software\\Host"), 1);
}

// Net is both a value of Root and a sub-key of it. A file store has to give the two different
// entry names, or the directory and the value file would collide.
TEST(SettingsStoreTest, ValuesOfOneKeyAndOfItsSubKeysAreDistinct) {
  ScratchStore store;
  ASSERT_TRUE(WriteRegistryDword("Root", "Net", 1, kUser));
  ASSERT_TRUE(WriteRegistryDword("Root\\Net", "Net", 2, kUser));
  EXPECT_EQ(ReadRegistryDword("Root", "Net", 0, kUser), 1);
  EXPECT_EQ(ReadRegistryDword("Root\\Net", "Net", 0, kUser), 2);
}

}  // namespace
