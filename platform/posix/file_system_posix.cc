#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/file_system.h"

namespace platform {
namespace {

class PosixFileSystem final : public FileSystem {
 public:
  char PathSeparator() const noexcept override { return '/'; }

  bool MakeDirectory(const char* path) noexcept override { return mkdir(path, 0777) == 0; }

  bool RemoveFile(const char* path) noexcept override { return unlink(path) == 0; }

  std::FILE* OpenSessionFile(const char* path) noexcept override {
    std::FILE* stream = std::fopen(path, "w+be");
    if (stream != nullptr) std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
  }
};

}  // namespace

FileSystem* DefaultFileSystem() noexcept {
  static PosixFileSystem fileSystem;
  return &fileSystem;
}

}  // namespace platform
