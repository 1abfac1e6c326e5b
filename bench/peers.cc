/*
 * Hands one prepared record to the system per call, in three ways. Each constructor opens an
 * emptied file and builds the record text once, so that a call does not pay for making it; each
 * destructor closes the file and then unlinks it.
 */
#include "bench/peers.h"

#include <fcntl.h>
#include <unistd.h>

#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>

#include <stdexcept>

#include "bench/record_text.h"
#include "bench/scratch.h"

namespace bench {

RawWritePeer::RawWritePeer(std::size_t recordSize)
    : path_(ScratchPath("write.log")), record_(RecordText(recordSize)) {
  descriptor_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor_ < 0) throw std::runtime_error("cannot open " + path_);
}

RawWritePeer::~RawWritePeer() {
  ::close(descriptor_);
  ::unlink(path_.c_str());
}

void RawWritePeer::Write() noexcept {
  // Like the Logger, the floor does not look at what the write answers.
  [[maybe_unused]] const ssize_t written = ::write(descriptor_, record_.data(), record_.size());
}

StdioFlushPeer::StdioFlushPeer(std::size_t recordSize)
    : path_(ScratchPath("stdio.log")), record_(RecordText(recordSize)) {
  stream_ = std::fopen(path_.c_str(), "wb");
  if (stream_ == nullptr) throw std::runtime_error("cannot open " + path_);
}

StdioFlushPeer::~StdioFlushPeer() {
  std::fclose(stream_);
  ::unlink(path_.c_str());
}

void StdioFlushPeer::Write() noexcept {
  // Keeps fwrite and fflush together; otherwise another thread's record could slip in between, and
  // one flush would hand over two.
  std::lock_guard<std::mutex> hold(mutex_);
  std::fwrite(record_.data(), record_.size(), 1, stream_);
  std::fflush(stream_);
}

SpdlogPeer::SpdlogPeer(std::size_t recordSize)
    : path_(ScratchPath("spdlog.log")), message_(RecordText(recordSize)) {
  message_.pop_back();  // spdlog ends every record with its own line feed
  auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path_, true);
  logger_ = std::make_unique<spdlog::logger>("bench", std::move(sink));
  // The message alone, without the default time and level: 39 bytes and the line feed make a
  // 40-byte record.
  logger_->set_pattern("%v");
  // The records are logged at info, which is above trace, so each one is flushed.
  logger_->flush_on(spdlog::level::trace);
}

SpdlogPeer::~SpdlogPeer() {
  // Members are destroyed only after this body, so the reset is what closes the file before the
  // unlink.
  logger_.reset();
  ::unlink(path_.c_str());
}

void SpdlogPeer::Write() noexcept {
  logger_->log(spdlog::level::info, spdlog::string_view_t(message_.data(), message_.size()));
}

}  // namespace bench
