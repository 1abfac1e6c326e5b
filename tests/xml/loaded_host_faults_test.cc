// The component loaded as a host loads it, with its own copy of the C++
// runtime on Windows: a fault of the host's XML object, a C++ exception the
// host throws from its own runtime included, is contained by the library.
//
// Not the host's C++ exception on 32-bit Windows: there mingw's C++
// exceptions unwind by DWARF tables that each statically linked runtime keeps
// for its own module, so a mingw host's throw cannot find the library's frames
// and its runtime ends the process before any handler of the library runs.
// (An MSVC host's throw is a structured exception, contained on both widths;
// the guard tests raise one.) On x64 mingw's C++ exceptions are structured
// exceptions too, found through the system's unwind tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "format/encoding.h"
#include "tests/support/loaded_component.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/scratch_store.h"
#include "tests/support/unreadable_memory.h"
#include "tests/xml/host_objects.h"

namespace xml_testing {
namespace {

using testing_support::TableOf;

TEST(LoadedHostFaultsTest, TheLibraryContainsFaultsOfTheHostsObjects) {
  testing_support::ScratchStore store;
  testing_support::ScratchDirectory directory;
  testing_support::GuardedPages pages;
  testing_support::LoadedComponent component;
  ASSERT_TRUE(component.library().isLoaded()) << component.library().error();
  void* object = nullptr;
  ASSERT_TRUE(component.queryTarqInterface(LoggerObjectId, &object));
  ASSERT_NE(object, nullptr);
  Logger* logger = static_cast<Logger*>(object);
  const LoggerVtbl& table = TableOf(logger);
  table.SetRegistryRoot(logger, store.AbsoluteKey("Host\\").c_str());
  ASSERT_TRUE(table.OpenSession(logger, directory.path().c_str(), "Faults", 1));

#if defined(_WIN32) && !defined(_WIN64)
  const Fault faults[] = {Fault::kReadUnreadable};
#else
  const Fault faults[] = {Fault::kThrow, Fault::kReadUnreadable};
#endif
  for (Fault fault : faults) {
    FakeDocument document;
    document.script.renderFault = fault;
    document.script.unreadable = pages.unreadable();
    FakeNode node;
    node.script.renderFault = fault;
    node.script.unreadable = pages.unreadable();
    table.LogXmlDocument(logger, 1, &document);
    table.LogXmlNode(logger, 1, &node);
    EXPECT_EQ(document.released.size(), 0u);
    EXPECT_EQ(node.released.size(), 0u);
  }
  table.LogText(logger, 1, "after the faults\n");
  ASSERT_TRUE(component.killInterface(LoggerObjectId, object));

  // One session file, whatever its number.
  std::vector<std::filesystem::path> files;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(directory.path()) / "Logger")) {
    files.push_back(entry.path());
  }
  ASSERT_EQ(files.size(), 1u);
  const std::string records =
      format::Decode(testing_support::ReadWholeFile(files[0].string()).value_or(""));
  // The header, then the one record: nothing of the faulting calls.
  EXPECT_EQ(records.substr(records.find('\n') + 1), "after the faults\n") << records;
}

}  // namespace
}  // namespace xml_testing
