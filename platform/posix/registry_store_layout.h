// Where the POSIX per-user store keeps each key and value, and how names
// from the host are turned into file names that stay inside it.
//
// The store lives in ${XDG_CONFIG_HOME:-$HOME/.config}/logger-registry. A key
// is a directory; a value is a file in its key's directory holding the raw
// data (a DWORD is its 4 little-endian bytes). Key paths are split at
// backslashes; runs of backslashes and a trailing one count as one separator
// (as the Windows registry treats them), and a path that begins with one is
// refused.
//
// Names are mapped one to one, so nothing a host passes can name a file
// outside the store or two names share a file:
//   - key directories: the name with '%' as %25 and '/' as %2F; a leading '@'
//     as %40; the names "." and ".." as %2E and %2E%2E.
//   - value files: '@' followed by the name with '%' as %25 and '/' as %2F
//     ("@" alone is the unnamed value).
//   - entries whose names begin with '%' and a character other than a hex
//     digit are the store's own ("%lock", temporary files of a write).
#ifndef LOGGER_PLATFORM_POSIX_REGISTRY_STORE_LAYOUT_H_
#define LOGGER_PLATFORM_POSIX_REGISTRY_STORE_LAYOUT_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::store_layout {

inline constexpr char kStoreDirectoryName[] = "logger-registry";
// In each key's directory: the file whose lock makes a read and write-back
// of that key's values one step across processes.
inline constexpr char kLockFileName[] = "%lock";
// Temporary files of a write, in the key's directory, begin with this; the
// writer's process id follows, so that later writers can tell the files of
// writers that died before their rename and remove them.
inline constexpr char kTemporaryFilePrefix[] = "%tmp-";

// The mkstemp template of a write by the process writer.
std::string TemporaryFileTemplate(long writer);

// The process that made a temporary file, by its name; nothing for a name
// that is no temporary file or that carries no process id (made before the
// id was part of the name).
std::optional<long> WriterOfTemporaryFile(std::string_view fileName);

// The store's directory for the current user, from the environment; nothing
// when neither XDG_CONFIG_HOME (absolute) nor a home directory is known.
std::optional<std::string> StoreDirectory();

// The key names of subKey from the root down; nothing when subKey begins
// with a backslash. The empty path is the root itself.
std::optional<std::vector<std::string>> SplitKeyPath(std::string_view subKey);

std::string KeyDirectoryName(std::string_view keyName);
std::string ValueFileName(std::string_view valueName);

// The inverses: the name a store entry stands for, or nothing when the entry
// is not a key directory (or not a value file) of the store.
std::optional<std::string> KeyNameOfDirectory(std::string_view directoryName);
std::optional<std::string> ValueNameOfFile(std::string_view fileName);

// storeDirectory/<key directory>/... for the key path; nothing when refused.
std::optional<std::string> KeyDirectoryPath(const std::string& storeDirectory,
                                            std::string_view subKey);

// The key's directories are reached one by one from the store's directory,
// each by its parent's descriptor and without following a link, so that a
// key directory that another user swaps for a link leads nowhere: nothing is
// created, read or deleted where it points. The store's directory itself (and
// what lies above it, such as ~/.config) is the user's own choice and may be
// a link. Both answer a descriptor of the key's directory for openat and
// friends, or -1 with errno set (ENOTDIR for a link or a file in a key's
// place; EMFILE and the like as the system gave them).

// The key's directory when it exists, without creating anything.
int OpenExistingKeyDirectory(std::string_view subKey) noexcept;

// Makes sure the key's directory exists, creating it and every missing
// directory above it, and that the caller may write in it (a key is opened
// for writing even to read it).
int OpenOrCreateKeyDirectory(std::string_view subKey) noexcept;

}  // namespace platform::store_layout

#endif  // LOGGER_PLATFORM_POSIX_REGISTRY_STORE_LAYOUT_H_
