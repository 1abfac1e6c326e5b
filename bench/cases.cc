/*
 * Registers Google Benchmark cases that time one record per iteration, through the Logger and
 * through its peers. The target type and the method to time are template arguments, so one loop
 * serves them all. The setup makes one target before the threads of a run start, they all write
 * through it, and the teardown deletes it after they end. A fixed record count, when asked for,
 * reaches the written cases alone.
 */
#include "bench/cases.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/logger_session.h"
#include "bench/peers.h"

namespace bench {
namespace {

constexpr std::int64_t kRecordSizes[] = {16, 40, 256, 4096, 65536};
constexpr int kThreadCounts[] = {1, 2, 4, 8, 16};
constexpr std::int64_t kBytesPerRun = 64 << 20;
constexpr std::int64_t kMostRecordsPerRun = 200000;
constexpr std::int64_t kLeastRecordsPerRun = 2000;

// The one target of the run in progress, shared by its threads; made before
// they start and destroyed after they end.
template <class Target>
Target*& CurrentTarget() {
  // There is one slot for each Target type, so sessions at both levels share the LoggerSession
  // slot. That works as long as one run's teardown comes before the next run's setup.
  static Target* target = nullptr;
  return target;
}

template <class Target, auto... extra>
void SetUpTarget(const benchmark::State& state) {
  CurrentTarget<Target>() = new Target(static_cast<std::size_t>(state.range(0)), extra...);
}

template <class Target>
void TearDownTarget(const benchmark::State&) {
  delete CurrentTarget<Target>();
  CurrentTarget<Target>() = nullptr;
}

template <class Target, void (Target::*record)()>
void RunRecords(benchmark::State& state) {
  Target& target = *CurrentTarget<Target>();
  for (auto _ : state) (target.*record)();
  state.SetItemsProcessed(state.iterations());
}

// Records in one run, split over its threads.
std::int64_t RecordsPerThread(std::int64_t recordSize, int threads) {
  // Records of 40 bytes would give 67108864 / 40 = 1677721, cut to 200000; 4096 bytes give 16384;
  // 65536 bytes give 1024, raised to 2000.
  const std::int64_t records =
      std::clamp(kBytesPerRun / recordSize, kLeastRecordsPerRun, kMostRecordsPerRun);
  return std::max<std::int64_t>(1, records / threads);
}

// The extra arguments follow the record size into the target's constructor: the session level for
// LoggerSession, nothing for the peers.
template <class Target, void (Target::*record)(), auto... extra>
void AddWrittenCase(const std::string& name, std::int64_t recordSize, int threads,
                    bool fixedRecords) {
  auto* added = benchmark::RegisterBenchmark(name.c_str(), RunRecords<Target, record>);
  // Wall time includes what a thread spends waiting for a lock, which CPU time would leave out.
  added->Arg(recordSize)->Threads(threads)->UseRealTime();
  added->Setup(SetUpTarget<Target, extra...>)->Teardown(TearDownTarget<Target>);
  // Iterations counts for each thread, so the total is divided first: 2000 records on 16 threads
  // are 125 each.
  if (fixedRecords) added->Iterations(RecordsPerThread(recordSize, threads));
}

// The four writers run next to each other for each size and thread count, which keeps the figures
// to be compared close in time.
void AddTextCases(bool fixedRecords) {
  for (const std::int64_t size : kRecordSizes) {
    for (const int threads : kThreadCounts) {
      AddWrittenCase<RawWritePeer, &RawWritePeer::Write>("write/written", size, threads,
                                                         fixedRecords);
      AddWrittenCase<LoggerSession, &LoggerSession::Write, kWritingLevel>("LogText/written", size,
                                                                          threads, fixedRecords);
      AddWrittenCase<StdioFlushPeer, &StdioFlushPeer::Write>("fwrite+fflush/written", size, threads,
                                                             fixedRecords);
      AddWrittenCase<SpdlogPeer, &SpdlogPeer::Write>("spdlog/written", size, threads, fixedRecords);
    }
  }
}

void AddOtherWrittenCases(bool fixedRecords) {
  AddWrittenCase<LoggerSession, &LoggerSession::WriteInteger, kWritingLevel>(
      "LogInteger/written", kIntegerRecordSize, 1, fixedRecords);
  AddWrittenCase<LoggerSession, &LoggerSession::WriteNamedInteger, kWritingLevel>(
      "LogNamedInteger/written", kNamedIntegerRecordSize, 1, fixedRecords);
  AddWrittenCase<LoggerSession, &LoggerSession::WriteXmlNode, kWritingLevel>("LogXmlNode/written",
                                                                             40, 1, fixedRecords);
}

template <void (LoggerSession::*record)()>
void AddDroppedCase(const std::string& name) {
  auto* added = benchmark::RegisterBenchmark(name.c_str(), RunRecords<LoggerSession, record>);
  // The library reports "min" only when the case is repeated, as it is taken over the repetitions.
  added->Arg(40)->UseRealTime()->ComputeStatistics("min", Fastest);
  added->Setup(SetUpTarget<LoggerSession, kDroppingLevel>)->Teardown(TearDownTarget<LoggerSession>);
}

void AddDroppedCases() {
  AddDroppedCase<&LoggerSession::Write>("LogText/dropped");
  AddDroppedCase<&LoggerSession::WriteInteger>("LogInteger/dropped");
  AddDroppedCase<&LoggerSession::WriteNamedInteger>("LogNamedInteger/dropped");
  AddDroppedCase<&LoggerSession::WriteXmlDocument>("LogXmlDocument/dropped");
  AddDroppedCase<&LoggerSession::WriteXmlNode>("LogXmlNode/dropped");
}

}  // namespace

double Fastest(const std::vector<double>& values) {
  // Needs at least one value, since the iterator is dereferenced unchecked; {3.0, 2.5, 2.7} gives
  // 2.5.
  return *std::min_element(values.begin(), values.end());
}

void RegisterCases(bool fixedRecords) {
  AddTextCases(fixedRecords);
  AddOtherWrittenCases(fixedRecords);
  AddDroppedCases();
}

}  // namespace bench
