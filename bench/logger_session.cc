#include "bench/logger_session.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "bench/record_text.h"
#include "bench/scratch.h"
#include "logger/logger_object.h"
#include "platform/file_system.h"

namespace bench {
namespace {

constexpr char kSessionName[] = "bench";

// The per-user store that keeps the session counters is kept in the scratch
// directory, so that benchmarking leaves the user's own store as it was.
// Set before the first session, while no benchmark thread runs.
void UseScratchStore() {
  static const bool done = setenv("XDG_CONFIG_HOME", ScratchDirectory().c_str(), 1) == 0;
  if (!done) throw std::runtime_error("cannot move the per-user store");
}

std::string WithoutLineFeed(std::string text) {
  if (!text.empty()) text.pop_back();
  return text;
}

}  // namespace

LoggerSession::LoggerSession(std::size_t recordSize, int32_t sessionLevel)
    : text_(RecordText(recordSize)),
      document_(WithoutLineFeed(text_)),
      node_(WithoutLineFeed(text_)),
      object_(logger::LoggerObject::Create()),
      logger_(object_) {
  if (object_ == nullptr) throw std::runtime_error("no memory for a Logger");
  Open(sessionLevel);
}

LoggerSession::~LoggerSession() {
  logger::LoggerObject::Destroy(object_);
  std::error_code ignored;
  std::filesystem::remove_all(ScratchPath("Logger"), ignored);
  std::filesystem::remove(ScratchPath("direct.lgr"), ignored);
}

// The session is opened the way a host opens it; while OpenSession does not
// open a file yet, the stream is given to the Logger directly.
void LoggerSession::Open(int32_t sessionLevel) {
  UseScratchStore();
  logger_->OpenSession(ScratchDirectory().c_str(), kSessionName, sessionLevel);
  if (object_->file == nullptr) {
    const std::string path = ScratchPath("direct.lgr");
    object_->file = platform::DefaultFileSystem()->OpenSessionFile(path.c_str());
    object_->level = sessionLevel;
  }
  if (object_->file == nullptr) throw std::runtime_error("no session file");
  // A dropped case that wrote its records would measure the wrong thing.
  if (object_->level != sessionLevel) throw std::runtime_error("session at another level");
}

}  // namespace bench
