#include <windows.h>
#include <winternl.h>
#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

#include "platform/file_system.h"
#include "platform/refusal.h"

namespace platform {
namespace {

// A link, a junction, a directory or a read-only file is no session file to
// empty or delete. The read-only attribute is checked here because a process
// with backup rights, or Wine run as root, would otherwise pass it. A pipe, a
// console or another device opened by the path is refused too: a write to it
// may wait for ever for a reader. The refusal is noted.
bool IsOwnSessionFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information;
  const char* refused = nullptr;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    refused = refusal::kFileNotRegular;
  } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    refused = refusal::kFileIsLink;
  } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    refused = refusal::kFileReadOnly;
  }
  if (refused != nullptr) NoteRefusal(refused);
  return refused == nullptr;
}

// The log directory is opened once, by its path, as the directory itself
// (not a link's or junction's target) and held without delete sharing, so
// that it cannot be renamed, replaced or deleted while the session works in
// it; it is then checked by its handle. Every file of the session is opened
// by NtCreateFile relative to that handle: the system resolves the name from
// the held directory, never again from its path, and an NT name has no ".."
// to climb out with.

// A path without its trailing separators, which would have a link followed;
// a drive's root keeps its one.
std::string WithoutTrailingSeparators(const char* path) {
  std::string text = path;
  while (text.size() > 1 && (text.back() == '\\' || text.back() == '/') &&
         text[text.size() - 2] != ':') {
    text.pop_back();
  }
  return text;
}

// A real directory: not a reparse point (a junction, a link, or under Wine a
// host system's link to a directory).
bool IsRealDirectory(HANDLE directory) {
  BY_HANDLE_FILE_INFORMATION information;
  return GetFileType(directory) == FILE_TYPE_DISK &&
         GetFileInformationByHandle(directory, &information) &&
         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

bool IsUnderWine() {
  return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

// A name of the host's ANSI text in UTF-16, as the ANSI file calls turn it;
// false when it does not fit capacity.
bool WideName(const char* name, WCHAR* wide, int capacity, int* length) {
  const UINT codePage = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
  *length = MultiByteToWideChar(codePage, 0, name, -1, wide, capacity);
  return *length > 1;
}

// NtCreateFile, found at run time: ntdll is in every process, and the
// import library is not needed for one function.
using NtCreateFileFunction = LONG(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES,
                                          PIO_STATUS_BLOCK, PLARGE_INTEGER, ULONG, ULONG, ULONG,
                                          ULONG, PVOID, ULONG);

NtCreateFileFunction NtCreateFileEntry() {
  static const auto entry = reinterpret_cast<NtCreateFileFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtCreateFile")));
  return entry;
}

constexpr LONG kStatusObjectNameNotFound = static_cast<LONG>(0xC0000034);
constexpr LONG kStatusObjectNameCollision = static_cast<LONG>(0xC0000035);

// One name, without separators, in directory; the status, and the handle on
// success. Names are the host's ANSI text, turned to UTF-16 as the ANSI file
// calls turn them.
LONG OpenIn(HANDLE directory, const char* name, ACCESS_MASK access, ULONG share,
            ULONG disposition, ULONG options, HANDLE* opened) {
  const NtCreateFileFunction create = NtCreateFileEntry();
  if (create == nullptr) return kStatusObjectNameNotFound;
  WCHAR wide[MAX_PATH] = {};
  int length = 1;
  if (name[0] != '\0' && !WideName(name, wide, MAX_PATH, &length)) {
    return kStatusObjectNameNotFound;
  }
  UNICODE_STRING text;
  text.Buffer = wide;
  text.Length = static_cast<USHORT>((length - 1) * sizeof(WCHAR));
  text.MaximumLength = static_cast<USHORT>(length * sizeof(WCHAR));
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, directory, nullptr);
  IO_STATUS_BLOCK io{};
  return create(opened, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL,
                share, disposition, options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT,
                nullptr, 0);
}

// Closes a handle it holds when it goes; Release hands it on.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  void Reset(HANDLE handle) {
    if (handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr) CloseHandle(handle_);
    handle_ = handle;
  }
  HANDLE get() const { return handle_; }
  HANDLE Release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }

 private:
  HANDLE handle_;
};

// Room for a final path, with the "\\?\" that the system puts before it:
// files opened relative to a directory may lie deeper than MAX_PATH.
constexpr std::size_t kPathCapacity = 4 * MAX_PATH;

