// The benchmark cases of logger_bench, in the order they run.
#ifndef LOGGER_BENCH_CASES_H_
#define LOGGER_BENCH_CASES_H_

#include <vector>

namespace bench {

// Registers the cases that write or drop records. With fixedRecords, each
// written case writes a fixed number of records (a few hundred thousand at
// most, and never much more than 100 MiB); otherwise the usual minimum time
// decides, as for the cases that write nothing.
void RegisterCases(bool fixedRecords);

// Registers the cases of the encoder alone.
void RegisterEncodeCases();

// The "min" statistic of the cases that make no system call: other load on
// the machine only ever slows them, so of their repetitions the fastest is
// the truest.
double Fastest(const std::vector<double>& values);

}  // namespace bench

#endif  // LOGGER_BENCH_CASES_H_
