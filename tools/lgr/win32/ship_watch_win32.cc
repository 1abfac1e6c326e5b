#include <windows.h>

#include <algorithm>
#include <array>
#include <optional>
#include <thread>

#include "tools/lgr/ship/ship_watch.h"
#include "tools/lgr/text/console.h"

namespace lgr {
namespace {

using Clock = std::chrono::steady_clock;

// How soon Ctrl-C, which only sets a flag from the console's thread, ends a
// wait.
constexpr auto kInterruptCheck = std::chrono::milliseconds(25);

constexpr DWORD kNotifyFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

// Which directory a handle or a path is: the same volume and file index.
struct DirectoryIdentity {
  DWORD volume = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
  bool operator==(const DirectoryIdentity&) const = default;
};

std::optional<DirectoryIdentity> IdentityOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle, &information)) return std::nullopt;
  return DirectoryIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh,
                           information.nFileIndexLow};
}

// Every sharing is allowed, so that the host may delete, rename or replace
// the directory and the files in it while lgr watches.
HANDLE OpenDirectory(const std::filesystem::path& path, DWORD access, DWORD flags) {
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

// One directory under ReadDirectoryChangesW, one request always pending.
class DirectoryWatch {
 public:
  DirectoryWatch() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~DirectoryWatch() {
    Close();
    if (event_ != nullptr) CloseHandle(event_);
  }
  DirectoryWatch(const DirectoryWatch&) = delete;
  DirectoryWatch& operator=(const DirectoryWatch&) = delete;

  bool armed() const { return pending_; }
  HANDLE event() const { return event_; }

  // Keeps watching when path still names the directory watched; otherwise
  // watches what it names now (nothing when it names nothing).
  void Watch(const std::filesystem::path& path) {
    if (pending_ && path == path_ && StillNamed()) return;
    Close();
    path_ = path;
    if (event_ == nullptr) return;
    directory_ = OpenDirectory(path, FILE_LIST_DIRECTORY, FILE_FLAG_OVERLAPPED);
    if (directory_ == INVALID_HANDLE_VALUE) return;
    identity_ = IdentityOf(directory_);
    if (!Arm()) Close();
  }

  // After event() was signalled: what the changes reported say to look at,
  // with the next request posted. A lost or failed request says to look at
  // everything.
  ShipWake Take() {
    DWORD bytes = 0;
    const bool done = GetOverlappedResult(directory_, &overlapped_, &bytes, FALSE);
    pending_ = false;
    ShipWake wake{true, true};
    if (done && bytes > 0) wake = Read(bytes);
    if (!done || !Arm()) Close();
    return wake;
  }

  void Close() {
    if (directory_ == INVALID_HANDLE_VALUE) return;
    if (pending_) {
      CancelIoEx(directory_, &overlapped_);
      DWORD bytes = 0;
      GetOverlappedResult(directory_, &overlapped_, &bytes, TRUE);
      pending_ = false;
    }
    CloseHandle(directory_);
    directory_ = INVALID_HANDLE_VALUE;
    identity_.reset();
  }

 private:
  bool Arm() {
    ResetEvent(event_);
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_;
    pending_ = ReadDirectoryChangesW(directory_, buffer_.data(), static_cast<DWORD>(buffer_.size()),
                                     FALSE, kNotifyFilter, nullptr, &overlapped_, nullptr) != 0;
    return pending_;
  }

  // A directory moved away keeps its handle, and one deleted stays until the
  // handle closes: the path is asked again which directory it names.
  bool StillNamed() const {
    const HANDLE now = OpenDirectory(path_, FILE_READ_ATTRIBUTES, 0);
    if (now == INVALID_HANDLE_VALUE) return false;
    const std::optional<DirectoryIdentity> identity = IdentityOf(now);
    CloseHandle(now);
    return identity && identity == identity_;
  }

  ShipWake Read(DWORD bytes) const {
    ShipWake wake;
    for (DWORD offset = 0; offset + sizeof(FILE_NOTIFY_INFORMATION) <= bytes;) {
      const auto* change =
          reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer_.data() + offset);
      if (change->Action == FILE_ACTION_MODIFIED) {
        wake.contents = true;
      } else {
        wake.entries = true;
      }
      if (change->NextEntryOffset == 0) break;
      offset += change->NextEntryOffset;
    }
    return wake;
  }

  HANDLE event_;
  HANDLE directory_ = INVALID_HANDLE_VALUE;
  std::filesystem::path path_;
  std::optional<DirectoryIdentity> identity_;
  OVERLAPPED overlapped_{};
  bool pending_ = false;
  alignas(DWORD) std::array<char, 64 * 1024> buffer_{};
};

// Wakes at the first change that ReadDirectoryChangesW reports in the host's
// directory or the log directory, and otherwise looks every
// kShipPollInterval, as it does where a directory cannot be watched: each
// look lists the directory and compares sizes and times, and only a file that
// changed is read. The look stays because Windows may tell a file's growth
// only once the writer's handle is flushed or closed.
class NotifiedShipWatch final : public ShipWatch {
 public:
  void Watch(const std::filesystem::path& host, const std::filesystem::path& log) override {
    host_.Watch(host);
    if (log == host) {
      log_.Close();
    } else {
      log_.Watch(log);
    }
  }

  ShipWake Wait(std::chrono::milliseconds timeout) override {
    const Clock::time_point end =
        Clock::now() + std::min<std::chrono::milliseconds>(timeout, kShipPollInterval);
    for (Clock::time_point now; (now = Clock::now()) < end && !InterruptRequested();) {
      const auto slice = std::chrono::ceil<std::chrono::milliseconds>(
          std::min<Clock::duration>(end - now, kInterruptCheck));
      HANDLE events[2];
      DirectoryWatch* watches[2];
      DWORD count = 0;
      for (DirectoryWatch* watch : {&host_, &log_}) {
        if (!watch->armed()) continue;
        events[count] = watch->event();
        watches[count++] = watch;
      }
      if (count == 0) {
        std::this_thread::sleep_for(slice);
        continue;
      }
      const DWORD ready =
          WaitForMultipleObjects(count, events, FALSE, static_cast<DWORD>(slice.count()));
      if (ready >= WAIT_OBJECT_0 && ready < WAIT_OBJECT_0 + count) {
        const ShipWake wake = watches[ready - WAIT_OBJECT_0]->Take();
        if (wake.entries || wake.contents) return wake;
      }
    }
    return ShipWake{true, true};
  }

  void Pause(std::chrono::milliseconds time) override {
    const Clock::time_point end = Clock::now() + time;
    for (Clock::time_point now; (now = Clock::now()) < end && !InterruptRequested();) {
      std::this_thread::sleep_for(std::min<Clock::duration>(end - now, kInterruptCheck));
    }
  }

 private:
  DirectoryWatch host_;
  DirectoryWatch log_;
};

}  // namespace

std::unique_ptr<ShipWatch> MakeShipWatch() { return std::make_unique<NotifiedShipWatch>(); }

}  // namespace lgr
