// On Linux the store lives under XDG_CONFIG_HOME: this program points it at a
// scratch directory before any test runs, so nothing reaches the user's own
// settings, and removes that directory at the end.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

class ScratchConfigHome final : public testing::Environment {
 public:
  ScratchConfigHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "logger_config_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

 private:
  std::string path_;
};

testing::Environment* const scratchConfigHome =
    testing::AddGlobalTestEnvironment(new ScratchConfigHome);

}  // namespace
