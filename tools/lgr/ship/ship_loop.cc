// The shipping loop: collect a bounded batch from the acknowledged offsets,
// deliver it until it is acknowledged, then move the offsets and save them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <thread>

#include "tools/lgr/read/input_file.h"
#include "tools/lgr/read/log_directory.h"
#include "tools/lgr/read/session_header.h"
#include "tools/lgr/ship/ship.h"
#include "tools/lgr/ship/ship_destination.h"
#include "tools/lgr/ship/ship_reader.h"
#include "tools/lgr/ship/ship_state.h"
#include "tools/lgr/ship/ship_system.h"
#include "tools/lgr/text/console.h"

namespace lgr {
namespace fs = std::filesystem;
namespace {

// Stored bytes per batch, so that memory stays bounded whatever the backlog.
constexpr std::size_t kBatchBytes = 1024 * 1024;
constexpr auto kPollInterval = std::chrono::milliseconds(200);
constexpr auto kFirstRetry = std::chrono::milliseconds(100);
constexpr auto kLongestRetry = std::chrono::milliseconds(5000);
constexpr auto kInterruptCheck = std::chrono::milliseconds(10);

struct Batch {
  std::vector<OutgoingRecord> records;
  ShipState cursors;  // the cursors once the records are acknowledged
  std::size_t storedBytes = 0;
  bool full = false;
};

void PauseUnlessInterrupted(std::chrono::milliseconds time) {
  for (auto waited = std::chrono::milliseconds(0); waited < time && !InterruptRequested();
       waited += kInterruptCheck) {
    std::this_thread::sleep_for(kInterruptCheck);
  }
}

class Shipper {
 public:
  Shipper(const ShipOptions& options, Destination& destination, fs::path statePath,
          std::string label)
      : options_(options),
        destination_(destination),
        statePath_(std::move(statePath)),
        label_(std::move(label)),
        // Absolute, so that the state's keys do not depend on where lgr runs.
        logDirectory_(ResolveLogDirectory(fs::absolute(options.directory).lexically_normal())),
        hostName_(MachineName()),
        lookup_{RegistryRootsToLookAt(options.registryRoot), true},
        state_(LoadShipState(statePath_)) {}

  ExitCode Run() {
    if (options_.once) RequireEveryNamedSession();
    for (;;) {
      Batch batch = Collect();
      if (!batch.records.empty() && !DeliverUntilAcknowledged(batch)) return Stopped();
      if (!batch.cursors.empty() || stateChanged_) Commit(batch);
      if (InterruptRequested()) return ExitCode::kSuccess;
      if (batch.full) continue;
      if (options_.once) return ExitCode::kSuccess;
      PauseUnlessInterrupted(kPollInterval);
      if (InterruptRequested()) return ExitCode::kSuccess;
    }
  }

 private:
  ExitCode Stopped() const {
    if (options_.once) {
      std::fprintf(stderr, "lgr: %s: not everything could be shipped\n", label_.c_str());
      return ExitCode::kFailure;
    }
    return ExitCode::kSuccess;
  }

  // Without --once a name with no session yet is one to wait for; with it, a
  // misspelt name would ship nothing and still report success.
  void RequireEveryNamedSession() const {
    for (const std::string& name : options_.names) {
      if (ListSessions(logDirectory_, name, lookup_).empty()) {
        throw ToolError(ExitCode::kNotFound,
                        AboutPath(options_.directory) + "no session '" + name + "'");
      }
    }
  }

  std::vector<SessionEntry> Sessions() const {
    std::vector<SessionEntry> sessions;
    std::set<fs::path> seen;
    const auto add = [&](const std::optional<std::string>& name) {
      for (SessionEntry& entry : ListSessions(logDirectory_, name, lookup_)) {
        if (seen.insert(entry.path).second) sessions.push_back(std::move(entry));
      }
    };
    if (options_.names.empty()) add(std::nullopt);
    for (const std::string& name : options_.names) add(name);
    return sessions;
  }

  // Rotation deletes old sessions; their cursors go with them.
  void ForgetDeletedFiles() {
    for (auto entry = state_.begin(); entry != state_.end();) {
      std::error_code error;
      if (!fs::exists(PathFromString(entry->first), error) && !error) {
        entry = state_.erase(entry);
        stateChanged_ = true;
      } else {
        ++entry;
      }
    }
  }

  Batch Collect() {
    ForgetDeletedFiles();
    Batch batch;
    const std::vector<SessionEntry> sessions = Sessions();
    // Grouped by resolved name, each name's newest last: a session is
    // finished only when a newer one of its own name follows it.
    for (std::size_t i = 0; i < sessions.size() && !batch.full; ++i) {
      const bool finished =
          i + 1 < sessions.size() && sessions[i + 1].sessionName == sessions[i].sessionName;
      if (!sessions[i].sessionFile && !options_.anyFile) {
        ReportNotSessionFile(sessions[i]);
        continue;
      }
      AddFromFile(sessions[i], finished, batch);
    }
    return batch;
  }

