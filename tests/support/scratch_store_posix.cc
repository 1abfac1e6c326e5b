/*
 * Points XDG_CONFIG_HOME at a fresh temporary directory, then reads and writes the store there
 * directly as directories and files. The constructor saves the old variable and the destructor
 * puts it back; the directory itself goes afterwards, together with Impl. Paths come from the
 * store's own layout functions, so the checks look where those place a key. The variable belongs
 * to the whole process, so nested objects must end in reverse order of their making.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "platform/posix/registry_store_layout.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/scratch_store.h"

namespace testing_support {

struct ScratchStore::Impl {
  ScratchDirectory configHome;
  // Empty when the variable was not set, which the destructor must tell apart from one set to an
  // empty string.
  std::optional<std::string> previousConfigHome;

  std::string StoreDirectory() const {
    return configHome.path() + "/" + platform::store_layout::kStoreDirectoryName;
  }
  std::string KeyDirectory(const std::string& relativeKey) const {
    const std::optional<std::string> directory =
        platform::store_layout::KeyDirectoryPath(StoreDirectory(), relativeKey);
    // Throwing keeps a malformed key path in a test from passing for a key that is merely missing.
    if (!directory) throw std::invalid_argument("key path refused: " + relativeKey);
    return *directory;
  }
  std::string ValuePath(const std::string& relativeKey, const std::string& valueName) const {
    return KeyDirectory(relativeKey) + "/" + platform::store_layout::ValueFileName(valueName);
  }
};

ScratchStore::ScratchStore() : impl_(std::make_unique<Impl>()) {
  // The old value is copied before setenv, which may invalidate the pointer getenv returned.
  if (const char* previous = std::getenv("XDG_CONFIG_HOME")) impl_->previousConfigHome = previous;
  setenv("XDG_CONFIG_HOME", impl_->configHome.path().c_str(), 1);
}

ScratchStore::~ScratchStore() {
  if (impl_->previousConfigHome) {
    setenv("XDG_CONFIG_HOME", impl_->previousConfigHome->c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

std::string ScratchStore::AbsoluteKey(const std::string& relativeKey) const { return relativeKey; }

bool ScratchStore::KeyExists(const std::string& relativeKey) const {
  struct stat status {};
  // A regular file at that place, such as the one UncreatableKey writes, is not a key.
  return stat(impl_->KeyDirectory(relativeKey).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

int ScratchStore::ValueCount(const std::string& relativeKey) const {
  DIR* directory = opendir(impl_->KeyDirectory(relativeKey).c_str());
  if (directory == nullptr) return 0;
  int count = 0;
  while (const dirent* entry = readdir(directory)) {
    // Entries whose file name does not map back to a value name are left out of the count.
    if (platform::store_layout::ValueNameOfFile(entry->d_name)) ++count;
  }
  closedir(directory);
  return count;
}

std::optional<std::string> ScratchStore::RawValue(const std::string& relativeKey,
                                                  const std::string& valueName) const {
  return ReadWholeFile(impl_->ValuePath(relativeKey, valueName));
}

void ScratchStore::SetRawValue(const std::string& relativeKey, const std::string& valueName,
                               const std::string& data) {
  std::filesystem::create_directories(impl_->KeyDirectory(relativeKey));
  WriteWholeFile(impl_->ValuePath(relativeKey, valueName), data);
}

std::string ScratchStore::UncreatableKey() {
  // The store directory must exist first, because opening a file for writing creates no parent
  // directories.
  std::filesystem::create_directories(impl_->StoreDirectory());
  WriteWholeFile(impl_->KeyDirectory("Blocked"), "a file where a key must go");
  return "Blocked\\Key";
}

}  // namespace testing_support
