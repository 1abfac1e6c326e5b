// Many threads writing every kind of record to one Logger at once: each record
// must stand whole in the file, exactly once. Every record carries its writer,
// its sequence number and a checksum, so a record that was torn, mixed with
// another, lost or doubled is found.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/robustness/robustness_support.h"

namespace robustness {
namespace {

constexpr int kThreads = 16;
#if defined(__SANITIZE_THREAD__)
#define LOGGER_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LOGGER_UNDER_TSAN 1
#endif
#endif
// ThreadSanitizer runs each access many times slower; fewer records still
// give it every interleaving of the lock that matters.
#ifdef LOGGER_UNDER_TSAN
constexpr int kRecordsPerThread = 1000;
#else
constexpr int kRecordsPerThread = 20000;
#endif

std::uint32_t Checksum(const std::string& text) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char byte : text) hash = (hash ^ byte) * 16777619u;
  return hash;
}

std::string Hex(std::uint32_t value) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4) text[i] = kDigits[value & 15];
  return text;
}

enum Kind { kText, kInteger, kNamedInteger, kXml, kKinds };

Kind KindOf(int sequence) { return static_cast<Kind>(sequence % kKinds); }

// Texts of varying length, some with the byte that is stored as two.
std::string Payload(int thread, int sequence) {
  std::string payload;
  const int length = (sequence * 31 + thread * 7) % 48;
  for (int i = 0; i < length; ++i) {
    payload += (i % 11 == 5) ? static_cast<char>(format::kExpandedPlainByte)
                             : static_cast<char>('a' + (sequence + i) % 26);
  }
  return payload;
}

std::string TextRecord(int thread, int sequence) {
  const std::string body = "T" + std::to_string(thread) + " " + std::to_string(sequence) + " " +
                           Payload(thread, sequence);
  return body + " " + Hex(Checksum(body)) + "\n";
}

// A positive number holding the writer in bits 26 to 29, the sequence number
// in bits 8 to 25 and a check of both in the low byte.
std::int32_t IntegerValue(int thread, int sequence) {
  const std::uint32_t key =
      (static_cast<std::uint32_t>(thread) << 26) | (static_cast<std::uint32_t>(sequence) << 8);
  return static_cast<std::int32_t>(key | (Checksum(std::to_string(key)) & 0xFF));
}

std::string RecordName(int thread, int sequence) {
  return "N" + std::to_string(thread) + "-" + std::to_string(sequence);
}

std::string XmlRendering(int thread, int sequence) {
  const std::string body = "r " + std::to_string(thread) + " " + std::to_string(sequence);
  return "<" + body + " " + Hex(Checksum(body)) + "/>";
}

void WriteRecords(::Logger& logger, int thread, const std::atomic<bool>& go) {
  TextNode node;
  std::string rendering;
  while (!go) std::this_thread::yield();
  for (int sequence = 0; sequence < kRecordsPerThread; ++sequence) {
    switch (KindOf(sequence)) {
      case kText:
        logger.LogText(0, TextRecord(thread, sequence).c_str());
        break;
      case kInteger:
        logger.LogInteger(0, IntegerValue(thread, sequence));
        break;
      case kNamedInteger:
        logger.LogNamedInteger(0, RecordName(thread, sequence).c_str(),
                               static_cast<std::int32_t>(Checksum(RecordName(thread, sequence))));
        break;
      default:
        rendering = XmlRendering(thread, sequence);
        node.rendering = rendering.data();
        logger.LogXmlNode(0, &node);
        break;
    }
  }
}

// Reads the records back and tells every one that is not whole, not
// expected or not unique.
class RecordChecker {
 public:
  RecordChecker() : seen_(kThreads, std::vector<bool>(kRecordsPerThread, false)) {}

