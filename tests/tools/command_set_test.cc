// lgr runs the command that the command line names, and nothing else: a
// command line that names none of its commands is a usage error.
#include "tools/lgr/command.h"

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

namespace {

class FakeCommand final : public lgr::Command {
 public:
  FakeCommand(const char* name, lgr::ExitCode status, std::vector<std::string>& ran)
      : name_(name), status_(status), ran_(ran) {}
  const char* name() const override { return name_; }
  const char* description() const override { return "a command of the test"; }
  void Setup(CLI::App& command) override { command.add_flag("--flag", flag_, "a flag"); }
  lgr::ExitCode Run() override {
    ran_.push_back(name_ + std::string(flag_ ? " --flag" : ""));
    return status_;
  }

 private:
  const char* name_;
  lgr::ExitCode status_;
  std::vector<std::string>& ran_;
  bool flag_ = false;
};

const struct {
  const char* what;
  std::vector<std::string> arguments;
  std::vector<std::string> ran;  // empty: a usage error
} kCases[] = {
    {"the first command", {"first"}, {"first"}},
    {"the last command, with its option", {"last", "--flag"}, {"last --flag"}},
    {"no command", {}, {}},
    // A subcommand that was added without the set is not dispatched; the
    // set runs none of its own commands in its place.
    {"a subcommand outside the set", {"stray"}, {}},
};

TEST(CommandSetTest, RunsOnlyTheParsedCommand) {
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.what);
    std::vector<std::string> ran;
    CLI::App app("a test program", "lgr");
    lgr::CommandSet commands;
    commands.Add(app, std::make_unique<FakeCommand>("first", lgr::ExitCode::kSuccess, ran));
    commands.Add(app, std::make_unique<FakeCommand>("last", lgr::ExitCode::kNotFound, ran));
    app.add_subcommand("stray", "added without the set");
    std::vector<std::string> arguments(test.arguments.rbegin(), test.arguments.rend());
    app.parse(arguments);
    if (test.ran.empty()) {
      try {
        commands.RunParsed();
        ADD_FAILURE() << "no usage error";
      } catch (const lgr::ToolError& error) {
        EXPECT_EQ(error.code(), lgr::ExitCode::kUsage);
        EXPECT_NE(std::string(error.what()).find("commands: first, last"), std::string::npos)
            << error.what();
      }
    } else {
      EXPECT_EQ(commands.RunParsed(),
                test.ran[0] == "first" ? lgr::ExitCode::kSuccess : lgr::ExitCode::kNotFound);
    }
    EXPECT_EQ(ran, test.ran);
  }
}

}  // namespace
