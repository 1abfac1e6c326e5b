// What a fuzz target demands of every input: a failed demand names itself
// and aborts, which libFuzzer reports with the input that broke it.
#ifndef LOGGER_TESTS_FUZZ_REQUIRE_H_
#define LOGGER_TESTS_FUZZ_REQUIRE_H_

#include <cstdio>
#include <cstdlib>

#define REQUIRE(condition)                                                                      \
  do {                                                                                          \
    if (!(condition)) {                                                                         \
      std::fprintf(stderr, "requirement failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
      std::abort();                                                                             \
    }                                                                                           \
  } while (false)

#endif  // LOGGER_TESTS_FUZZ_REQUIRE_H_
