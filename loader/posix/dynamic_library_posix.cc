/*
 * Holds one dlopen handle from construction to destruction, so an address from Symbol may dangle
 * once the object is gone.
 */
#include <dlfcn.h>

#include "loader/dynamic_library.h"

namespace loader {

DynamicLibrary::DynamicLibrary(const std::string& path) {
  // RTLD_NOW makes unresolved functions fail here, not at their first call.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* reason = dlerror();
    error_ = reason != nullptr ? reason : "cannot load " + path;
  }
}

DynamicLibrary::~DynamicLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* DynamicLibrary::Symbol(const char* name) const {
  return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

const char* DynamicLibrary::ComponentFileName() { return "liblogger.so"; }

}  // namespace loader
