// The record writer: LogText is the one path by which bytes reach a session
// file; LogInteger and LogNamedInteger format a text and hand it to LogText
// through the table of operations, so a LogText put in place of ours receives
// every record.
#include <cstring>

#include "format/encoding.h"
#include "logger/debug_trace.h"
#include "logger/logger_object.h"
#include "logger/record_text.h"
#include "platform/env.h"
#include "platform/guard.h"
#include "platform/stream.h"

namespace logger {
namespace {

// What the guarded steps leave for LogText, also when a fault abandons them
// midway. Volatile because a processor fault leaves the region by a jump that
// the compiler cannot see: each store has to be in memory when it is made.
struct RecordWrite {
  std::FILE* file;
  const char* text;
  char* volatile copy;  // the working copy, until its release begins
  volatile bool written;
};

// The working copy is the stored form of the record, encoded in the same pass
// that copies it, so that one fwrite hands the whole record to the stream.
void WriteRecord(void* context) {
  RecordWrite& record = *static_cast<RecordWrite*>(context);
  const std::size_t length = std::strlen(record.text);
  const std::size_t storedLength = format::EncodedSize(record.text, length);
  platform::Memory& memory = *platform::CurrentEnv().memory;
  char* copy = static_cast<char*>(memory.Allocate(storedLength));
  if (copy == nullptr) return;  // not written: dropped like a fault
  record.copy = copy;
  format::Encode(record.text, length, copy);
  platform::WriteAndFlushHeldStream(record.file, copy, storedLength);
  record.copy = nullptr;
  memory.Free(copy);
  record.written = true;
}

// Kept out of line so that a dropped record costs LogText its tests alone.
__attribute__((noinline)) void WriteUnderLock(platform::Lock& lock, std::FILE* file,
                                              const char* text) {
  lock.Enter();
  RecordWrite record{file, text, nullptr, false};
  if (!platform::RunGuarded(&WriteRecord, &record) || !record.written) {
    char* abandonedCopy = record.copy;
    if (abandonedCopy != nullptr) platform::CurrentEnv().memory->Free(abandonedCopy);
    DebugTrace(kRecordFaultMessage);
  }
  lock.Leave();
}

// A name too long for the formatting buffer gets a buffer of its own, so no
// byte of it is lost. When that buffer cannot be had, the record is dropped
// with the message of a working copy that cannot be allocated.
__attribute__((noinline)) void LogLongNamedInteger(::Logger& logger, int32_t level,
                                                   const char* name, std::size_t nameLength,
                                                   int32_t value) {
  platform::Memory& memory = *platform::CurrentEnv().memory;
  char* buffer = static_cast<char*>(memory.Allocate(NamedIntegerRecordCapacity(nameLength)));
  if (buffer == nullptr) {
    DebugTrace(kRecordFaultMessage);
    return;
  }
  FormatNamedIntegerRecord(name, nameLength, value, buffer);
  logger.LogText(level, buffer);
  memory.Free(buffer);
}

}  // namespace

// Every test is made before the lock is taken, in this order; levels compare
// as signed numbers. The first byte is read outside the guarded region: a
// text that is not readable at all faults in the caller's code (an XML record
// calls this from inside its own region), one that runs into unreadable
// memory later faults while it is measured, inside the region.
void LOGGER_CALL LoggerObject::LogText(int32_t recordLevel, const char* text) {
  if (recordLevel > level || text == nullptr || text[0] == '\0' || file == nullptr) return;
  WriteUnderLock(lock, file, text);
}

void LOGGER_CALL LoggerObject::LogInteger(int32_t recordLevel, int32_t value) {
  if (recordLevel > level) return;
  char buffer[kFormattingBufferSize];
  FormatIntegerRecord(value, buffer);
  LogText(recordLevel, buffer);
}

// A null name is written as "(null)", as the system formatter writes a null
// "%s"; the record is kept rather than dropped so that the value is not lost.
void LOGGER_CALL LoggerObject::LogNamedInteger(int32_t recordLevel, const char* name,
                                               int32_t value) {
  if (recordLevel > level) return;
  if (name == nullptr) name = kNullNameText;
  const std::size_t nameLength = std::strlen(name);
  if (NamedIntegerRecordCapacity(nameLength) > kFormattingBufferSize) {
    LogLongNamedInteger(*this, recordLevel, name, nameLength, value);
    return;
  }
  char buffer[kFormattingBufferSize];
  FormatNamedIntegerRecord(name, nameLength, value, buffer);
  LogText(recordLevel, buffer);
}

}  // namespace logger
