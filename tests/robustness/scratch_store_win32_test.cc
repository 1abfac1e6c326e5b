// Under Windows the store is the registry of the current user: the scratch
// keys this program made are removed at the end.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/robustness/robustness_support.h"

namespace {

class ScratchRegistryKeys final : public testing::Environment {
 public:
  void TearDown() override {
    std::string root = robustness::ScratchStoreRoot();
    root.pop_back();  // the trailing backslash
    RegDeleteTreeA(HKEY_CURRENT_USER, root.c_str());
  }
};

testing::Environment* const scratchRegistryKeys =
    testing::AddGlobalTestEnvironment(new ScratchRegistryKeys);

}  // namespace
