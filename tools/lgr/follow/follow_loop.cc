// The follow loop: looks at the session it reads whenever the directory
// changes (or a look is due), and moves on to the next session of the name.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "format/session_file.h"
#include "tools/lgr/follow/change_watch.h"
#include "tools/lgr/follow/follow.h"
#include "tools/lgr/follow/follow_notices.h"
#include "tools/lgr/follow/session_reader.h"
#include "tools/lgr/read/input_file.h"
#include "tools/lgr/read/log_directory.h"
#include "tools/lgr/read/session_header.h"
#include "tools/lgr/text/console.h"

namespace lgr {
namespace fs = std::filesystem;
namespace {

using Clock = std::chrono::steady_clock;

// Between two looks at least this, and ten times what the last look spent
// reading again what was read before: a host writing without pause into a
// large file must not keep a processor busy.
constexpr auto kMinimumGap = std::chrono::milliseconds(20);
constexpr int kGapPerLookCost = 10;
constexpr auto kIdleWait = std::chrono::hours(1);

// What follow reads: one file as it is named, or the sessions of a name in
// the order the host opens them.
class FollowTarget {
 public:
  explicit FollowTarget(const ReadOptions& options) : options_(options) {
    const auto& inputs = options.inputs;
    if (inputs.empty() || inputs.size() > 2 || inputs[0] == kStandardInputName) {
      throw ToolError(ExitCode::kUsage, "follow reads one session file (or DIR NAME)");
    }
    if (inputs.size() == 1 && options.session) {
      throw ToolError(ExitCode::kUsage, "--session needs a log directory and a session name");
    }
  }

  bool ByName() const { return options_.inputs.size() == 2; }

  // The session to start with, or nothing while --retry waits for it. The
  // newest at the start; once follow has waited, every session that came
  // is new to the reader, so the first of them.
  std::optional<ResolvedInput> Find(bool afterWaiting) {
    try {
      if (!ByName()) {
        InputFile check(options_.inputs[0]);  // the same errors as cat
        return ResolvedInput{options_.inputs[0], LabelOfNamedFile(options_.inputs[0], options_)};
      }
      const std::string& name = options_.inputs[1];
      if (afterWaiting && !options_.session) {
        const auto sessions =
            ListSessions(ResolveLogDirectory(options_.inputs[0]), name, LookupFor(options_));
        return sessions.empty() ? std::nullopt : std::optional(Chosen(sessions.front()));
      }
      return Chosen(
          SelectSession(options_.inputs[0], name, options_.session, LookupFor(options_)));
    } catch (const ToolError& error) {
      if (!options_.retry || error.code() != ExitCode::kNotFound) throw;
      return std::nullopt;
    }
  }

  // The session the host opened after the current one, when following a
  // name: each in turn, so that none is passed over.
  std::optional<ResolvedInput> Next() {
    if (!ByName() || options_.session || !current_) return std::nullopt;
    std::vector<SessionEntry> sessions;
    try {
      sessions = ListSessions(ResolveLogDirectory(options_.inputs[0]), options_.inputs[1],
                              LookupFor(options_));
    } catch (const ToolError&) {
      return std::nullopt;  // the directory is gone for now
    }
    const auto next = SessionOpenedAfter(sessions, *current_);
    return next ? std::optional(Chosen(*next)) : std::nullopt;
  }

  std::string Missing() const {
    if (!ByName()) return AboutPath(options_.inputs[0]) + "no such file yet";
    return AboutPath(options_.inputs[0]) + "no session '" + options_.inputs[1] + "' yet";
  }

  // Where the files are expected before one is found.
  fs::path ExpectedDirectory() const {
    if (!ByName()) return fs::path(options_.inputs[0]).parent_path();
    const fs::path host = options_.inputs[0];
    std::error_code error;
    const fs::path logDirectory = host / format::kLogDirectoryName;
    return fs::is_directory(logDirectory, error) ? logDirectory : host;
  }

