// The shipping loop: collect a bounded batch from the acknowledged offsets,
// deliver it until it is acknowledged, then move the offsets and save them.
// Between batches it sleeps until the log directory changes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "format/encoding.h"
#include "format/session_file.h"
#include "tools/lgr/read/input_file.h"
#include "tools/lgr/read/log_directory.h"
#include "tools/lgr/read/session_header.h"
#include "tools/lgr/ship/acknowledged_destination.h"
#include "tools/lgr/ship/held_file.h"
#include "tools/lgr/ship/ship.h"
#include "tools/lgr/ship/ship_destination.h"
#include "tools/lgr/ship/ship_reader.h"
#include "tools/lgr/ship/ship_state.h"
#include "tools/lgr/ship/ship_system.h"
#include "tools/lgr/ship/ship_watch.h"
#include "tools/lgr/text/console.h"

namespace lgr {
namespace fs = std::filesystem;
namespace {

using Clock = std::chrono::steady_clock;

// Stored bytes per batch at most, so that memory stays bounded whatever the
// backlog; and the longest piece of a line too long for any batch.
constexpr std::size_t kBatchBytes = 1024 * 1024;
// A batch that took longer than this to be acknowledged halves the next
// one's bytes (down to kSmallestBatchBytes); one that went quickly doubles
// them again, so that a slow collector gets batches it can drain in time.
constexpr auto kSlowBatch = std::chrono::seconds(4);
constexpr auto kQuickBatch = std::chrono::milliseconds(500);
constexpr std::size_t kSmallestBatchBytes = 16 * 1024;
constexpr auto kFirstRetry = std::chrono::milliseconds(100);
constexpr auto kLongestRetry = std::chrono::milliseconds(5000);
constexpr auto kStatusInterval = std::chrono::seconds(2);
constexpr auto kBatchGap = std::chrono::milliseconds(50);
constexpr auto kIdleWait = std::chrono::hours(1);

// Where a record ends in its file, for a batch acknowledged in part.
struct RecordPlace {
  std::string file;
  std::uint64_t end = 0;
};

struct Batch {
  std::vector<OutgoingRecord> records;
  std::vector<RecordPlace> places;  // beside records, or empty
  ShipState starts;                 // the cursors the records were read from
  ShipState cursors;                // the cursors once the records are acknowledged
  std::set<std::string> drained;    // deleted files read to their end by this batch
  std::size_t storedBytes = 0;
  bool full = false;
};

// One session file that the shipper knows of.
struct TrackedFile {
  SessionEntry entry;
  std::unique_ptr<HeldFile> file;
  bool listed = false;       // in the last listing of its directory
  bool newerExists = false;  // a session of its name was opened after it
  // What the file looked like when it was last read to its end (and whether
  // it counted as finished then): while it still looks so, it is not read.
  std::optional<FileLook> readToEnd;
  bool readFinished = false;
  std::uint64_t size = 0;
  bool toldUndecided = false;
};

class Shipper {
 public:
  Shipper(const ShipOptions& options, Destination& destination, fs::path statePath,
          fs::path statusPath, std::string label)
      : options_(options),
        destination_(destination),
        statePath_(std::move(statePath)),
        statusPath_(std::move(statusPath)),
        label_(std::move(label)),
        // Absolute, so that the state's keys do not depend on where lgr runs.
        hostDirectory_(fs::absolute(options.directory).lexically_normal()),
        hostName_(MachineName()),
        lookup_{RegistryRootsToLookAt(options.registryRoot), true},
        state_(LoadShipState(statePath_)),
        watch_(MakeShipWatch()) {
    for (const std::string& name : options_.names) {
      subDirectoryNames_ = subDirectoryNames_ || name.find_first_of("\\/") != std::string::npos;
    }
  }

