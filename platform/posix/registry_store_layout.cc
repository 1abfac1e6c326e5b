/*
 * Turns key paths and value names into file names and back, and opens key directories by
 * descriptor. SplitKeyPath cuts a path into names, KeyDirectoryName encodes each, and
 * OpenKeyDirectory walks down them from StoreDirectory, closing each parent after the attempt at
 * its child. The two public open functions wrap that walk and answer -1 with errno, so cleanup on
 * the way has to preserve errno. The decoding functions encode their result again and compare it
 * with the input, which keeps names and entries one to one. Nothing is cached: the environment is
 * read on each call.
 */
#include "platform/posix/registry_store_layout.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <cstdlib>

namespace platform::store_layout {
namespace {

// Upper case only, as HexValue accepts; the two must change together or written names no longer
// decode.
constexpr char kHexDigits[] = "0123456789ABCDEF";
// Linux process ids stay below 2^22.
constexpr std::size_t kMaxProcessIdDigits = 7;

void AppendEscaped(std::string& out, char byte) {
  // Unsigned before the shift, since a negative char would index outside kHexDigits. '/' is 0x2F,
  // so it gives "%2F".
  const auto bits = static_cast<unsigned char>(byte);
  out += '%';
  out += kHexDigits[bits >> 4];
  out += kHexDigits[bits & 0x0F];
}

// '%' and '/' escaped: what every key and value name needs.
std::string EscapeBody(std::string_view name, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < name.size(); ++i) {
    if (name[i] == '%' || name[i] == '/') {
      AppendEscaped(out, name[i]);
    } else {
      out += name[i];
    }
  }
  return out;
}

// Lower-case digits are refused because AppendEscaped never writes them.
int HexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

// The inverse of EscapeBody; nothing for text it cannot have made.
std::optional<std::string> UnescapeBody(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '/') return std::nullopt;
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must be present: "%2" has size 2 and is refused at i = 0, while "%2F" has size 3
    // and passes.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexValue(text[i + 1]);
    const int low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

std::optional<std::string> HomeDirectory() {
  const char* home = std::getenv("HOME");
  // An empty HOME counts as unset and falls through to the password database.
  if (home != nullptr && home[0] != '\0') return std::string(home);
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when it has no limit to give, hence the fixed size. The strings of entry
  // point into this buffer, so pw_dir is copied out before it goes.
  std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
    return std::nullopt;
  }
  return std::string(found->pw_dir);
}

bool IsDirectory(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// mkdir -p for the store's own directory: parents that exist are passed
// over, and a directory made at the same moment by another process counts
// as made.
bool MakeDirectories(const std::string& path) {
  if (IsDirectory(path)) return true;
  std::size_t slash = 0;
  do {
    // Searching from slash + 1 skips the leading '/': "/a/b" makes "/a" first, then finds no
    // further slash, and substr with npos yields the whole path for the last round.
    slash = path.find('/', slash + 1);
    const std::string prefix = path.substr(0, slash);
    if (mkdir(prefix.c_str(), 0700) != 0 && !IsDirectory(prefix)) return false;
  } while (slash != std::string::npos);
  return true;
}

// The descriptor of name in parent, a directory reached without following a
// link; made first when create is set and it is missing (one made at the
// same moment by another process counts as made). -1 with errno otherwise.
int OpenChildDirectory(int parent, const char* name, bool create) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int child = openat(parent, name, kFlags);
  if (child < 0 && errno == ENOENT && create) {
    // EEXIST says only that something has the name; the second openat decides whether it is a
    // directory.
    if (mkdirat(parent, name, 0700) != 0 && errno != EEXIST) return -1;
    child = openat(parent, name, kFlags);
  }
  // O_NOFOLLOW on a link answers ELOOP: for the caller, no directory.
  if (child < 0 && errno == ELOOP) errno = ENOTDIR;
  return child;
}

int OpenKeyDirectory(std::string_view subKey, bool create) {
  const std::optional<std::string> store = StoreDirectory();
  const std::optional<std::vector<std::string>> names = SplitKeyPath(subKey);
  if (!store || !names) {
    errno = ENOENT;
    return -1;
  }
  // The store's directory by its path: above the keys, links are the user's.
  if (create && !MakeDirectories(*store)) return -1;
  int directory = open(store->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // An empty path skips the loop and returns the store's own descriptor, or -1 with the errno of
  // open.
  for (const std::string& name : *names) {
    if (directory < 0) return -1;
    const int child = OpenChildDirectory(directory, KeyDirectoryName(name).c_str(), create);
    // close may overwrite errno, which still has to tell why the child did not open.
    const int saved = errno;
    close(directory);
    errno = saved;
    directory = child;
  }
  return directory;
}

}  // namespace

