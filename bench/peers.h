// The Logger's peers: other ways of writing one record with the same promise,
// every record handed to the operating system before the call returns. Each
// is shared by all threads of a benchmark run and writes size-byte records
// to its own fresh file in the scratch directory, removed again on
// destruction.
#ifndef LOGGER_BENCH_PEERS_H_
#define LOGGER_BENCH_PEERS_H_

#include <cstddef>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace spdlog {
class logger;
}

namespace bench {

// One write(2) per record on one descriptor: the floor.
class RawWritePeer {
 public:
  explicit RawWritePeer(std::size_t recordSize);
  ~RawWritePeer();
  void Write() noexcept;

 private:
  std::string path_;
  std::string record_;
  int descriptor_;
};

// fwrite and fflush of a buffered stream, under a mutex.
class StdioFlushPeer {
 public:
  explicit StdioFlushPeer(std::size_t recordSize);
  ~StdioFlushPeer();
  void Write() noexcept;

 private:
  std::string path_;
  std::string record_;
  std::FILE* stream_;
  std::mutex mutex_;
};

// spdlog's basic_file_sink_mt, pattern "%v", flushed on every record.
class SpdlogPeer {
 public:
  explicit SpdlogPeer(std::size_t recordSize);
  ~SpdlogPeer();
  void Write() noexcept;

 private:
  std::string path_;
  std::string message_;
  std::unique_ptr<spdlog::logger> logger_;
};

}  // namespace bench

#endif  // LOGGER_BENCH_PEERS_H_
