// The component as a host uses it: loaded by path at run time, its exports
// found by name, its kinds enumerated, one Logger made and destroyed again.
#ifndef LOGGER_TOOLS_DEMO_LOADED_LOGGER_H_
#define LOGGER_TOOLS_DEMO_LOADED_LOGGER_H_

#include <functional>
#include <string>

#include "logger.h"
#include "loader/dynamic_library.h"

namespace demo {

// Tells the user what the host did, one step per call.
using Report = std::function<void(const std::string&)>;

class LoadedLogger {
 public:
  // Throws std::runtime_error when the library cannot be loaded, lacks an
  // export, does not offer the Logger kind or makes no Logger.
  LoadedLogger(const std::string& libraryPath, Report report);
  // Gives the Logger back with KillInterface, then unloads the library.
  ~LoadedLogger();
  LoadedLogger(const LoadedLogger&) = delete;
  LoadedLogger& operator=(const LoadedLogger&) = delete;

  Logger& logger() { return *logger_; }

 private:
  void* Export(const char* name) const;
  void EnumerateKinds() const;

  Report report_;
  loader::DynamicLibrary library_;
  GetSupportedObjectsFunction getSupportedObjects_ = nullptr;
  QueryTarqInterfaceFunction queryTarqInterface_ = nullptr;
  KillInterfaceFunction killInterface_ = nullptr;
  Logger* logger_ = nullptr;
};

}  // namespace demo

#endif  // LOGGER_TOOLS_DEMO_LOADED_LOGGER_H_
