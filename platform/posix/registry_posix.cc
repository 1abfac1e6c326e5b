#include "platform/registry.h"

namespace platform {
namespace {

// Placeholder until the store exists: every key fails to open.
class PendingRegistry final : public Registry {
 public:
  long CreateKey(const char*, RegistryKey*) noexcept override { return 1; }
  long QueryValue(RegistryKey, const char*, std::uint8_t*, std::uint32_t*) noexcept override {
    return 1;
  }
  long SetDwordValue(RegistryKey, const char*, std::uint32_t) noexcept override { return 1; }
  void CloseKey(RegistryKey) noexcept override {}
};

}  // namespace

Registry* DefaultRegistry() noexcept {
  static PendingRegistry registry;
  return &registry;
}

}  // namespace platform
