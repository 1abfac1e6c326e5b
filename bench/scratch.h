// The directory that every benchmark writes into: one per process, made on
// first use under the system's temporary directory, so that the Logger and
// its peers write to the same file system.
#ifndef LOGGER_BENCH_SCRATCH_H_
#define LOGGER_BENCH_SCRATCH_H_

#include <string>

namespace bench {

const std::string& ScratchDirectory();

// A path directly inside the scratch directory.
std::string ScratchPath(const std::string& name);

// Removes the scratch directory with everything in it, if it was made.
void RemoveScratchDirectory();

}  // namespace bench

#endif  // LOGGER_BENCH_SCRATCH_H_
