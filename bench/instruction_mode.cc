#include "bench/instruction_mode.h"

#include <cstdio>

#include "bench/logger_session.h"

namespace bench {
namespace {

struct InstructionCase {
  const char* name;
  int32_t sessionLevel;
  void (LoggerSession::*record)();
};

constexpr InstructionCase kCases[] = {
    {"LogText/written", kWritingLevel, &LoggerSession::Write},
    {"LogInteger/written", kWritingLevel, &LoggerSession::WriteInteger},
    {"LogNamedInteger/written", kWritingLevel, &LoggerSession::WriteNamedInteger},
    {"LogXmlNode/written", kWritingLevel, &LoggerSession::WriteXmlNode},
    {"LogText/dropped", kDroppingLevel, &LoggerSession::Write},
    {"LogInteger/dropped", kDroppingLevel, &LoggerSession::WriteInteger},
    {"LogNamedInteger/dropped", kDroppingLevel, &LoggerSession::WriteNamedInteger},
    {"LogXmlDocument/dropped", kDroppingLevel, &LoggerSession::WriteXmlDocument},
    {"LogXmlNode/dropped", kDroppingLevel, &LoggerSession::WriteXmlNode},
};

constexpr std::size_t kCountedRecordSize = 40;

}  // namespace

int RunInstructionCase(const std::string& name, long records) {
  for (const InstructionCase& c : kCases) {
    if (name != c.name) continue;
    if (records < 0) break;
    LoggerSession session(kCountedRecordSize, c.sessionLevel);
    for (long i = 0; i < records; ++i) (session.*c.record)();
    return 0;
  }
  std::fprintf(stderr, "unknown case or bad count: %s %ld\n", name.c_str(), records);
  return 2;
}

}  // namespace bench
