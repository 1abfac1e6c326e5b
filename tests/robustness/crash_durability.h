// Crash durability: a child process opens a session and writes records, and
// acknowledges each one to its parent once LogText has returned; the parent
// kills it at a random point. Every acknowledged record must then be in the
// file, whole, in order; after them the file may hold the record that was
// being written when the kill came, or a part of it, and nothing else.
//
// The platform files start and kill the child; this header has what both
// sides share.
#ifndef LOGGER_TESTS_ROBUSTNESS_CRASH_DURABILITY_H_
#define LOGGER_TESTS_ROBUSTNESS_CRASH_DURABILITY_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/robustness/robustness_support.h"

namespace robustness {

inline constexpr char kCrashSession[] = "Crash";

// Record i: its number and a payload of varying length, some of it bytes
// that are stored as two.
inline std::string CrashRecord(std::uint32_t i) {
  std::string record = "crash record " + std::to_string(i) + " ";
  for (std::uint32_t k = 0; k < (i * 37) % 90; ++k) {
    record += k % 9 == 4 ? static_cast<char>(format::kExpandedPlainByte)
                         : static_cast<char>('A' + (i + k) % 26);
  }
  return record + "\n";
}

// The child's side: opens a session in directory (with its counter under
// root, when one is given) and writes records until ack reports that the
// parent is gone, or the child is killed.
inline void WriteRecordsUntilKilled(const std::string& directory, const std::string& root,
                                    const std::function<bool(std::uint32_t)>& ack) {
  LoggerPointer logger = NewLogger();
  if (logger == nullptr) return;
  if (!root.empty()) logger->SetRegistryRoot(root.c_str());
  logger->OpenSession(directory.c_str(), kCrashSession, 0);
  for (std::uint32_t i = 0;; ++i) {
    logger->LogText(0, CrashRecord(i).c_str());
    if (!ack(i)) return;
  }
}

// The parent's side, after the child is dead: acknowledged is the number of
// records the child reported as written.
inline void ExpectAcknowledgedRecordsWhole(const fs::path& directory, std::uint32_t acknowledged) {
  const std::vector<std::string> files = FilesUnder(LogDirectory(directory));
  if (acknowledged == 0 && files.empty()) return;  // killed before its file was opened
  ASSERT_EQ(files.size(), 1u) << "acknowledged " << acknowledged;
  const std::string stored = ReadBytes(LogDirectory(directory) / files[0]);

  std::string acknowledgedPlain;
  for (std::uint32_t i = 0; i < acknowledged; ++i) acknowledgedPlain += CrashRecord(i);
  const std::string acknowledgedStored = format::EncodeToString(acknowledgedPlain);
  const std::string upToInFlight =
      format::EncodeToString(acknowledgedPlain + CrashRecord(acknowledged));
  ASSERT_GE(stored.size(), acknowledgedStored.size())
      << "acknowledged " << acknowledged << ", file decodes to: " << format::Decode(stored);
  EXPECT_LE(stored.size(), upToInFlight.size()) << "acknowledged " << acknowledged;
  EXPECT_EQ(stored, upToInFlight.substr(0, stored.size())) << "acknowledged " << acknowledged;
}

}  // namespace robustness

#endif  // LOGGER_TESTS_ROBUSTNESS_CRASH_DURABILITY_H_