  ExitCode Run() {
    if (options_.once) {
      ResolveLogDirectory(hostDirectory_);  // the errors of a missing directory
      RequireEveryNamedSession();
    }
    bool list = true;
    Clock::time_point lastCollect{};
    for (;;) {
      if (list) Refresh();
      list = false;
      // A host that writes without pause wakes the shipper for every record:
      // batches that are not full go at most every kBatchGap, so that each
      // carries more for one connection. New files are still opened at once.
      const Clock::duration sinceCollect = Clock::now() - lastCollect;
      if (!options_.once && sinceCollect < kBatchGap) {
        const ShipWake wake = watch_->Wait(std::chrono::duration_cast<std::chrono::milliseconds>(
            kBatchGap - sinceCollect + std::chrono::milliseconds(1)));
        list = wake.entries || subDirectoryNames_ || !logDirectory_;
        if (InterruptRequested()) break;
        continue;
      }
      lastCollect = Clock::now();
      Batch batch = Collect();
      if (!batch.records.empty() && !DeliverUntilAcknowledged(batch)) {
        CommitAcknowledgedPart(batch);
        WriteStatus(true);
        return Stopped();
      }
      if (!batch.cursors.empty() || !batch.drained.empty() || stateChanged_) Commit(batch);
      WriteStatus(false);
      if (InterruptRequested()) break;
      if (batch.full) {
        lastCollect = {};
        continue;
      }
      if (options_.once) break;
      const ShipWake wake = watch_->Wait(WaitLimit());
      list = wake.entries || subDirectoryNames_ || !logDirectory_;
      if (InterruptRequested()) break;
    }
    WriteStatus(true);
    return ExitCode::kSuccess;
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
    const fs::path logDirectory = ResolveLogDirectory(hostDirectory_);
    for (const std::string& name : options_.names) {
      if (ListSessions(logDirectory, name, lookup_).empty()) {
        throw ToolError(ExitCode::kNotFound,
                        AboutPath(options_.directory) + "no session '" + name + "'");
      }
    }
  }

  std::chrono::milliseconds WaitLimit() const {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    if (!statusDirty_) return duration_cast<milliseconds>(kIdleWait);
    const auto due = lastStatus_ + kStatusInterval - Clock::now();
    return std::max(milliseconds(1), duration_cast<milliseconds>(due));
  }

  // The log directory as it is now: the host's Logger folder once it exists
  // (it may appear, or be replaced, while lgr runs), else the directory
  // itself; nothing while the directory is away.
  std::optional<fs::path> CurrentLogDirectory() {
    std::error_code error;
    if (!fs::is_directory(hostDirectory_, error)) return std::nullopt;
    const fs::path logDirectory = hostDirectory_ / format::kLogDirectoryName;
    return fs::is_directory(logDirectory, error) ? logDirectory : hostDirectory_;
  }

  std::vector<SessionEntry> Sessions(const fs::path& logDirectory) const {
    std::vector<SessionEntry> sessions;
    std::set<fs::path> seen;
    const auto add = [&](const std::optional<std::string>& name) {
      for (SessionEntry& entry : ListSessions(logDirectory, name, lookup_)) {
        if (seen.insert(entry.path).second) sessions.push_back(std::move(entry));
      }
    };
    if (options_.names.empty()) add(std::nullopt);
    for (const std::string& name : options_.names) add(name);
    return sessions;
  }

  // Looks at the directory again: opens every new session file at once (so
  // that rotation cannot take it before it is read), and notes which are gone.
  void Refresh() {
    const std::optional<fs::path> logDirectory = CurrentLogDirectory();
    watch_->Watch(hostDirectory_, logDirectory.value_or(hostDirectory_));
    if (logDirectory != logDirectory_) {
      if (!logDirectory) {
        std::fprintf(stderr, "lgr: %sno such directory (yet); waiting for it\n",
                     AboutPath(options_.directory).c_str());
      } else if (logDirectory_ || !firstListing_) {
        std::fprintf(stderr, "lgr: %sshipping the sessions in %s\n",
                     AboutPath(options_.directory).c_str(), logDirectory->string().c_str());
      }
      logDirectory_ = logDirectory;
    }
    std::vector<SessionEntry> sessions;
    if (logDirectory) {
      try {
        sessions = Sessions(*logDirectory);
      } catch (const ToolError& error) {
        Note(error.what());
      }
    }
    for (auto& [path, tracked] : tracked_) tracked.listed = false;
    std::vector<SessionEntry> seen = sessions;
    AdoptEarlyOpened(seen);
    std::map<std::string, std::int32_t> newest;  // the highest number listed of each name
    // Grouped by resolved name, each name's newest last: a session is
    // finished only when a newer one of its own name follows it.
    for (std::size_t i = 0; i < sessions.size(); ++i) {
      const SessionEntry& session = sessions[i];
      const bool newerExists =
          i + 1 < sessions.size() && sessions[i + 1].sessionName == session.sessionName;
      if (!session.sessionFile && !options_.anyFile) {
        ReportNotSessionFile(session);
      } else {
        Track(session, newerExists);
      }
      auto [at, added] = newest.emplace(session.sessionName, session.number);
      if (!added) at->second = std::max(at->second, session.number);
    }
    NoteSkippedNumbers(seen);
    if (logDirectory) ForgetRotatedFiles(*logDirectory, newest);
    firstListing_ = false;
  }