// The path of what handle reached, below its volume's root, into a buffer
// of kPathCapacity, terminated; false when the system cannot tell.
// (GetFinalPathNameByHandle gives up under Wine past MAX_PATH.)
bool FinalPath(HANDLE handle, WCHAR* path) {
  alignas(8) static thread_local unsigned char buffer[sizeof(FILE_NAME_INFO) +
                                                      kPathCapacity * sizeof(WCHAR)];
  if (!GetFileInformationByHandleEx(handle, FileNameInfo, buffer, sizeof buffer)) return false;
  const auto* info = reinterpret_cast<const FILE_NAME_INFO*>(buffer);
  const std::size_t length = info->FileNameLength / sizeof(WCHAR);
  if (length >= kPathCapacity) return false;
  std::memcpy(path, info->FileName, length * sizeof(WCHAR));
  path[length] = L'\0';
  return true;
}

// Wine shows a host system's link to a file as the file itself, in the
// directory's listing too (with its target's index and no reparse
// attribute), and opens its target; only the path that the handle really
// reached tells the two apart: it must be the held directory's own path and
// the name. Windows marks its own links, so the question is asked under Wine
// alone. Nothing is allocated: the file may already have been made, and a
// check that fails on memory would leave it.
bool IsReachedDirectly(HANDLE file, HANDLE directory, const char* name) {
  if (!IsUnderWine()) return true;
  static thread_local WCHAR expected[kPathCapacity];
  static thread_local WCHAR reached[kPathCapacity];
  if (!FinalPath(directory, expected) || !FinalPath(file, reached)) return false;
  std::size_t length = lstrlenW(expected);
  if (length == 0 || expected[length - 1] != L'\\') expected[length++] = L'\\';
  int nameLength = 0;
  if (length >= kPathCapacity ||
      !WideName(name, expected + length, static_cast<int>(kPathCapacity - length), &nameLength)) {
    return false;
  }
  return lstrcmpiW(reached, expected) == 0;
}

