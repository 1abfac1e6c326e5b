/*
 * Converts a session name for use in a file path and judges, part by part, whether it stays below
 * the log directory. Both work on the text alone and never consult the file system.
 */
#include "format/session_paths.h"

namespace format {

std::string SessionNameInFilePath(std::string_view sessionName, char separator) {
  std::string name(sessionName);
  for (char& c : name) {
    if (c == '\\') c = separator;
  }
  return name;
}


namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsParentLike(std::string_view part) {
  int dots = 0;
  for (const char c : part) {
    if (c == '.') {
      ++dots;
    } else if (c != ' ') {
      return false;
    }
  }
  // Blanks may stand anywhere, so ". ." counts, while "." and "..a" do not.
  return dots >= 2;
}

bool IsDrive(std::string_view part) {
  if (part.size() < 2 || part[1] != ':') return false;
  const char letter = part[0];
  return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

}  // namespace

bool StaysInLogDirectory(std::string_view sessionName) {
  std::string_view rest = sessionName;
  if (!rest.empty() && rest.front() == '\\') rest.remove_prefix(1);
  if (!rest.empty() && IsSeparator(rest.front())) return false;
  while (true) {
    std::size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string_view part = rest.substr(0, end);
    if (IsParentLike(part) || IsDrive(part)) return false;
    // Reached only after the last part has passed too: "a\.." is refused on the second round, and
    // an empty name is accepted.
    if (end == rest.size()) return true;
    rest.remove_prefix(end + 1);
  }
}

}  // namespace format
