// The session's stream is still the file's stream for anything else that
// uses it, though records are written to the file beneath it; and a write
// that the system refuses is passed over as the writer always has.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "format/encoding.h"
#include "tests/record_writer/session_stream.h"

namespace record_writer_test {
namespace {

using SharedStreamTest = SessionStreamTest;

TEST_F(SharedStreamTest, TheStreamStandsAfterTheRecordsAndWritesOnFromThere) {
  logger_.LogText(0, "first\n");
  logger_.LogText(0, "second\n");
  const std::string records = format::EncodeToString("first\nsecond\n");
  EXPECT_EQ(std::ftell(logger_.file), static_cast<long>(records.size()));
  ASSERT_GE(std::fputs("tail", logger_.file), 0);
  ASSERT_EQ(std::fflush(logger_.file), 0);
  logger_.LogText(0, "third\n");
  EXPECT_EQ(Stored(), records + "tail" + format::EncodeToString("third\n"));
}

TEST_F(SharedStreamTest, BytesTheStreamHoldsUnflushedStayAheadOfTheNextRecord) {
  ASSERT_GE(std::fputs("held", logger_.file), 0);
  logger_.LogText(0, "first\n");
  logger_.LogText(0, "second\n");
  EXPECT_EQ(Stored(), "held" + format::EncodeToString("first\nsecond\n"));
}

// A stream that cannot write: every write is refused by the system.
TEST_F(SharedStreamTest, ARefusedWriteIsPassedOverWithoutAMessage) {
  logger_.LogText(0, "before\n");
  std::FILE* const session = logger_.file;
  std::FILE* const readOnly = std::fopen(path_.string().c_str(), "rb");
  ASSERT_NE(readOnly, nullptr);
  logger_.file = readOnly;
  logger_.LogText(0, "refused\n");
  logger_.LogText(0, "refused again\n");
  logger_.file = session;
  std::fclose(readOnly);
  logger_.LogText(0, "after\n");
  EXPECT_TRUE(testing_support::TakeDebugTraces().empty());
  EXPECT_EQ(Plain(), "before\nafter\n");
}

}  // namespace
}  // namespace record_writer_test
