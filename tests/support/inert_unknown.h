// The three IUnknown operations of a test's host XML object. The component
// never calls them; they answer as an object without reference counting does.
#ifndef LOGGER_TESTS_SUPPORT_INERT_UNKNOWN_H_
#define LOGGER_TESTS_SUPPORT_INERT_UNKNOWN_H_

#include "logger.h"

namespace testing_support {

template <typename Interface>
class InertUnknown : public Interface {
 public:
  LoggerResult LOGGER_CALL QueryInterface(const LoggerGuid&, void**) override {
    return LOGGER_E_NOTIMPL;
  }
  LoggerCount LOGGER_CALL AddRef() override { return 0; }
  LoggerCount LOGGER_CALL Release() override { return 0; }
};

}  // namespace testing_support

#endif  // LOGGER_TESTS_SUPPORT_INERT_UNKNOWN_H_