  // Files the watch opened the moment they appeared. Those still in the
  // directory wait for the listing (which says whose they are); those that
  // rotation already deleted are read from the held file under the reading
  // of their name that the shipper knows.
  void AdoptEarlyOpened(std::vector<SessionEntry>& seen) {
    for (auto& [path, file] : watch_->TakeOpened()) {
      if (tracked_.count(path)) continue;
      const std::optional<FileLook> look = file->Look();
      if (!look) continue;
      if (!look->unlinked) {
        earlyOpened_[path] = std::move(file);
        continue;
      }
      const std::optional<SessionEntry> entry = DeletedEntry(path, *file, look->size);
      if (!entry) continue;
      TrackedFile adopted;
      adopted.entry = *entry;
      adopted.file = std::move(file);
      adopted.newerExists = true;
      adopted.size = look->size;
      tracked_.emplace(path, std::move(adopted));
      seen.push_back(*entry);
    }
    if (earlyOpened_.size() > 4096) earlyOpened_.clear();
  }

  std::optional<SessionEntry> DeletedEntry(const std::string& path, HeldFile& file,
                                           std::uint64_t size) const {
    const fs::path where = PathFromString(path);
    const auto readings = format::SessionFileNameReadings(where.filename().string());
    const format::ParsedSessionFileName* chosen = nullptr;
    for (const auto& reading : readings) {
      const bool asked = std::find(options_.names.begin(), options_.names.end(),
                                   reading.sessionName) != options_.names.end();
      if (asked || (options_.names.empty() && highestSeen_.count(reading.sessionName))) {
        chosen = &reading;
        break;
      }
    }
    if (!chosen && options_.names.empty() && !readings.empty()) chosen = &readings.front();
    if (!chosen) return std::nullopt;
    if (!options_.anyFile) {
      std::string start(static_cast<std::size_t>(std::min<std::uint64_t>(size, 256)), '\0');
      start.resize(file.ReadAt(0, start.data(), start.size()));
      if (!IsSessionFileStart(format::Decode(start))) return std::nullopt;
    }
    SessionEntry entry;
    entry.path = where;
    entry.sessionName = chosen->sessionName;
    entry.number = chosen->number;
    entry.size = size;
    return entry;
  }

  void ReportNotSessionFile(const SessionEntry& session) {
    if (notSessionFiles_.insert(session.path.string()).second) {
      std::fprintf(stderr, "lgr: %s; not shipped\n",
                   NotSessionFileMessage(session.path.string()).c_str());
    }
  }

  void Track(const SessionEntry& session, bool newerExists) {
    const std::string path = session.path.string();
    auto found = tracked_.find(path);
    if (found != tracked_.end() && found->second.file && !found->second.file->IsAt(session.path)) {
      // Another file under the same name: the cursor's identity check tells
      // whether it is the same session.
      tracked_.erase(found);
      found = tracked_.end();
    }
    if (found == tracked_.end()) {
      std::unique_ptr<HeldFile> file;
      const auto early = earlyOpened_.find(path);
      if (early != earlyOpened_.end()) {
        if (early->second->IsAt(session.path)) file = std::move(early->second);
        earlyOpened_.erase(early);
      }
      if (!file) file = HeldFile::Open(session.path);
      if (!file) {
        if (!state_.count(path) && refusedFiles_.insert(path).second) {
          ++sessionsSkipped_;
          Note(AboutPath(path) + "gone before it could be read, or not a regular file: skipped");
        }
        return;
      }
      TrackedFile added;
      added.entry = session;
      added.file = std::move(file);
      found = tracked_.emplace(path, std::move(added)).first;
    }
    TrackedFile& tracked = found->second;
    tracked.entry = session;
    tracked.size = std::max<std::uint64_t>(tracked.size, session.size);
    tracked.listed = true;
    tracked.newerExists = newerExists;
  }

