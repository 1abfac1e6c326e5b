/*
 * Tells what a path names without following a link, and opens it for reading only when it is a
 * regular file. Both entry points open the path through the same no-follow call and let the
 * handle, not the name, decide what was reached. The handle's type and attributes are checked
 * first; under Wine its final path is compared too. Failures come back as an EntryKind or an
 * error_code, not as an exception.
 */
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cwchar>
#include <string>

#include "tools/lgr/read/no_follow_file.h"

namespace lgr {
namespace {

// Wine's ntdll.dll exports wine_get_version, which Windows' own does not have.
bool IsUnderWine() {
  return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

std::wstring FinalPath(HANDLE handle) {
  std::wstring path(2 * MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length = GetFinalPathNameByHandleW(handle, path.data(),
                                                   static_cast<DWORD>(path.size()),
                                                   FILE_NAME_NORMALIZED);
    if (length == 0) return L"";
    // On success the length leaves out the terminator; when the buffer is too small it is the size
    // needed, terminator included. For a path of 699 characters the first call answers 700, the
    // buffer of 520 grows to 701, and the second call answers 699.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length + 1);
  }
  return L"";
}

// Wine shows a host system's link to a file as the file itself, without the
// reparse attribute, and opens its target: only the path the handle really
// reached tells them apart. Windows marks its links, which the attributes
// show.
bool ReachedDirectly(HANDLE file, const std::filesystem::path& path) {
  if (!IsUnderWine()) return true;
  std::filesystem::path directory = path.parent_path();
  // A bare name such as "app.log" has no parent path, so the current directory is opened.
  if (directory.empty()) directory = L".";
  // Asking the path of a handle needs no access rights, and a directory opens only with
  // FILE_FLAG_BACKUP_SEMANTICS.
  const HANDLE folder =
      CreateFileW(directory.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  std::wstring expected = FinalPath(folder);
  CloseHandle(folder);
  if (expected.empty()) return false;
  // The root of a drive already ends in a backslash.
  if (expected.back() != L'\\') expected += L'\\';
  expected += path.filename().wstring();
  const std::wstring reached = FinalPath(file);
  // The last part of expected is spelled as the caller gave it, so case is ignored.
  return !reached.empty() && _wcsicmp(reached.c_str(), expected.c_str()) == 0;
}

HANDLE OpenNoFollow(const std::filesystem::path& path, DWORD access) {
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// What the open handle is: a regular file reached by its own name, or why not.
EntryKind KindOfHandle(HANDLE file, const std::filesystem::path& path) {
  BY_HANDLE_FILE_INFORMATION information;
  // The type comes first, since pipes and devices are told by it alone.
  const DWORD type = GetFileType(file);
  if (type == FILE_TYPE_PIPE) return EntryKind::kFifo;
  if (type != FILE_TYPE_DISK) return EntryKind::kDevice;
  if (!GetFileInformationByHandle(file, &information)) return EntryKind::kOther;
  // A link to a directory carries both attributes, so the link is tested before the directory.
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::kLink;
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::kDirectory;
  if (!ReachedDirectly(file, path)) return EntryKind::kLink;
  return EntryKind::kRegular;
}

}  // namespace

EntryKind EntryKindOf(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Wine has no attributes for a host system's FIFO (ERROR_INVALID_
    // PARAMETER), though it opens one; the handle then tells what it is.
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return EntryKind::kMissing;
  } else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return EntryKind::kLink;
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return EntryKind::kDirectory;
  }
  // Only attributes are asked for, so a file whose contents may not be read can still be
  // classified.
  const HANDLE file = OpenNoFollow(path, FILE_READ_ATTRIBUTES);
  if (file == INVALID_HANDLE_VALUE) return EntryKind::kOther;
  const EntryKind kind = KindOfHandle(file, path);
  CloseHandle(file);
  return kind;
}

// The kind is taken from the very handle that is then read, so replacing the name in between
// changes nothing. On failure the result is null and error is set.
std::FILE* OpenRegularNoFollow(const std::filesystem::path& path, std::error_code& error) {
  const HANDLE file = OpenNoFollow(path, GENERIC_READ);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    error = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND
                ? std::make_error_code(std::errc::no_such_file_or_directory)
            : code == ERROR_ACCESS_DENIED
                ? std::make_error_code(std::errc::permission_denied)
                : std::error_code(static_cast<int>(code), std::system_category());
    return nullptr;
  }
  const EntryKind kind = KindOfHandle(file, path);
  if (kind != EntryKind::kRegular) {
    CloseHandle(file);
    error = kind == EntryKind::kLink ? std::make_error_code(std::errc::too_many_symbolic_link_levels)
                                     : std::make_error_code(std::errc::invalid_argument);
    return nullptr;
  }
  // On success the descriptor owns the handle, and _close closes both; until then CloseHandle must
  // do it. In the same way the stream owns the descriptor once _fdopen succeeds.
  const int descriptor =
      _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(file);
    error = std::make_error_code(std::errc::too_many_files_open);
    return nullptr;
  }
  std::FILE* stream = _fdopen(descriptor, "rb");
  if (stream == nullptr) {
    _close(descriptor);
    error = std::make_error_code(std::errc::too_many_files_open);
  }
  return stream;
}

}  // namespace lgr
