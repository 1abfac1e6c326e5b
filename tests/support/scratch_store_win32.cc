/*
 * Gives a test a registry key of its own under HKEY_CURRENT_USER. The constructor installs an Env
 * whose registry puts the scratch prefix before each key path and hands the call to the default
 * registry; the destructor takes that Env away and then deletes the key tree. The inspecting
 * methods call the Windows API themselves and get the same prefix from AbsoluteKey. Both routes
 * must join prefix and key alike, or the checks would look in a different place from the one the
 * core wrote to.
 */
#include <windows.h>

#include <atomic>
#include <new>
#include <stdexcept>

#include "tests/support/scratch_store.h"

namespace testing_support {
namespace {

// The real registry, with every key path placed under the scratch key.
class RedirectedRegistry final : public platform::Registry {
 public:
  explicit RedirectedRegistry(std::string prefix) : prefix_(std::move(prefix)) {}
  long CreateKey(const char* subKey, platform::RegistryKey* key) noexcept override {
    try {
      // With prefix "Software\LoggerTests-120-1", the subkey "App\Log" becomes
      // "Software\LoggerTests-120-1\App\Log". Building that string can throw, and an exception
      // leaving a noexcept method would end the program, hence the catch.
      return inner_->CreateKey((prefix_ + "\\" + subKey).c_str(), key);
    } catch (const std::bad_alloc&) {
      return ERROR_OUTOFMEMORY;  // as the registry answers without memory
    }
  }
  long OpenKey(const char* subKey, platform::RegistryKey* key) noexcept override {
    try {
      return inner_->OpenKey((prefix_ + "\\" + subKey).c_str(), key);
    } catch (const std::bad_alloc&) {
      return ERROR_OUTOFMEMORY;
    }
  }
  long QueryValue(platform::RegistryKey key, const char* valueName, std::uint8_t* data,
                  std::uint32_t* size) noexcept override {
    // A key that is already open lies under the prefix, so calls that take a handle pass through
    // unchanged.
    return inner_->QueryValue(key, valueName, data, size);
  }
  long SetDwordValue(platform::RegistryKey key, const char* valueName,
                     std::uint32_t value) noexcept override {
    return inner_->SetDwordValue(key, valueName, value);
  }
  void CloseKey(platform::RegistryKey key) noexcept override { inner_->CloseKey(key); }

 private:
  std::string prefix_;
  platform::Registry* inner_ = platform::DefaultRegistry();
};

std::string FreshScratchKey() {
  // The process id keeps programs apart and the counter keeps stores within one program apart:
  // process 120 gets names ending in -120-1, then -120-2.
  static std::atomic<unsigned> made{0};
  return "Software\\LoggerTests-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(++made);
}

// Returns null when the key is missing or cannot be opened; otherwise the caller must close it.
HKEY OpenForReading(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

}  // namespace

struct ScratchStore::Impl {
  // Must stay declared before registry, whose initialiser reads it.
  std::string prefix = FreshScratchKey();
  RedirectedRegistry registry{prefix};
};

ScratchStore::ScratchStore() : impl_(std::make_unique<Impl>()) {
  // Starting from the default Env changes the registry alone. The Env points into impl_, so impl_
  // must outlive scope_.
  platform::Env env = platform::DefaultEnv();
  env.registry = &impl_->registry;
  scope_ = std::make_unique<platform::ScopedEnvForTesting>(env);
}

ScratchStore::~ScratchStore() {
  // Redirection ends first, while the registry object it points to still exists.
  scope_.reset();
  RegDeleteTreeA(HKEY_CURRENT_USER, impl_->prefix.c_str());
}

std::string ScratchStore::AbsoluteKey(const std::string& relativeKey) const {
  return impl_->prefix + "\\" + relativeKey;
}

bool ScratchStore::KeyExists(const std::string& relativeKey) const {
  HKEY key = OpenForReading(AbsoluteKey(relativeKey));
  if (key != nullptr) RegCloseKey(key);
  return key != nullptr;
}

int ScratchStore::ValueCount(const std::string& relativeKey) const {
  HKEY key = OpenForReading(AbsoluteKey(relativeKey));
  if (key == nullptr) return 0;
  // Stays 0 if the query fails.
  DWORD values = 0;
  RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                   nullptr, nullptr, nullptr);
  RegCloseKey(key);
  return static_cast<int>(values);
}

std::optional<std::string> ScratchStore::RawValue(const std::string& relativeKey,
                                                  const std::string& valueName) const {
  HKEY key = OpenForReading(AbsoluteKey(relativeKey));
  if (key == nullptr) return std::nullopt;
  std::string data(256, '\0');
  DWORD size = static_cast<DWORD>(data.size());
  const LONG status = RegQueryValueExA(key, valueName.c_str(), nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(data.data()), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return std::nullopt;
  // size now holds the number of bytes stored, so a DWORD value cuts the 256-byte buffer to 4. A
  // string's terminating null, if stored, is kept.
  data.resize(size);
  return data;
}

void ScratchStore::SetRawValue(const std::string& relativeKey, const std::string& valueName,
                               const std::string& data) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, AbsoluteKey(relativeKey).c_str(), 0, nullptr,
                      REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    throw std::runtime_error("cannot create " + relativeKey);
  }
  RegSetValueExA(key, valueName.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(data.data()),
                 static_cast<DWORD>(data.size()));
  RegCloseKey(key);
}

std::string ScratchStore::UncreatableKey() {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, AbsoluteKey("Volatile").c_str(), 0, nullptr,
                      REG_OPTION_VOLATILE, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    throw std::runtime_error("cannot create a volatile key");
  }
  // Closing the handle does not remove the key, so it still blocks "Volatile\Key" afterwards; the
  // destructor deletes it with the rest of the tree.
  RegCloseKey(key);
  return "Volatile\\Key";
}

}  // namespace testing_support
