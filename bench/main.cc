// logger_bench: Google Benchmark's command line, plus the counting mode of
// instruction_mode.h.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/cases.h"
#include "bench/instruction_mode.h"
#include "bench/scratch.h"

namespace {

// The value of --name=value, or null when the flag is absent.
const char* FlagValue(int argc, char** argv, const char* name) {
  const std::size_t length = std::strlen(name);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=') {
      return argv[i] + length + 1;
    }
  }
  return nullptr;
}

int RunBenchmarks(int argc, char** argv) {
  // An explicit minimum time (the quick smoke run) replaces the fixed record
  // counts of the written cases.
  bench::RegisterCases(FlagValue(argc, argv, "--benchmark_min_time") == nullptr);
  bench::RegisterEncodeCases();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int status;
  if (const char* name = FlagValue(argc, argv, "--instructions")) {
    const char* records = FlagValue(argc, argv, "--records");
    status = bench::RunInstructionCase(name, records ? std::strtol(records, nullptr, 10) : -1);
  } else {
    status = RunBenchmarks(argc, argv);
  }
  bench::RemoveScratchDirectory();
  return status;
}
