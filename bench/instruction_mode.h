// A mode of logger_bench for callgrind: one case's records, nothing else.
//
//   logger_bench --instructions=CASE --records=N
//
// opens a session as the benchmarks do and makes N calls of CASE, named like
// the benchmark of the same records ("LogText/written"). Two runs with
// different N, counted inside the operation, give its instructions per
// record without the fixed cost of the set-up.
#ifndef LOGGER_BENCH_INSTRUCTION_MODE_H_
#define LOGGER_BENCH_INSTRUCTION_MODE_H_

#include <string>

namespace bench {

// Answers the process's exit status: 2 for an unknown case or a bad count.
int RunInstructionCase(const std::string& name, long records);

}  // namespace bench

#endif  // LOGGER_BENCH_INSTRUCTION_MODE_H_
