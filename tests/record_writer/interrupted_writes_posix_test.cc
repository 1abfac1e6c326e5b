// Writes that the system interrupts or cuts short: a signal that arrives
// without SA_RESTART while a record waits on a slow reader, and a file-size
// limit that a record would pass.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <ostream>
#include <vector>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "platform/stream.h"
#include "tests/record_writer/session_stream.h"

namespace record_writer_test {
namespace {

void IgnoreSignal(int) {}

// SIGUSR1 interrupts blocking calls of this process while it lives.
class InterruptingSignal {
 public:
  InterruptingSignal() {
    struct sigaction action {};
    action.sa_handler = &IgnoreSignal;  // no SA_RESTART
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, &previous_);
  }
  ~InterruptingSignal() { sigaction(SIGUSR1, &previous_, nullptr); }

 private:
  struct sigaction previous_ {};
};

// A record whose bytes follow no pattern and differ from every other
// record's: a write carried on from the wrong place after a short write (the
// record's start, say) gives other bytes than the ones it should have.
std::string PatternlessRecord(int number, std::size_t size) {
  std::mt19937 bytes(static_cast<std::mt19937::result_type>(number));
  std::string record(size, '\0');
  for (char& byte : record) byte = static_cast<char>(bytes());
  return record;
}

// A pipe that nobody reads for a while: each record waits in write(2) until
// the reader comes, and the signal breaks into the wait, before any byte is
// taken (EINTR) and after some are (a short write).
TEST(InterruptedWriteTest, EveryRecordArrivesWholeAndInOrder) {
  constexpr int kRecords = 8;
  constexpr std::size_t kRecordSize = 100 * 1024;
  const InterruptingSignal signal;
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::FILE* stream = fdopen(ends[1], "wb");
  ASSERT_NE(stream, nullptr);
  std::setvbuf(stream, nullptr, _IONBF, 0);

  std::atomic<bool> done{false};
  const pthread_t writerThread = pthread_self();
  std::thread interrupter([&] {
    for (int i = 0; i < 5000 && !done.load(); ++i) {
      pthread_kill(writerThread, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  std::string received;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    char buffer[4096];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) != 0;) {
      if (got < 0 && errno != EINTR) break;
      if (got > 0) received.append(buffer, static_cast<std::size_t>(got));
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  });
  std::string sent;
  for (int i = 0; i < kRecords; ++i) {
    const std::string record = PatternlessRecord(i, kRecordSize);
    platform::WriteAndFlushHeldStream(stream, record.data(), record.size());
    sent += record;
  }
  done = true;
  interrupter.join();
  std::fclose(stream);
  reader.join();
  close(ends[0]);
  EXPECT_EQ(received.size(), sent.size());
  const auto wrong = std::mismatch(sent.begin(), sent.end(), received.begin(), received.end());
  const std::size_t offset = static_cast<std::size_t>(wrong.first - sent.begin());
  EXPECT_EQ(offset, sent.size()) << "record " << offset / kRecordSize << " goes wrong at its byte "
                                 << offset % kRecordSize << ": torn, out of order or repeated";
}

constexpr rlim_t kFileSizeLimit = 4096;

struct LimitCase {
  const char* name;
  bool limitBeforeOpening;
  // Where the file ends: a record that would pass a limit known at the
  // opening is not written at all; one that first meets a limit set later is
  // cut at the limit by the system, and its rest passed over.
  bool crossingRecordCut;
  friend void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }
};

class FileSizeLimitTest : public SessionStreamTest, public testing::WithParamInterface<LimitCase> {
 protected:
  // Four records of 1000 bytes, one that would pass the limit, one that
  // meets it exactly, one beyond it.
  std::vector<std::string> Records() const {
    std::vector<std::string> records(4, std::string(1000, 'r'));
    records.push_back(std::string(200, 'x'));
    records.push_back(std::string(96, 'e'));
    records.push_back("z");
    return records;
  }

  // In the child: exit status 0 when the host lived and its handling of
  // SIGXFSZ is still the default.
  [[noreturn]] void WriteUnderLimit() {
    const rlimit limit{kFileSizeLimit, RLIM_INFINITY};
    if (GetParam().limitBeforeOpening) {
      setrlimit(RLIMIT_FSIZE, &limit);
      logger_.file = platform::DefaultFileSystem()->OpenSessionFile(path_.string().c_str());
    } else {
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    for (const std::string& record : Records()) logger_.LogText(0, record.c_str());
    struct sigaction action {};
    sigaction(SIGXFSZ, nullptr, &action);
    std::_Exit(action.sa_handler == SIG_DFL ? 0 : 1);
  }
};

TEST_P(FileSizeLimitTest, ARecordThatWouldPassTheLimitIsPassedOverAndTheHostLives) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Every record's stored form is its plain form, so sizes add up simply.
  for (const std::string& record : Records()) {
    ASSERT_EQ(format::EncodedSize(record.c_str(), record.size()), record.size());
  }
  EXPECT_EXIT(WriteUnderLimit(), testing::ExitedWithCode(0), "");

  const std::vector<std::string> records = Records();
  std::string expected = records[0] + records[1] + records[2] + records[3];
  expected += GetParam().crossingRecordCut ? records[4].substr(0, 96) : records[5];
  EXPECT_EQ(Plain(), expected);
}

INSTANTIATE_TEST_SUITE_P(Limits, FileSizeLimitTest,
                         testing::Values(LimitCase{"SetBeforeTheSessionOpened", true, false},
                                         LimitCase{"SetWhileTheSessionIsOpen", false, true}),
                         [](const testing::TestParamInfo<LimitCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace record_writer_test
