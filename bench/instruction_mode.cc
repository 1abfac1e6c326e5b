/*
 * Runs one named case a given number of times, outside Google Benchmark's loop. The name is looked
 * up first in a table of Logger cases, then among the peers. The match gets a fresh target, the
 * calls are made on one thread, and the target is destroyed before the status is returned.
 */
#include "bench/instruction_mode.h"

#include <cstdio>

#include "bench/logger_session.h"
#include "bench/peers.h"

namespace bench {
namespace {

// The names repeat those registered in bench/cases.cc and have to change with them. The level
// alone decides whether the same method is a written or a dropped case.
struct LoggerCase {
  const char* name;
  int32_t sessionLevel;
  void (LoggerSession::*record)();
};

constexpr LoggerCase kLoggerCases[] = {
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

// A count of 0 makes no call, which leaves just the set-up to be counted.
template <class Target>
void Repeat(Target& target, void (Target::*record)(), long records) {
  for (long i = 0; i < records; ++i) (target.*record)();
}

// The peers' Write functions are counted the same way, for comparison.
template <class Peer>
void RepeatPeer(long records) {
  Peer peer(kCountedRecordSize);
  Repeat(peer, &Peer::Write, records);
}

bool RunPeerCase(const std::string& name, long records) {
  if (name == "write/written") {
    RepeatPeer<RawWritePeer>(records);
  } else if (name == "fwrite+fflush/written") {
    RepeatPeer<StdioFlushPeer>(records);
  } else if (name == "spdlog/written") {
    RepeatPeer<SpdlogPeer>(records);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int RunInstructionCase(const std::string& name, long records) {
  // main passes -1 when --records is absent, so a missing count ends in the message below, as an
  // unknown name does.
  if (records >= 0) {
    for (const LoggerCase& c : kLoggerCases) {
      if (name != c.name) continue;
      LoggerSession session(kCountedRecordSize, c.sessionLevel);
      Repeat(session, c.record, records);
      return 0;
    }
    if (RunPeerCase(name, records)) return 0;
  }
  std::fprintf(stderr, "unknown case or bad count: %s %ld\n", name.c_str(), records);
  return 2;
}

}  // namespace bench