  // Each name's sessions are numbered one after another: a number passed
  // over between two listings is a session that came and went (rotation
  // deleted it) before the shipper saw it.
  void NoteSkippedNumbers(const std::vector<SessionEntry>& sessions) {
    std::map<std::string, std::set<std::int32_t>> listed;
    for (const SessionEntry& session : sessions) listed[session.sessionName].insert(session.number);
    for (const auto& [name, numbers] : listed) {
      const auto seen = highestSeen_.find(name);
      if (seen != highestSeen_.end()) {
        std::int64_t previous = seen->second;
        std::int64_t missed = 0;
        for (const std::int32_t number : numbers) {
          if (number <= previous) continue;
          missed += number - previous - 1;
          previous = number;
        }
        if (missed > 0) {
          sessionsSkipped_ += static_cast<std::uint64_t>(missed);
          Note("'" + name + "': " + std::to_string(missed) + " session(s) after number " +
               std::to_string(seen->second) +
               " were deleted by rotation before they could be read");
        }
      }
      const std::int32_t highest = *numbers.rbegin();
      if (seen == highestSeen_.end() || highest > seen->second) highestSeen_[name] = highest;
    }
  }

  // A cursor leaves the state only when its directory is there and rotation
  // explains why the file is not: a session ten or more numbers newer of the
  // same name exists. A directory that is away for a moment forgets nothing.
  void ForgetRotatedFiles(const fs::path& logDirectory,
                          const std::map<std::string, std::int32_t>& newest) {
    for (auto entry = state_.begin(); entry != state_.end();) {
      const fs::path path = PathFromString(entry->first);
      std::error_code error;
      const bool forget = !tracked_.count(entry->first) && path.parent_path() == logDirectory &&
                          !fs::exists(path, error) && !error &&
                          Rotated(path.filename().string(), newest);
      if (forget) {
        entry = state_.erase(entry);
        stateChanged_ = true;
      } else {
        ++entry;
      }
    }
  }

  static bool Rotated(const std::string& fileName,
                      const std::map<std::string, std::int32_t>& newest) {
    for (const format::ParsedSessionFileName& reading : format::SessionFileNameReadings(fileName)) {
      const auto found = newest.find(reading.sessionName);
      if (reading.number >= 1 && found != newest.end() &&
          static_cast<std::int64_t>(found->second) >=
              static_cast<std::int64_t>(reading.number) + 10) {
        return true;
      }
    }
    return false;
  }

  // Deleted files first: they are older than what the listing shows, and
  // nothing more comes to them.
  std::vector<TrackedFile*> ReadingOrder() {
    std::vector<TrackedFile*> order;
    for (auto& [path, tracked] : tracked_) {
      if (!tracked.listed) order.push_back(&tracked);
    }
    std::vector<TrackedFile*> listed;
    for (auto& [path, tracked] : tracked_) {
      if (tracked.listed) listed.push_back(&tracked);
    }
    std::sort(listed.begin(), listed.end(), [](const TrackedFile* a, const TrackedFile* b) {
      if (a->entry.sessionName != b->entry.sessionName) {
        return a->entry.sessionName < b->entry.sessionName;
      }
      return OpenedBefore(a->entry, b->entry);
    });
    order.insert(order.end(), listed.begin(), listed.end());
    return order;
  }

  Batch Collect() {
    Batch batch;
    std::vector<std::string> gone;
    for (TrackedFile* tracked : ReadingOrder()) {
      if (batch.full) break;
      const std::optional<FileLook> look = tracked->file->Look();
      const std::string path = tracked->entry.path.string();
      if (!look) {
        gone.push_back(path);
        continue;
      }
      // A file not listed but still linked is in a directory that is away
      // for now: it is read on, and waited for.
      const bool deleted = look->unlinked;
      const bool finished = tracked->newerExists || deleted;
      tracked->size = look->size;
      if (tracked->readToEnd == *look && tracked->readFinished == finished) continue;
      const bool atEnd = AddFromFile(*tracked, *look, finished, batch);
      if (atEnd) {
        tracked->readToEnd = *look;
        tracked->readFinished = finished;
        if (deleted) batch.drained.insert(path);
      }
    }
    for (const std::string& path : gone) LoseTrackOf(path);
    return batch;
  }