  // What the names of its files begin with.
  std::string NamePrefix() const {
    if (!ByName()) return fs::path(options_.inputs[0]).filename().string();
    const std::string& name = options_.inputs[1];
    return name.substr(name.find_last_of("\\/") + 1);
  }

 private:
  ResolvedInput Chosen(const SessionEntry& session) {
    current_ = session;
    return InputOf(session);
  }

  const ReadOptions& options_;
  std::optional<SessionEntry> current_;
};

void PauseUnlessInterrupted(Clock::duration pause) {
  constexpr auto kSlice = std::chrono::milliseconds(25);
  for (const auto end = Clock::now() + pause; Clock::now() < end && !InterruptRequested();) {
    std::this_thread::sleep_for(std::min<Clock::duration>(end - Clock::now(), kSlice));
  }
}

class Follow {
 public:
  explicit Follow(const ReadOptions& options)
      : options_(options), target_(options), notices_(options.json) {}

  void Run() {
    if (auto first = target_.Find(false)) {
      RequireSessionFile(*first);
      Start(*first, options_.lastLines);
    } else {
      notices_.Waiting(target_.Missing());
      watch_ = WatchForChanges(target_.ExpectedDirectory(), target_.NamePrefix());
    }
    CatchInterrupts();
    while (!InterruptRequested()) {
      LookOnce();
      const Clock::duration cost = reader_ ? reader_->checkCost() : Clock::duration();
      PauseUnlessInterrupted(std::max<Clock::duration>(kMinimumGap, cost * kGapPerLookCost));
      entriesMayHaveChanged_ = watch_->Wait(WaitLimit());
    }
    if (reader_) reader_->Finish();
  }

 private:
  // The file follow starts with; a session that comes later may still be
  // empty when it moves on to it.
  void RequireSessionFile(const ResolvedInput& file) const {
    if (!options_.anyFile && !IsSessionFile(file.path, file.inLogDirectory)) {
      throw ToolError(ExitCode::kNotSessionFile, NotSessionFileMessage(file.path));
    }
  }

  void Start(const ResolvedInput& file, std::optional<std::uint64_t> lastLines) {
    reader_ = std::make_unique<SessionReader>(file, options_.json, notices_, lastLines);
    const fs::path directory = fs::path(file.path).parent_path();
    if (!watch_ || directory != watched_) watch_ = WatchForChanges(directory, target_.NamePrefix());
    watch_->Reading(fs::path(file.path).filename().string());
    watched_ = directory;
  }

  void LookOnce() {
    if (!reader_) {
      const auto found = target_.Find(true);
      if (!found) return;
      Start(*found, std::nullopt);
      notices_.NewSession(found->label, false);
    }
    reader_->Look();
    // The next session is known before the last records of this one are
    // read, so that none written before it opened is left behind.
    // Listing the directory costs as much as it holds entries: only when
    // the watch says names may have come or gone.
    if (!entriesMayHaveChanged_) return;
    while (const auto next = target_.Next()) {
      reader_->Look();
      reader_->Finish();
      Start(*next, std::nullopt);
      notices_.NewSession(next->label, false);
      reader_->Look();
    }
  }

  std::chrono::milliseconds WaitLimit() const {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    if (!reader_) return kPollInterval;
    const auto due = reader_->LookDueBy();
    if (!due) return duration_cast<milliseconds>(kIdleWait);
    return std::max(milliseconds(0), duration_cast<milliseconds>(*due - Clock::now()));
  }

  const ReadOptions& options_;
  FollowTarget target_;
  FollowNotices notices_;
  std::unique_ptr<SessionReader> reader_;
  std::unique_ptr<ChangeWatch> watch_;
  fs::path watched_;
  bool entriesMayHaveChanged_ = true;
};

}  // namespace

ExitCode RunFollow(const ReadOptions& options) {
  Follow(options).Run();
  return ExitCode::kSuccess;
}

}  // namespace lgr