std::optional<std::string> StoreDirectory() {
  std::string configHome;
  // A relative XDG_CONFIG_HOME is to be ignored, as for every XDG variable.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    configHome = xdg;
  } else {
    const std::optional<std::string> home = HomeDirectory();
    if (!home) return std::nullopt;
    configHome = *home + "/.config";
  }
  return configHome + "/" + kStoreDirectoryName;
}

std::optional<std::vector<std::string>> SplitKeyPath(std::string_view subKey) {
  if (!subKey.empty() && subKey.front() == '\\') return std::nullopt;
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < subKey.size()) {
    // find gives npos for the last name, so min clips it to the end. In "a\\b\" (size 5) the names
    // are "a" and "b": the empty piece at 2 is dropped, and start reaches 5 after the trailing
    // backslash.
    const std::size_t end = std::min(subKey.find('\\', start), subKey.size());
    if (end > start) names.emplace_back(subKey.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

std::string KeyDirectoryName(std::string_view keyName) {
  // EscapeBody leaves dots alone, and these two names would otherwise lead to the directory itself
  // or its parent.
  if (keyName == ".") return "%2E";
  if (keyName == "..") return "%2E%2E";
  // A plain leading '@' would collide with value files. Escaping resumes at index 1 because "%40"
  // already stands for the first character: "@a" becomes "%40a".
  if (!keyName.empty() && keyName.front() == '@') return "%40" + EscapeBody(keyName, 1);
  return EscapeBody(keyName, 0);
}

std::string ValueFileName(std::string_view valueName) { return "@" + EscapeBody(valueName, 0); }

std::optional<std::string> KeyNameOfDirectory(std::string_view directoryName) {
  if (directoryName.empty() || directoryName.front() == '@') return std::nullopt;
  std::optional<std::string> name = UnescapeBody(directoryName);
  // "%41" decodes to "A", but "A" encodes as "A", so the entry is refused; otherwise two
  // directories could claim one key.
  if (!name || name->empty() || KeyDirectoryName(*name) != directoryName) return std::nullopt;
  return name;
}

std::optional<std::string> ValueNameOfFile(std::string_view fileName) {
  if (fileName.empty() || fileName.front() != '@') return std::nullopt;
  std::optional<std::string> name = UnescapeBody(fileName.substr(1));
  // Unlike a key name, an empty value name is accepted here: "@" alone decodes to it.
  if (!name || ValueFileName(*name) != fileName) return std::nullopt;
  return name;
}

std::string TemporaryFileTemplate(long writer) {
  return kTemporaryFilePrefix + std::to_string(writer) + "-XXXXXX";
}

std::optional<long> WriterOfTemporaryFile(std::string_view fileName) {
  const std::string_view prefix = kTemporaryFilePrefix;
  if (fileName.substr(0, prefix.size()) != prefix) return std::nullopt;
  const std::string_view rest = fileName.substr(prefix.size());
  const std::size_t dash = rest.find('-');
  // The digit limit also keeps the sum below 10,000,000, so it cannot overflow a long.
  // "%tmp-1234-AbCdEf" gives 1234; without a second dash there is no writer to tell.
  if (dash == 0 || dash == std::string_view::npos || dash > kMaxProcessIdDigits) {
    return std::nullopt;
  }
  long writer = 0;
  for (const char digit : rest.substr(0, dash)) {
    if (digit < '0' || digit > '9') return std::nullopt;
    writer = writer * 10 + (digit - '0');
  }
  return writer;
}

std::optional<std::string> KeyDirectoryPath(const std::string& storeDirectory,
                                            std::string_view subKey) {
  const std::optional<std::vector<std::string>> names = SplitKeyPath(subKey);
  if (!names) return std::nullopt;
  // Builds text only and touches no file; the empty key path yields storeDirectory unchanged.
  std::string path = storeDirectory;
  for (const std::string& name : *names) {
    path += '/';
    path += KeyDirectoryName(name);
  }
  return path;
}

int OpenExistingKeyDirectory(std::string_view subKey) noexcept {
  // Building the path strings can throw, and an exception leaving a noexcept function would end
  // the process.
  try {
    return OpenKeyDirectory(subKey, false);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return -1;
  }
}

int OpenOrCreateKeyDirectory(std::string_view subKey) noexcept {
  try {
    const int directory = OpenKeyDirectory(subKey, true);
    // An existing directory may lack write or search permission, and creating entries needs both.
    // The descriptor is closed on refusal, with the errno of faccessat kept for the caller.
    if (directory >= 0 && faccessat(directory, ".", W_OK | X_OK, 0) != 0) {
      const int saved = errno;
      close(directory);
      errno = saved;
      return -1;
    }
    return directory;
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return -1;
  }
}

}  // namespace platform::store_layout