  // Windows: a file deleted before the shipper read it to its end.
  void LoseTrackOf(const std::string& path) {
    const TrackedFile& tracked = tracked_.at(path);
    const auto cursor = state_.find(path);
    const std::uint64_t shipped = cursor == state_.end() ? 0 : cursor->second.offset;
    std::error_code error;
    // A directory that is away for now is waited for; its files are found
    // again when it is back.
    const bool directoryThere = fs::is_directory(tracked.entry.path.parent_path(), error);
    // A session file seen only empty was deleted before its host's first
    // record could be read.
    if (directoryThere && (tracked.size > shipped || !tracked.readToEnd || tracked.size == 0)) {
      ++sessionsSkipped_;
      Note(AboutPath(path) + "deleted before " +
           (tracked.size > shipped ? std::to_string(tracked.size - shipped) + " bytes of it"
                                   : std::string("it")) +
           " could be read");
    }
    tracked_.erase(path);
  }

  // Adds what the file holds past its cursor; whether that reached its end.
  bool AddFromFile(TrackedFile& tracked, const FileLook& look, bool finished, Batch& batch) {
    const std::string file = tracked.entry.path.string();
    const FileCursor cursor = state_.count(file) ? state_.at(file) : FileCursor{};
    const ReadLimits limits{batchBytes_ - std::min(batch.storedBytes, batchBytes_),
                            options_.batchRecords - batch.records.size(), batch.storedBytes == 0,
                            kBatchBytes};
    RecordChunk chunk = ReadRecords(*tracked.file, look.size, cursor, limits, finished);
    switch (chunk.change) {
      case FileChange::kReplaced:
        Note(AboutPath(file) + "a new session replaced the file; shipping it from its start");
        break;
      case FileChange::kTruncated:
        Note(AboutPath(file) + "truncated from outside; skipping the " +
             std::to_string(chunk.after.offset) + " zero bytes the host's next record follows");
        break;
      case FileChange::kUndecided:
        if (!tracked.toldUndecided) {
          Note(AboutPath(file) + "emptied; waiting for what comes next");
          tracked.toldUndecided = true;
        }
        return true;
      case FileChange::kNone:
        break;
    }
    tracked.toldUndecided = false;
    batch.full = batch.full || chunk.limited;
    if (chunk.storedBytes > 0 || chunk.change != FileChange::kNone) {
      const auto source = std::make_shared<const RecordSource>(
          RecordSource{hostName_, tracked.entry.sessionName, tracked.entry.number, file});
      const std::string timestamp = Rfc3339Utc(std::chrono::system_clock::now());
      const bool placed =
          chunk.ends.size() == chunk.lines.size() && batch.places.size() == batch.records.size();
      for (std::size_t i = 0; i < chunk.lines.size(); ++i) {
        batch.records.push_back(OutgoingRecord{source, timestamp, std::move(chunk.lines[i])});
        if (placed) batch.places.push_back(RecordPlace{file, chunk.ends[i]});
      }
      if (!placed) batch.places.clear();
      batch.starts[file] = chunk.change == FileChange::kNone ? cursor : FileCursor{};
      batch.cursors[file] = chunk.after;
      batch.storedBytes += chunk.storedBytes;
    }
    return !chunk.limited;
  }

