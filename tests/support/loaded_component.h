// The component loaded as a host loads it: by path at run time, its three
// exports looked up by name.
#ifndef LOGGER_TESTS_SUPPORT_LOADED_COMPONENT_H_
#define LOGGER_TESTS_SUPPORT_LOADED_COMPONENT_H_

#include "logger.h"
#include "loader/dynamic_library.h"

namespace testing_support {

class LoadedComponent {
 public:
  LoadedComponent() : library_(LOGGER_LIBRARY_PATH) {
    getSupportedObjects =
        reinterpret_cast<GetSupportedObjectsFunction>(library_.Symbol("GetSupportedObjects"));
    queryTarqInterface =
        reinterpret_cast<QueryTarqInterfaceFunction>(library_.Symbol("QueryTarqInterface"));
    killInterface = reinterpret_cast<KillInterfaceFunction>(library_.Symbol("KillInterface"));
  }
  const loader::DynamicLibrary& library() const { return library_; }

  GetSupportedObjectsFunction getSupportedObjects = nullptr;
  QueryTarqInterfaceFunction queryTarqInterface = nullptr;
  KillInterfaceFunction killInterface = nullptr;

 private:
  loader::DynamicLibrary library_;
};

// The table of operations of a Logger, as a C host reads it.
inline const LoggerVtbl& TableOf(void* logger) { return **static_cast<const LoggerVtbl**>(logger); }

}  // namespace testing_support

#endif  // LOGGER_TESTS_SUPPORT_LOADED_COMPONENT_H_
