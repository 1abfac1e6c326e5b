// One deadline per test program, armed for each test: when it passes, the
// program says which test hung on the error stream it started with (gtest
// points the error stream at a file while a death test runs, to catch what
// the child says), kills the child processes it can find, and ends with
// failure. A forked child that inherited ctest's output would otherwise keep
// ctest waiting for as long as it runs.
//
// POSIX uses an alarm, not a thread: a watching thread would make every
// test program multi-threaded, and the fork tests would change meaning (a
// child of a threaded process may not start threads under ThreadSanitizer).
// Windows has no fork, and a thread watches there.
#ifndef LOGGER_TESTS_SUPPORT_TEST_DEADLINE_H_
#define LOGGER_TESTS_SUPPORT_TEST_DEADLINE_H_

#include <chrono>
#include <string>

namespace testing_support {

// Call once before any test runs (a static initialiser will do): keeps the
// error stream as it stands then, not inherited by child processes.
void PrepareTestDeadline();

// Arms the deadline `limit` from now for the test named `test`, replacing
// any armed before.
void ArmTestDeadline(const std::string& test, std::chrono::seconds limit);

// The test has ended in time.
void DisarmTestDeadline();

}  // namespace testing_support

#endif  // LOGGER_TESTS_SUPPORT_TEST_DEADLINE_H_