  bool DeliverUntilAcknowledged(const Batch& batch) {
    auto wait = kFirstRetry;
    for (;;) {
      std::string error;
      const Clock::time_point start = Clock::now();
      if (destination_.Deliver(batch.records, error)) {
        AdaptBatchSize(Clock::now() - start);
        recordsSent_ += batch.records.size();
        ++batchesSent_;
        return true;
      }
      ++batchesRetried_;
      if (Clock::now() - start >= kSlowBatch)
        batchBytes_ = std::max(batchBytes_ / 2, kSmallestBatchBytes);
      lastError_ = error;
      statusDirty_ = true;
      const bool giveUp = options_.once || InterruptRequested();
      std::fprintf(stderr, "lgr: %s: %s%s\n", label_.c_str(), error.c_str(),
                   giveUp ? "" : ("; trying again in " + Seconds(wait)).c_str());
      if (giveUp) return false;
      WriteStatus(false);
      watch_->Pause(wait);
      if (InterruptRequested()) return false;
      wait = std::min(wait * 2, kLongestRetry);
    }
  }

  void AdaptBatchSize(Clock::duration took) {
    if (took >= kSlowBatch) {
      batchBytes_ = std::max(batchBytes_ / 2, kSmallestBatchBytes);
    } else if (took <= kQuickBatch) {
      batchBytes_ = std::min(batchBytes_ * 2, kBatchBytes);
    }
  }

  static std::string Seconds(std::chrono::milliseconds time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(time.count()) / 1000);
    return text;
  }

  // The records that the destination acknowledged before it failed are not
  // sent again by the next run.
  void CommitAcknowledgedPart(const Batch& batch) {
    const std::size_t acknowledged = std::min(destination_.Acknowledged(), batch.records.size());
    if (acknowledged == 0 || batch.places.size() != batch.records.size()) return;
    std::map<std::string, std::uint64_t> ends;
    for (std::size_t i = 0; i < acknowledged; ++i) ends[batch.places[i].file] = batch.places[i].end;
    for (const auto& [file, end] : ends) {
      const auto tracked = tracked_.find(file);
      if (tracked == tracked_.end()) continue;
      state_[file] = CursorAt(*tracked->second.file, batch.starts.at(file), end);
    }
    SaveShipState(statePath_, state_);
  }

  void Commit(const Batch& batch) {
    for (const auto& [file, cursor] : batch.cursors) state_[file] = cursor;
    // A deleted file read to its end: rotation took it, nothing is left.
    for (const std::string& file : batch.drained) {
      state_.erase(file);
      tracked_.erase(file);
    }
    SaveShipState(statePath_, state_);
    stateChanged_ = false;
    statusDirty_ = true;
  }

  void Note(const std::string& message) {
    std::fprintf(stderr, "lgr: %s\n", message.c_str());
    lastError_ = message;
    statusDirty_ = true;
  }

