// lgr follow: a session as the host writes it, and the sessions of its name
// opened after it.
#include <CLI/CLI.hpp>

#include "tools/lgr/commands/commands.h"
#include "tools/lgr/commands/read_options.h"
#include "tools/lgr/follow/follow.h"
#include "tools/lgr/read/record_output.h"

namespace lgr {
namespace {

constexpr char kFollowFile[] = "FILE is one session file, which the host may still be writing.";

constexpr char kFollowForms[] =
    "follow DIR NAME moves on by itself to each session of NAME that the host opens after\n"
    "the one it reads, in the order they were opened; it says so on standard error, or with\n"
    "--json as an object {\"event\":\"session\",\"file\",\"session\",\"number\"} of its own,\n"
    "also when a new session of the same number rewrites the file. A file truncated from\n"
    "outside is told as {\"event\":\"truncated\",...}. Ctrl-C stops it with status 0.";

// Setup binds the arguments to the fields and Run turns them into ReadOptions for RunFollow. Since
// the parser writes into the fields by reference, the object must stay in place from Setup until
// parsing is done.
class FollowCommand final : public Command {
 public:
  const char* name() const override { return "follow"; }
  const char* description() const override {
    return "print a session, then what is appended to it and to the sessions opened after it, "
           "until Ctrl-C";
  }

  void Setup(CLI::App& command) override {
    command.add_option("FILE", file_, "the session file, or with NAME the directory DIR")
        ->required();
    // The option is kept so that Run can ask whether NAME was given, instead of judging by the
    // text in name_.
    nameOption_ = command.add_option("NAME", name_, "a session name in DIR");
    flags_.Add(command, std::string(kFollowFile) + "\n" + kReadForms + "\n\n" + kFollowForms);
  }

  ExitCode Run() override {
    ReadOptions options = flags_.Given();
    // The number of inputs tells the two forms apart: one entry is a session file, two are DIR and
    // NAME.
    options.inputs = {file_};
    if (nameOption_->count() > 0) options.inputs.push_back(name_);
    // Standard output is set up from the raw flag before RunFollow can write to it.
    ConfigureStandardOutput(options.raw);
    return RunFollow(options);
  }

 private:
  std::string file_;
  std::string name_;
  // Owned by the subcommand and null until Setup has run, so Run must not be called before it.
  CLI::Option* nameOption_ = nullptr;
  ReadFlags flags_;
};

}  // namespace

std::unique_ptr<Command> MakeFollowCommand() { return std::make_unique<FollowCommand>(); }

}  // namespace lgr