  void Check(const std::string& plain) {
    std::size_t position = 0;
    while (position < plain.size()) {
      if (plain[position] == '\n') {
        ++lineEnds_;
        ++position;
        continue;
      }
      const char terminator = plain[position] == '<' ? '>' : '\n';
      const std::size_t end = plain.find(terminator, position);
      if (end == std::string::npos) {
        Problem("cut record at the end: " + plain.substr(position, 80));
        return;
      }
      CheckOne(plain.substr(position, end + 1 - position));
      position = end + 1;
    }
  }

  long whole() const { return whole_; }
  long xmlRecords() const { return xmlRecords_; }
  long lineEnds() const { return lineEnds_; }
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  void CheckOne(const std::string& record) {
    int thread = -1;
    int sequence = -1;
    if (!Identify(record, thread, sequence)) return Problem("not a whole record: " + record);
    if (seen_[thread][sequence]) return Problem("written twice: " + record);
    seen_[thread][sequence] = true;
    ++whole_;
  }

  // Parses record as the kind its first byte tells, and answers whether it is
  // exactly the record that its writer and sequence number stand for.
  bool Identify(const std::string& record, int& thread, int& sequence) {
    if (record[0] == 'T' || record[0] == '<') {
      const std::size_t skip = record[0] == 'T' ? 1 : 2;  // "T" or "<r"
      if (std::sscanf(record.c_str() + skip, "%d %d", &thread, &sequence) != 2) return false;
    } else if (record[0] == 'N') {
      if (std::sscanf(record.c_str() + 1, "%d-%d", &thread, &sequence) != 2) return false;
    } else {
      long long value = 0;
      if (std::sscanf(record.c_str(), "%lld", &value) != 1 || value < 0) return false;
      thread = static_cast<int>(value >> 26);
      sequence = static_cast<int>((value >> 8) & 0x3FFFF);
    }
    if (thread < 0 || thread >= kThreads || sequence < 0 || sequence >= kRecordsPerThread) {
      return false;
    }
    switch (KindOf(sequence)) {
      case kText:
        return record == TextRecord(thread, sequence);
      case kInteger:
        return record == std::to_string(IntegerValue(thread, sequence)) + "\n";
      case kNamedInteger: {
        const std::string name = RecordName(thread, sequence);
        return record ==
               name + " : " + std::to_string(static_cast<std::int32_t>(Checksum(name))) + "\n";
      }
      default:
        ++xmlRecords_;
        return record == XmlRendering(thread, sequence);
    }
  }

  void Problem(const std::string& what) {
    if (problems_.size() < 10) problems_.push_back(what);
  }

  std::vector<std::vector<bool>> seen_;
  long whole_ = 0;
  long xmlRecords_ = 0;
  long lineEnds_ = 0;
  std::vector<std::string> problems_;
};

TEST(LoadTest, EveryRecordOfSixteenThreadsStandsWholeInTheFileExactlyOnce) {
  testing_support::ScratchDirectory directory;
  testing_support::ScratchStore store;
  LoggerPointer logger = NewLogger();
  ASSERT_NE(logger, nullptr);
  logger->OpenSession(directory.path().c_str(), "Load", 0);
  ASSERT_NE(ObjectOf(*logger).file, nullptr);

  std::atomic<bool> go{false};
  std::vector<std::thread> writers;
  for (int thread = 0; thread < kThreads; ++thread) {
    writers.emplace_back(WriteRecords, std::ref(*logger), thread, std::cref(go));
  }
  go = true;
  for (std::thread& writer : writers) writer.join();

  RecordChecker checker;
  checker.Check(ReadRecords(SessionFile(directory.path(), "Load", 0)));
  EXPECT_EQ(checker.problems(), std::vector<std::string>{});
  EXPECT_EQ(checker.whole(), long{kThreads} * kRecordsPerThread);
  // Each XML record is its text and then a line end of its own.
  EXPECT_EQ(checker.lineEnds(), checker.xmlRecords());
  EXPECT_EQ(checker.xmlRecords(), long{kThreads} * kRecordsPerThread / kKinds);
  ReportFigure("whole records verified", checker.whole());
}

}  // namespace
}  // namespace robustness
