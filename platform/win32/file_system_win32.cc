#include <windows.h>

#include <cstdio>
#include <type_traits>

#include "platform/file_system.h"

namespace platform {
namespace {

class Win32FileSystem final : public FileSystem {
 public:
  char PathSeparator() const noexcept override { return '\\'; }

  bool MakeDirectory(const char* path) noexcept override {
    return CreateDirectoryA(path, nullptr) != 0;
  }

  bool RemoveFile(const char* path) noexcept override { return DeleteFileA(path) != 0; }

  // The C runtime opens with read and write sharing but without delete
  // sharing, so a file in use is not deleted by a later rotation. The stream
  // keeps its buffer: msvcrt writes an unbuffered stream in two-byte units
  // plus a remainder, so an odd-length record would take two system writes,
  // while a buffered one goes out in a single write at the record's fflush.
  std::FILE* OpenSessionFile(const char* path) noexcept override {
    return std::fopen(path, "w+b");
  }
};

}  // namespace

FileSystem* DefaultFileSystem() noexcept {
  // Never destroyed, so records logged from exit handlers still find it.
  static_assert(std::is_trivially_destructible_v<Win32FileSystem>);
  static Win32FileSystem fileSystem;
  return &fileSystem;
}

}  // namespace platform
