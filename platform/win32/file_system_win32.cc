#include <windows.h>

#include <cstdio>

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
  // sharing, so a file in use is not deleted by a later rotation.
  std::FILE* OpenSessionFile(const char* path) noexcept override {
    std::FILE* stream = std::fopen(path, "w+b");
    if (stream != nullptr) std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
  }
};

}  // namespace

FileSystem* DefaultFileSystem() noexcept {
  static Win32FileSystem fileSystem;
  return &fileSystem;
}

}  // namespace platform
