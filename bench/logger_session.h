// A Logger with an open session in the scratch directory, called through its
// table of operations as a host calls it.
#ifndef LOGGER_BENCH_LOGGER_SESSION_H_
#define LOGGER_BENCH_LOGGER_SESSION_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "bench/host_xml.h"
#include "logger.h"

namespace logger {
class LoggerObject;
}

namespace bench {

// Every record is logged at this level; a session at kWritingLevel writes
// it, one at kDroppingLevel drops it (not -1, which asks OpenSession for the
// stored level). Both are below the header's level, so that the session
// file, like each peer's file, holds the records alone: a header would move
// every record off the page boundaries where the peers' long records begin,
// and the kernel's part of each write with them.
inline constexpr int32_t kRecordLevel = 0;
inline constexpr int32_t kWritingLevel = 0;
inline constexpr int32_t kDroppingLevel = -2;

// The fixed records of the integer operations and their stored sizes.
inline constexpr int32_t kIntegerValue = -1234567890;  // "-1234567890\n"
inline constexpr std::size_t kIntegerRecordSize = 12;
inline constexpr char kIntegerName[] = "Retries";
inline constexpr int32_t kNamedValue = 12345;  // "Retries : 12345\n"
inline constexpr std::size_t kNamedIntegerRecordSize = 16;

class LoggerSession {
 public:
  // Text and XML records are recordSize bytes long; an XML record's last
  // byte is the line feed that the Logger writes as a record of its own.
  LoggerSession(std::size_t recordSize, int32_t sessionLevel);
  ~LoggerSession();
  LoggerSession(const LoggerSession&) = delete;
  LoggerSession& operator=(const LoggerSession&) = delete;

  void Write() noexcept { logger_->LogText(kRecordLevel, text_.c_str()); }
  void WriteInteger() noexcept { logger_->LogInteger(kRecordLevel, kIntegerValue); }
  void WriteNamedInteger() noexcept {
    logger_->LogNamedInteger(kRecordLevel, kIntegerName, kNamedValue);
  }
  void WriteXmlDocument() noexcept { logger_->LogXmlDocument(kRecordLevel, &document_); }
  void WriteXmlNode() noexcept { logger_->LogXmlNode(kRecordLevel, &node_); }

 private:
  void Open(int32_t sessionLevel);

  std::string text_;
  FixedXmlDocument document_;
  FixedXmlNode node_;
  logger::LoggerObject* object_;
  ::Logger* logger_;
};

}  // namespace bench

#endif  // LOGGER_BENCH_LOGGER_SESSION_H_
