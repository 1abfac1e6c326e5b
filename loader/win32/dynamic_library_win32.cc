/*
 * Holds one LoadLibraryA module handle, kept as a void pointer, from construction to destruction;
 * after a failed load, Symbol answers null without asking the system.
 */
#include <windows.h>

#include "loader/dynamic_library.h"

namespace loader {

DynamicLibrary::DynamicLibrary(const std::string& path) {
  handle_ = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
  if (handle_ == nullptr) {
    error_ = "LoadLibraryA(" + path + ") failed with error " + std::to_string(GetLastError());
  }
}

DynamicLibrary::~DynamicLibrary() {
  // Drops one reference; the module stays mapped while others hold it.
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* DynamicLibrary::Symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

const char* DynamicLibrary::ComponentFileName() { return "Logger.dll"; }

}  // namespace loader
