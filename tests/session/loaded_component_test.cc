// A host's view: the component loaded at run time opens sessions whose
// counters live in the user's own store and whose files decode to the
// records written.
#include "tests/support/loaded_component.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "format/encoding.h"
#include "tests/session/session_fixture.h"

namespace session_testing {
namespace {

using testing_support::LoadedComponent;
using testing_support::TableOf;

TEST(LoadedComponentSessionTest, AdvancesTheCounterInTheStoreAndWritesDecodableFiles) {
  testing_support::ScratchStore store;
  testing_support::ScratchDirectory directory;
  LoadedComponent component;
  ASSERT_TRUE(component.library().isLoaded()) << component.library().error();
  void* logger = nullptr;
  ASSERT_TRUE(component.queryTarqInterface(LoggerObjectId, &logger));
  ASSERT_NE(logger, nullptr);
  const LoggerVtbl& table = TableOf(logger);
  Logger* self = static_cast<Logger*>(logger);
  // The library's own settings calls are not redirected: it is given the
  // scratch key's full path.
  table.SetRegistryRoot(self, store.AbsoluteKey(kRoot).c_str());
  ASSERT_TRUE(table.OpenSession(self, directory.path().c_str(), "Net", 3));
  ASSERT_TRUE(table.OpenSession(self, directory.path().c_str(), "Net", 3));
  table.LogNamedInteger(self, 2, "Retries", 12);
  ASSERT_TRUE(component.killInterface(LoggerObjectId, logger));

  // Read back with the platform's own API: RegQueryValueExA, or the file.
  EXPECT_EQ(store.RawValue(kNetKey, "LogSession"), std::string("\x02\0\0\0", 4));
  const std::regex header("^[^\n]* - [0-2][0-9]:[0-5][0-9]\n");
  const auto decoded = [&directory](const char* name) {
    const std::filesystem::path path = std::filesystem::path(directory.path()) / "Logger" / name;
    return format::Decode(testing_support::ReadWholeFile(path.string()).value_or(""));
  };
  const std::string first = decoded("Net0.lgr");
  const std::string second = decoded("Net1.lgr");
  EXPECT_TRUE(std::regex_match(first, std::regex("^[^\n]* - [0-2][0-9]:[0-5][0-9]\n$"))) << first;
  std::smatch found;
  ASSERT_TRUE(std::regex_search(second, found, header)) << second;
  EXPECT_EQ(found.suffix().str(), "Retries : 12\n");
}

}  // namespace
}  // namespace session_testing