  void ReportNotSessionFile(const SessionEntry& session) {
    if (notSessionFiles_.insert(session.path.string()).second) {
      std::fprintf(stderr, "lgr: %s; not shipped\n",
                   NotSessionFileMessage(session.path.string()).c_str());
    }
  }

  void AddFromFile(const SessionEntry& session, bool finished, Batch& batch) {
    const std::string file = session.path.string();
    const FileCursor cursor = state_.count(file) ? state_.at(file) : FileCursor{};
    const ReadLimits limits{kBatchBytes - batch.storedBytes,
                            options_.batchRecords - batch.records.size(), batch.storedBytes == 0};
    std::optional<RecordChunk> chunk = ReadRecords(session.path, cursor, limits, finished);
    if (!chunk) return;
    if (chunk->replaced) {
      std::fprintf(stderr, "lgr: %sa new session replaced the file; shipping it from its start\n",
                   AboutPath(file).c_str());
    }
    batch.full = batch.full || chunk->limited;
    if (chunk->storedBytes == 0 && !chunk->replaced) return;
    const auto source = std::make_shared<const RecordSource>(
        RecordSource{hostName_, session.sessionName, session.number, file});
    const std::string timestamp = Rfc3339Utc(std::chrono::system_clock::now());
    for (std::string& line : chunk->lines) {
      batch.records.push_back(OutgoingRecord{source, timestamp, std::move(line)});
    }
    batch.cursors[file] = chunk->after;
    batch.storedBytes += chunk->storedBytes;
  }

  bool DeliverUntilAcknowledged(const Batch& batch) {
    auto wait = kFirstRetry;
    for (;;) {
      std::string error;
      if (destination_.Deliver(batch.records, error)) return true;
      const bool giveUp = options_.once || InterruptRequested();
      std::fprintf(stderr, "lgr: %s: %s%s\n", label_.c_str(), error.c_str(),
                   giveUp ? "" : ("; trying again in " + Seconds(wait)).c_str());
      if (giveUp) return false;
      PauseUnlessInterrupted(wait);
      if (InterruptRequested()) return false;
      wait = std::min(wait * 2, kLongestRetry);
    }
  }

  static std::string Seconds(std::chrono::milliseconds time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(time.count()) / 1000);
    return text;
  }

  void Commit(const Batch& batch) {
    for (const auto& [file, cursor] : batch.cursors) state_[file] = cursor;
    SaveShipState(statePath_, state_);
    stateChanged_ = false;
  }

  const ShipOptions& options_;
  Destination& destination_;
  fs::path statePath_;
  std::string label_;
  fs::path logDirectory_;
  std::string hostName_;
  SessionLookup lookup_;
  std::set<std::string> notSessionFiles_;
  ShipState state_;
  bool stateChanged_ = false;
};

Priority PriorityFrom(const ShipOptions& options) {
  const std::optional<int> facility = ParseFacility(options.facility);
  const std::optional<int> severity = ParseSeverity(options.severity);
  if (!facility) throw ToolError(ExitCode::kUsage, "unknown facility '" + options.facility + "'");
  if (!severity) throw ToolError(ExitCode::kUsage, "unknown severity '" + options.severity + "'");
  return Priority{*facility, *severity};
}

std::unique_ptr<Destination> DestinationFor(const ShipOptions& options) {
  if (options.json == !options.to.empty()) {
    throw ToolError(ExitCode::kUsage, "ship needs either --to URL or --json");
  }
  if (options.json) return MakeJsonDestination();
  const std::optional<Endpoint> endpoint = ParseEndpoint(options.to);
  if (!endpoint) {
    throw ToolError(ExitCode::kUsage,
                    "--to must be tcp://HOST:PORT or udp://HOST:PORT, not '" + options.to + "'");
  }
  return MakeSyslogDestination(*endpoint, PriorityFrom(options));
}

// One state file per directory, destination and names, so that two ship
// commands never share a cursor by accident.
std::string DefaultStateName(const ShipOptions& options) {
  std::string key = std::filesystem::absolute(options.directory).lexically_normal().string();
  key += '\n' + (options.json ? std::string("--json") : options.to);
  for (const std::string& name : options.names) key += '\n' + name;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Fingerprint(key)));
  return std::string("ship-") + hex + ".json";
}

}  // namespace

std::filesystem::path DefaultStatePath(const ShipOptions& options) {
  return UserStateDirectory() / "lgr" / DefaultStateName(options);
}

ExitCode RunShip(const ShipOptions& options) {
  const std::unique_ptr<Destination> destination = DestinationFor(options);
  const fs::path statePath =
      options.state.empty() ? DefaultStatePath(options) : fs::path(options.state);
  CatchInterrupts();
  Shipper shipper(options, *destination, statePath, options.json ? "standard output" : options.to);
  return shipper.Run();
}

}  // namespace lgr
