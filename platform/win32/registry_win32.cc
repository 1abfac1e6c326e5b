// The current user's registry, called exactly as the settings store needs it.
#include <windows.h>
#include <type_traits>

#include "platform/registry.h"

namespace platform {
namespace {

class Win32Registry final : public Registry {
 public:
  // A missing key is created, an existing one opened. The handle carries both read and write
  // access, so it serves QueryValue as well as SetDwordValue, and the caller owes one CloseKey for
  // it.
  long CreateKey(const char* subKey, RegistryKey* key) noexcept override {
    HKEY opened = nullptr;
    const LONG status =
        RegCreateKeyExA(HKEY_CURRENT_USER, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, &opened, nullptr);
    // On failure the caller's handle stays as it was, and there is nothing to close.
    if (status == ERROR_SUCCESS) *key = opened;
    return status;
  }

  long OpenKey(const char* subKey, RegistryKey* key) noexcept override {
    HKEY opened = nullptr;
    // Read access is enough for looking and creates nothing; a handle from here is not meant for
    // SetDwordValue.
    const LONG status = RegOpenKeyExA(HKEY_CURRENT_USER, subKey, 0, KEY_READ, &opened);
    if (status == ERROR_SUCCESS) *key = opened;
    return status;
  }

  long QueryValue(RegistryKey key, const char* valueName, std::uint8_t* data,
                  std::uint32_t* size) noexcept override {
    DWORD type = REG_DWORD;
    // The length goes in as the buffer's capacity and comes back as the number of bytes stored.
    // The caller's size changes only on success, so after ERROR_MORE_DATA it still holds the
    // capacity.
    DWORD length = *size;
    const LONG status =
        RegQueryValueExA(static_cast<HKEY>(key), valueName, nullptr, &type, data, &length);
    if (status == ERROR_SUCCESS) *size = length;
    return status;
  }

  long SetDwordValue(RegistryKey key, const char* valueName,
                     std::uint32_t value) noexcept override {
    // Lowest byte first, the order REG_DWORD data is kept in: 0x01020304 is stored as 04 03 02 01.
    const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                           static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
    return RegSetValueExA(static_cast<HKEY>(key), valueName, 0, REG_DWORD, bytes, sizeof bytes);
  }

  void CloseKey(RegistryKey key) noexcept override { RegCloseKey(static_cast<HKEY>(key)); }
};

}  // namespace

Registry* DefaultRegistry() noexcept {
  // Never destroyed (see "Lifetime" in platform/env.h).
  static_assert(std::is_trivially_destructible_v<Win32Registry>);
  static Win32Registry registry;
  return &registry;
}

}  // namespace platform
