// Runs the C host and reads back what it wrote: the header and the records
// it logged through the C table, decoded, and the counter it advanced.
#include "tests/c_host/c_host.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "format/encoding.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/scratch_store.h"

namespace {

constexpr char kRoot[] = "Software\\CHostTest\\";

TEST(CHostTest, DrivesALoggerThroughTheCTables) {
  testing_support::ScratchStore store;
  testing_support::ScratchDirectory directory;
  char failure[256];
  ASSERT_EQ(RunCHost(LOGGER_LIBRARY_PATH, directory.path().c_str(),
                     store.AbsoluteKey(kRoot).c_str(), failure, sizeof failure),
            1)
      << failure;

  const std::string stored =
      testing_support::ReadWholeFile(directory.Join("Logger/CHost0.lgr")).value_or("");
  const std::string plain = format::Decode(stored);
  std::smatch header;
  ASSERT_TRUE(std::regex_search(plain, header, std::regex("^[^\n]* - [0-2][0-9]:[0-5][0-9]\n")))
      << plain;
  EXPECT_EQ(header.suffix().str(),
            "text at the session level\n"
            "-7\n"
            "Retries : 12\n"
            "<doc/>\n"
            "<node a=\"1\"/>\n"
            "\n");
  EXPECT_EQ(store.RawValue(std::string(kRoot) + "CHost", "LogSession"),
            std::string("\x01\0\0\0", 4));
}

}  // namespace
