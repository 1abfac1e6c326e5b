// Sets (or, with null, clears) an environment variable for the life of the
// object, then puts back what stood before.
#ifndef LOGGER_TESTS_SUPPORT_SCOPED_VARIABLE_POSIX_H_
#define LOGGER_TESTS_SUPPORT_SCOPED_VARIABLE_POSIX_H_

#include <cstdlib>
#include <optional>
#include <string>

namespace testing_support {

class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    Set(value);
  }
  ~ScopedVariable() { Set(previous_ ? previous_->c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  void Set(const char* value) {
    if (value != nullptr) {
      setenv(name_, value, 1);
    } else {
      unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> previous_;
};

}  // namespace testing_support

#endif  // LOGGER_TESTS_SUPPORT_SCOPED_VARIABLE_POSIX_H_
