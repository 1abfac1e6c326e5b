/*
 * Loads the Logger library at run time and holds one Logger made by it, reporting each step
 * through a callback. The constructor looks up the three exports, checks that a Logger is on offer
 * and then creates it; a failure on the way throws std::runtime_error. The destructor gives the
 * Logger back to the library.
 */
#include "tools/demo/loaded_logger.h"

#include <stdexcept>

namespace demo {

LoadedLogger::LoadedLogger(const std::string& libraryPath, Report report)
    : report_(std::move(report)), library_(libraryPath) {
  if (!library_.isLoaded()) throw std::runtime_error(library_.error());
  report_("loaded " + libraryPath);
  getSupportedObjects_ =
      reinterpret_cast<GetSupportedObjectsFunction>(Export("GetSupportedObjects"));
  queryTarqInterface_ = reinterpret_cast<QueryTarqInterfaceFunction>(Export("QueryTarqInterface"));
  killInterface_ = reinterpret_cast<KillInterfaceFunction>(Export("KillInterface"));
  EnumerateKinds();

  void* object = nullptr;
  if (!queryTarqInterface_(LoggerObjectId, &object) || object == nullptr) {
    throw std::runtime_error("QueryTarqInterface(33) made no Logger");
  }
  logger_ = static_cast<Logger*>(object);
  report_("created a Logger with QueryTarqInterface(33)");
}

LoadedLogger::~LoadedLogger() {
  // Members are destroyed after this body, so library_ still exists during the call.
  killInterface_(LoggerObjectId, logger_);
  report_("destroyed the Logger with KillInterface(33)");
}

void* LoadedLogger::Export(const char* name) const {
  void* address = library_.Symbol(name);
  if (address == nullptr) throw std::runtime_error(std::string("the library has no ") + name);
  return address;
}

void LoadedLogger::EnumerateKinds() const {
  // The count goes both ways: -1 asks for the number of kinds, which comes back in the same
  // variable.
  int32_t count = -1;
  int32_t unused = 0;
  if (!getSupportedObjects_(&count, &unused, &unused)) {
    throw std::runtime_error("GetSupportedObjects(-1) refused to count the kinds");
  }
  report_("GetSupportedObjects(-1): " + std::to_string(count) + " kind(s)");
  bool offersLogger = false;
  for (int32_t index = 0; index < count; ++index) {
    // A copy, because the callee gets its address and could otherwise change the loop's index.
    int32_t current = index;
    int32_t identifier = 0;
    int32_t value = 0;
    if (!getSupportedObjects_(&current, &identifier, &value)) continue;
    report_("GetSupportedObjects(" + std::to_string(index) + "): identifier " +
            std::to_string(identifier) + ", value " + std::to_string(value));
    offersLogger = offersLogger || identifier == LoggerObjectId;
  }
  if (!offersLogger) throw std::runtime_error("the library offers no Logger (identifier 33)");
}

}  // namespace demo
