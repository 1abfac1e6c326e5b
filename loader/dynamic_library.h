// Loading a shared library at run time, as a host loads the component:
// LoadLibraryA and GetProcAddress on Windows, dlopen and dlsym on POSIX.
// Used by hosts and tests, never by the component itself.
#ifndef LOGGER_LOADER_DYNAMIC_LIBRARY_H_
#define LOGGER_LOADER_DYNAMIC_LIBRARY_H_

#include <string>

namespace loader {

class DynamicLibrary {
 public:
  // Loads the library at path; on failure isLoaded() is false and error()
  // says why.
  explicit DynamicLibrary(const std::string& path);
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  bool isLoaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }

  // The address of an exported symbol, or null.
  void* Symbol(const char* name) const;

  // The conventional file name of the component on this platform.
  static const char* ComponentFileName();

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace loader

#endif  // LOGGER_LOADER_DYNAMIC_LIBRARY_H_
