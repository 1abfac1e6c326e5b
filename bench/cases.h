// The benchmark cases of logger_bench, in the order they run.
#ifndef LOGGER_BENCH_CASES_H_
#define LOGGER_BENCH_CASES_H_

namespace bench {

// Registers every case. With fixedRecords, each written case writes a fixed
// number of records (a few hundred thousand at most, and never much more
// than 100 MiB); otherwise the usual minimum time decides, as for the
// cases that write nothing.
void RegisterCases(bool fixedRecords);

}  // namespace bench

#endif  // LOGGER_BENCH_CASES_H_