// Wine resolves a name opened relative to a directory handle by that
// directory's path, not by the directory it holds: when the path has been
// swapped for a link since, the name is opened where the link points. Its
// listing of a directory, though, reads the held directory itself; so under
// Wine the entry of that name in the held directory's listing must be the
// very file opened (the same file index on the same volume). Windows opens
// the name in the held directory, so the question is asked under Wine alone.
bool IsEntryOfHeldDirectory(HANDLE opened, HANDLE directory, const char* name) {
  if (!IsUnderWine()) return true;
  BY_HANDLE_FILE_INFORMATION file;
  BY_HANDLE_FILE_INFORMATION held;
  if (!GetFileInformationByHandle(opened, &file) || !GetFileInformationByHandle(directory, &held) ||
      file.dwVolumeSerialNumber != held.dwVolumeSerialNumber) {
    return false;
  }
  static thread_local WCHAR wide[MAX_PATH];
  int length = 0;
  if (!WideName(name, wide, MAX_PATH, &length)) return false;
  const std::uint64_t index = (static_cast<std::uint64_t>(file.nFileIndexHigh) << 32) |
                              file.nFileIndexLow;
  // Wine keeps a handle's listing from its first reading, restarts
  // included, so the directory is opened anew for each question (an empty
  // name opens the directory itself), and the new handle is used only when
  // it reached the held directory: the same file index.
  HANDLE lister = INVALID_HANDLE_VALUE;
  if (OpenIn(directory, "", FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN, FILE_DIRECTORY_FILE,
             &lister) != 0) {
    return false;
  }
  const Handle listed(lister);
  BY_HANDLE_FILE_INFORMATION again;
  if (!GetFileInformationByHandle(lister, &again) ||
      again.dwVolumeSerialNumber != held.dwVolumeSerialNumber ||
      again.nFileIndexHigh != held.nFileIndexHigh || again.nFileIndexLow != held.nFileIndexLow) {
    return false;
  }
  alignas(8) static thread_local unsigned char listing[16384];
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  while (GetFileInformationByHandleEx(lister, kind, listing, sizeof listing)) {
    kind = FileIdBothDirectoryInfo;
    for (std::size_t at = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(listing + at);
      const int entryLength = static_cast<int>(entry->FileNameLength / sizeof(WCHAR));
      if (entryLength == length - 1 &&
          CompareStringOrdinal(entry->FileName, entryLength, wide, length - 1, TRUE) ==
              CSTR_EQUAL) {
        // Wine lists a host system's link with its target's index, and
        // marks it as a reparse point.
        return static_cast<std::uint64_t>(entry->FileId.QuadPart) == index &&
               (entry->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
      }
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
  }
  return false;
}

// Wine opens a host system's link to a directory as its target, and the
// handle shows no reparse attribute: the directory's entry in its parent's
// listing tells. The parent is opened by its path (links above the log
// directory are the host's choice) for the question only.
bool IsDirectoryReachedDirectly(HANDLE directory, const char* path) {
  if (!IsUnderWine()) return true;
  const std::string text = WithoutTrailingSeparators(path);
  const std::size_t separator = text.find_last_of("\\/");
  const std::string parentPath = separator == std::string::npos ? std::string(".")
                                 : separator == 0 || text[separator - 1] == ':'
                                     ? text.substr(0, separator + 1)
                                     : text.substr(0, separator);
  const std::string name = separator == std::string::npos ? text : text.substr(separator + 1);
  const HANDLE parent = CreateFileA(parentPath.c_str(), FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (parent == INVALID_HANDLE_VALUE) return false;
  const bool direct = IsEntryOfHeldDirectory(directory, parent, name.c_str());
  CloseHandle(parent);
  return direct;
}

constexpr ACCESS_MASK kDirectoryAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
// No delete sharing: while held, the directory cannot be renamed or deleted.
constexpr ULONG kDirectoryShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

bool IsPlainPart(const std::string& part) {
  return !part.empty() && part != "." && part != ".." &&
         part.find_first_of(":") == std::string::npos;
}

// The directory that holds name's final part, reached from the log
// directory part by part, each opened in its parent as the log directory is
// and checked the same way; with where the final part begins. Invalid when
// a part is refused (noted).
struct Way {
  Handle directory;  // invalid: the log directory itself is meant
  const char* finalName = nullptr;
  bool refused = false;
};

void WalkTo(HANDLE logDirectory, const char* name, Way& way) {
  const char* start = name;
  for (const char* at = name; *at != '\0'; ++at) {
    if (*at != '\\' && *at != '/') continue;
    const std::string part(start, at - start);
    if (!IsPlainPart(part)) {
      NoteRefusal(refusal::kNameLeavesDirectory);
      way.refused = true;
      return;
    }
    const HANDLE parent = way.directory.get() != INVALID_HANDLE_VALUE ? way.directory.get()
                                                                      : logDirectory;
    HANDLE next = INVALID_HANDLE_VALUE;
    if (OpenIn(parent, part.c_str(), kDirectoryAccess, kDirectoryShare, FILE_OPEN,
               FILE_DIRECTORY_FILE, &next) != 0) {
      NoteRefusal(refusal::kSubDirectoryUnopened);
      way.refused = true;
      return;
    }
    way.directory.Reset(next);
    if (!IsRealDirectory(next) || !IsEntryOfHeldDirectory(next, parent, part.c_str())) {
      NoteRefusal(refusal::kSubDirectoryUnopened);
      way.refused = true;
      return;
    }
    start = at + 1;
  }
  if (!IsPlainPart(start)) {
    NoteRefusal(refusal::kNameLeavesDirectory);
    way.refused = true;
    return;
  }
  way.finalName = start;
}

// A new file is made only where no name stands: opening what is there and
// creating otherwise would create the target of a dangling link under Wine,
// outside the log directory.
HANDLE OpenOrCreateIn(HANDLE directory, const char* name) {
  constexpr ACCESS_MASK kAccess = FILE_GENERIC_READ | FILE_GENERIC_WRITE;
  constexpr ULONG kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
  for (int attempt = 0; attempt < 2; ++attempt) {
    HANDLE file = INVALID_HANDLE_VALUE;
    LONG status = OpenIn(directory, name, kAccess, kShare, FILE_OPEN, FILE_NON_DIRECTORY_FILE, &file);
    if (status == 0) return file;
    if (status != kStatusObjectNameNotFound) return INVALID_HANDLE_VALUE;
    status = OpenIn(directory, name, kAccess, kShare, FILE_CREATE, FILE_NON_DIRECTORY_FILE, &file);
    if (status == 0) return file;
    if (status != kStatusObjectNameCollision) return INVALID_HANDLE_VALUE;
  }
  return INVALID_HANDLE_VALUE;
}

// The stream over the handle keeps the C runtime's buffer: msvcrt writes an
// unbuffered stream in two-byte units plus a remainder, so an odd-length
// record would take two system writes, while a buffered one goes out in a
// single write at the record's fflush.
std::FILE* StreamOver(HANDLE file) {
  const int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(file);
    return nullptr;
  }
  std::FILE* stream = _fdopen(descriptor, "w+b");
  if (stream == nullptr) _close(descriptor);
  return stream;
}

class Win32FileSystem final : public FileSystem {
 public:
  char PathSeparator() const noexcept override { return '\\'; }

  bool MakeDirectory(const char* path) noexcept override {
    return CreateDirectoryA(path, nullptr) != 0;
  }

  DirectoryHandle OpenLogDirectory(const char* path) noexcept override {
    try {
      const HANDLE directory =
          CreateFileA(WithoutTrailingSeparators(path).c_str(), kDirectoryAccess | SYNCHRONIZE,
                      kDirectoryShare, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
      if (directory == INVALID_HANDLE_VALUE) {
        NoteRefusal(refusal::kDirectoryUnopened);
        return nullptr;
      }
      if (!IsRealDirectory(directory) || !IsDirectoryReachedDirectly(directory, path)) {
        CloseHandle(directory);
        NoteRefusal(refusal::kDirectoryUnopened);
        return nullptr;
      }
      return directory;
    } catch (const std::bad_alloc&) {
      NoteRefusal(refusal::kNoMemory);
      return nullptr;
    }
  }

  void CloseDirectory(DirectoryHandle directory) noexcept override {
    if (directory != nullptr) CloseHandle(static_cast<HANDLE>(directory));
  }

  // Deleted through a handle that was checked like a session file's: under
  // Wine, DeleteFileA on a host system's link deletes the link's target. A
  // file in use by a session, opened without sharing its deletion, is not
  // opened here either.
  bool RemoveFileIn(DirectoryHandle logDirectory, const char* name) noexcept override {
    if (logDirectory == nullptr) return false;
    try {
      Way way;
      WalkTo(static_cast<HANDLE>(logDirectory), name, way);
      if (way.refused) return false;
      const HANDLE directory = way.directory.get() != INVALID_HANDLE_VALUE
                                   ? way.directory.get()
                                   : static_cast<HANDLE>(logDirectory);
      HANDLE opened = INVALID_HANDLE_VALUE;
      if (OpenIn(directory, way.finalName, DELETE | FILE_READ_ATTRIBUTES,
                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                 FILE_NON_DIRECTORY_FILE, &opened) != 0) {
        return false;
      }
      const Handle file(opened);
      FILE_DISPOSITION_INFO disposition{TRUE};
      // Under Wine the deletion itself still goes by the path when the
      // handle closes: see "Limits under Wine" in docs/behaviour.md.
      return IsOwnSessionFile(file.get()) &&
             IsEntryOfHeldDirectory(file.get(), directory, way.finalName) &&
             IsReachedDirectly(file.get(), directory, way.finalName) &&
             SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition,
                                        sizeof disposition);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  // Shared for reading and writing but not for deleting, as the C runtime's
  // fopen shares, so a file in use is not deleted by a later rotation. The
  // final name is opened itself, not followed, and emptied only once checked.
  std::FILE* OpenSessionFileIn(DirectoryHandle logDirectory, const char* name) noexcept override {
    if (logDirectory == nullptr) {
      NoteRefusal(refusal::kDirectoryUnopened);
      return nullptr;
    }
    try {
      Way way;
      WalkTo(static_cast<HANDLE>(logDirectory), name, way);
      if (way.refused) return nullptr;
      const HANDLE directory = way.directory.get() != INVALID_HANDLE_VALUE
                                   ? way.directory.get()
                                   : static_cast<HANDLE>(logDirectory);
      Handle file(OpenOrCreateIn(directory, way.finalName));
      if (file.get() == INVALID_HANDLE_VALUE) {
        NoteRefusal(refusal::kFileUnopened);
        return nullptr;
      }
      if (!IsOwnSessionFile(file.get())) return nullptr;
      if (!IsEntryOfHeldDirectory(file.get(), directory, way.finalName) ||
          !IsReachedDirectly(file.get(), directory, way.finalName)) {
        NoteRefusal(refusal::kFileReachedElsewhere);
        return nullptr;
      }
      if (!SetEndOfFile(file.get())) {
        NoteRefusal(refusal::kFileNotEmptied);
        return nullptr;
      }
      std::FILE* stream = StreamOver(file.Release());
      if (stream == nullptr) NoteRefusal(refusal::kNoStream);
      return stream;
    } catch (const std::bad_alloc&) {
      NoteRefusal(refusal::kNoMemory);
      return nullptr;
    }
  }

  std::FILE* OpenSessionFile(const char* path) noexcept override {
    try {
      const char* name = path;
      for (const char* at = path; *at != '\0'; ++at) {
        if (*at == '\\' || *at == '/') name = at + 1;
      }
      const std::string directoryPath =
          name == path ? std::string(".") : std::string(path, name - path);
      const DirectoryHandle directory = OpenLogDirectory(directoryPath.c_str());
      std::FILE* stream = OpenSessionFileIn(directory, name);
      CloseDirectory(directory);
      return stream;
    } catch (const std::bad_alloc&) {
      NoteRefusal(refusal::kNoMemory);
      return nullptr;
    }
  }
};

}  // namespace

FileSystem* DefaultFileSystem() noexcept {
  // Never destroyed (see "Lifetime" in platform/env.h).
  static_assert(std::is_trivially_destructible_v<Win32FileSystem>);
  static Win32FileSystem fileSystem;
  return &fileSystem;
}

}  // namespace platform
