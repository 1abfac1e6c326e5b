// lgr level and lgr counter: the settings a host reads when it opens a
// session.
#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "format/path_join.h"
#include "settings/registry_keys.h"
#include "settings/registry_settings.h"
#include "tools/lgr/commands/commands.h"
#include "tools/lgr/read/record_output.h"

namespace lgr {
namespace {

constexpr auto kCurrentUser = settings::RootKey::kCurrentUser;

// Turns a false return from the registry write into a ToolError, which leaves through RunLevel or
// RunCounter, so they reach kSuccess only after a write that went through.
void Store(const std::string& key, const char* value, std::int32_t number) {
  if (!settings::WriteRegistryDword(key.c_str(), value, number, kCurrentUser)) {
    throw ToolError(ExitCode::kFailure, "cannot open or create the settings key '" + key + "'");
  }
}

// A read that fails gives the same default the component would use.
void Show(const std::string& key, const char* value) {
  // The 0 is the default handed to the read, so a failed read prints 0 and the command still ends
  // with kSuccess.
  WriteStandardOutput(
      std::to_string(settings::ReadRegistryDword(key.c_str(), value, 0, kCurrentUser)) + "\n");
}

// An empty optional means show. Any number, 0 and -1 included, is stored.
ExitCode RunLevel(std::optional<std::int32_t> newLevel) {
  if (newLevel) {
    Store(settings::kLogLevelKey, settings::kLogLevelValue, *newLevel);
  } else {
    Show(settings::kLogLevelKey, settings::kLogLevelValue);
  }
  return ExitCode::kSuccess;
}

struct CounterOptions {
  std::string sessionName;
  std::string registryRoot = settings::kDefaultRegistryRoot;
  std::optional<std::int32_t> newNumber;
};

ExitCode RunCounter(const CounterOptions& options) {
  // The key the component reads for a session name under this root.
  std::string key = options.registryRoot;
  // The key begins as a copy of the root because AppendPath extends it in place. Both branches
  // below use the same key and value name, so a number stored with --set is the one a later call
  // shows.
  format::AppendPath(key, options.sessionName, settings::kKeySeparator);
  if (options.newNumber) {
    Store(key, settings::kLogSessionValue, *options.newNumber);
  } else {
    Show(key, settings::kLogSessionValue);
  }
  return ExitCode::kSuccess;
}

class LevelCommand final : public Command {
 public:
  const char* name() const override { return "level"; }
  const char* description() const override {
    return "show or set LogLevel, the level a host gets when it opens a session at level -1";
  }

  void Setup(CLI::App& command) override {
    // The parser writes into level_ through a reference, so this object must stay in place from
    // Setup until Run.
    levelOption_ = command.add_option("N", level_, "the new level");
  }

  ExitCode Run() override {
    // The option's count decides, since level_ is 0 both when N is absent and when it is 0: "level
    // 0" stores 0, while "level" alone shows the setting. Setup must have run, as levelOption_ is
    // null before it.
    return RunLevel(levelOption_->count() > 0 ? std::optional(level_) : std::nullopt);
  }

 private:
  std::int32_t level_ = 0;
  CLI::Option* levelOption_ = nullptr;
};

class CounterCommand final : public Command {
 public:
  const char* name() const override { return "counter"; }
  const char* description() const override {
    return "show or set the number of the next session of a name";
  }

  void Setup(CLI::App& command) override {
    command.add_option("NAME", options_.sessionName, "the session name")->required();
    command.add_option("--root", options_.registryRoot, "the host's registry root")
        ->capture_default_str();
    setOption_ = command.add_option("--set", number_, "the new number");
  }

  ExitCode Run() override {
    CounterOptions options = options_;
    // The parser fills number_, and it becomes newNumber only if --set was given, so "--set 0"
    // stores 0 instead of showing the counter.
    if (setOption_->count() > 0) options.newNumber = number_;
    return RunCounter(options);
  }

 private:
  CounterOptions options_;
  std::int32_t number_ = 0;
  CLI::Option* setOption_ = nullptr;
};

}  // namespace

std::unique_ptr<Command> MakeLevelCommand() { return std::make_unique<LevelCommand>(); }
std::unique_ptr<Command> MakeCounterCommand() { return std::make_unique<CounterCommand>(); }

}  // namespace lgr