  // A small document for monitoring: where each session file stands, what
  // was sent and retried, what was skipped and the last error. Written at
  // most every kStatusInterval, and only when something changed.
  void WriteStatus(bool now) {
    if (!statusDirty_ || (!now && Clock::now() - lastStatus_ < kStatusInterval)) return;
    nlohmann::ordered_json files = nlohmann::ordered_json::object();
    for (const auto& [path, tracked] : tracked_) {
      const auto cursor = state_.find(path);
      const std::uint64_t offset = cursor == state_.end() ? 0 : cursor->second.offset;
      files[path] = {{"session", tracked.entry.sessionName},
                     {"number", tracked.entry.number},
                     {"offset", offset},
                     {"behind", tracked.size > offset ? tracked.size - offset : 0}};
    }
    nlohmann::ordered_json document{
        {"version", 1},
        {"time", Rfc3339Utc(std::chrono::system_clock::now())},
        {"directory", hostDirectory_.string()},
        {"logDirectory", logDirectory_ ? nlohmann::ordered_json(logDirectory_->string())
                                       : nlohmann::ordered_json(nullptr)},
        {"to", label_},
        {"recordsSent", recordsSent_},
        {"batchesSent", batchesSent_},
        {"batchesRetried", batchesRetried_},
        {"sessionsSkipped", sessionsSkipped_},
        {"batchBytes", batchBytes_},
        {"lastError",
         lastError_.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(lastError_)},
        {"files", files}};
    try {
      std::error_code error;
      if (statusPath_.has_parent_path()) fs::create_directories(statusPath_.parent_path(), error);
      ReplaceFileDurably(
          statusPath_,
          document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n", false);
    } catch (const ToolError& error) {
      if (!toldStatusFailure_) std::fprintf(stderr, "lgr: %s\n", error.what());
      toldStatusFailure_ = true;
    }
    lastStatus_ = Clock::now();
    statusDirty_ = false;
  }

  const ShipOptions& options_;
  Destination& destination_;
  fs::path statePath_;
  fs::path statusPath_;
  std::string label_;
  fs::path hostDirectory_;
  std::optional<fs::path> logDirectory_;
  std::string hostName_;
  SessionLookup lookup_;
  std::set<std::string> notSessionFiles_;
  ShipState state_;
  std::unique_ptr<ShipWatch> watch_;
  std::map<std::string, TrackedFile> tracked_;
  std::map<std::string, std::unique_ptr<HeldFile>> earlyOpened_;
  std::map<std::string, std::int32_t> highestSeen_;
  std::set<std::string> refusedFiles_;
  bool subDirectoryNames_ = false;
  bool firstListing_ = true;
  bool stateChanged_ = false;
  std::size_t batchBytes_ = kBatchBytes;
  std::uint64_t recordsSent_ = 0;
  std::uint64_t batchesSent_ = 0;
  std::uint64_t batchesRetried_ = 0;
  std::uint64_t sessionsSkipped_ = 0;
  std::string lastError_;
  bool statusDirty_ = true;
  bool toldStatusFailure_ = false;
  Clock::time_point lastStatus_{};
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
  const TlsSettings& tls = options.tls;
  const bool tlsOptions = !tls.caFile.empty() || !tls.certFile.empty() || !tls.keyFile.empty() ||
                          tls.insecureSkipVerify;
  if (!tls.keyFile.empty() && tls.certFile.empty()) {
    throw ToolError(ExitCode::kUsage, "--key needs --cert");
  }
  const std::optional<TransportAddress> address = ParseTransportAddress(options.to);
  // Options for TLS with a clear-text destination would read as a promise of
  // encryption that nothing keeps.
  if (tlsOptions && (!address || address->kind == TransportAddress::Kind::kRelp)) {
    throw ToolError(ExitCode::kUsage,
                    "--ca, --cert, --key and --insecure-skip-verify are for tls:// and "
                    "relp+tls:// only");
  }
  if (options.json) return MakeJsonDestination();
  if (address) {
    return MakeAcknowledgedDestination(MakeMessageTransport(*address, tls), PriorityFrom(options));
  }
  const std::optional<Endpoint> endpoint = ParseEndpoint(options.to);
  if (!endpoint) {
    throw ToolError(ExitCode::kUsage,
                    "--to must be tcp://, udp://, relp://, tls:// or relp+tls://HOST:PORT, or "
                    "unix://PATH, not '" +
                        options.to + "'");
  }
  if (endpoint->transport == Transport::kUnix && !ShipSocket::SupportsLocalSockets()) {
    throw ToolError(ExitCode::kUsage,
                    "unix:// is not available here: Windows has no local syslog socket (use "
                    "udp://, tcp://, relp:// or tls://)");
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

fs::path StatePathFor(const ShipOptions& options) {
  return options.state.empty() ? DefaultStatePath(options) : fs::path(options.state);
}

ExitCode PrintStatus(const ShipOptions& options) {
  const fs::path path = StatusPathFor(options);
  const std::optional<std::string> status = ReadSmallRegularFile(path, 64 * 1024 * 1024);
  if (!status) throw ToolError(ExitCode::kNotFound, AboutPath(path) + "no status yet");
  std::fwrite(status->data(), 1, status->size(), stdout);
  std::fflush(stdout);
  return ExitCode::kSuccess;
}

}  // namespace

std::filesystem::path DefaultStatePath(const ShipOptions& options) {
  return UserStateDirectory() / "lgr" / DefaultStateName(options);
}

std::filesystem::path StatusPathFor(const ShipOptions& options) {
  if (!options.status.empty()) return options.status;
  fs::path path = StatePathFor(options);
  path += ".status";
  return path;
}

ExitCode RunShip(const ShipOptions& options) {
  if (options.printStatus) return PrintStatus(options);
  const std::unique_ptr<Destination> destination = DestinationFor(options);
  CatchInterrupts();
  Shipper shipper(options, *destination, StatePathFor(options), StatusPathFor(options),
                  options.json ? "standard output" : options.to);
  return shipper.Run();
}

}  // namespace lgr
