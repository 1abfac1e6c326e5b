/*
 * Tells session files from others by their first line. StoredStart reads at most
 * kHeaderStoredLimit stored bytes, format::Decode makes them plain, and LooksLikeHeader tests the
 * text before the first line feed. HeaderOf and IsSessionFile share these steps but answer
 * differently for an empty or unreadable file: HeaderOf gives nothing, IsSessionFile gives true.
 */
#include "tools/lgr/read/session_header.h"

#include <fstream>

#include "format/encoding.h"
#include "tools/lgr/read/no_follow_file.h"

namespace lgr {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<std::string> StoredStart(const std::filesystem::path& path, bool inLogDirectory) {
  NoFollowStream checked(path);
  std::ifstream named;
  if (!inLogDirectory) named.open(path, std::ios::binary);
  std::istream& file = inLogDirectory ? static_cast<std::istream&>(checked) : named;
  if (!file) return std::nullopt;
  std::string stored(kHeaderStoredLimit, '\0');
  file.read(stored.data(), static_cast<std::streamsize>(stored.size()));
  // A file shorter than the limit ends the read early, so the string is cut to what arrived. An
  // empty file thus gives an empty string, not nullopt.
  stored.resize(static_cast<std::size_t>(file.gcount()));
  return stored;
}

}  // namespace

bool LooksLikeHeader(std::string_view line) {
  // "7 Mar 2026 - 09:05": the date part is the locale's, so only its end,
  // " yyyy - HH:mm", is looked at.
  constexpr std::string_view kTail = " dddd - dd:dd";
  if (line.size() < kTail.size()) return false;
  const std::string_view tail = line.substr(line.size() - kTail.size());
  for (std::size_t i = 0; i < kTail.size(); ++i) {
    // A 'd' in kTail stands for one digit, and other characters must match exactly. Of "7 Mar 2026
    // - 09:05" the last 13 bytes, " 2026 - 09:05", are compared.
    if (kTail[i] == 'd' ? !IsDigit(tail[i]) : tail[i] != kTail[i]) return false;
  }
  return true;
}

bool IsSessionFileStart(std::string_view plain) {
  if (plain.empty()) return true;
  const std::size_t end = plain.find('\n');
  // Without a line feed the start is refused, even when its text looks like a header.
  return end != std::string_view::npos && LooksLikeHeader(plain.substr(0, end));
}

std::optional<std::string> HeaderOf(const std::filesystem::path& path) {
  const auto stored = StoredStart(path, true);
  if (!stored) return std::nullopt;
  const std::string plain = format::Decode(*stored);
  const std::size_t end = plain.find('\n');
  if (end == std::string::npos || !LooksLikeHeader(std::string_view(plain).substr(0, end))) {
    return std::nullopt;
  }
  return plain.substr(0, end);
}

bool IsSessionFile(const std::filesystem::path& path, bool inLogDirectory) {
  const auto stored = StoredStart(path, inLogDirectory);
  return !stored || IsSessionFileStart(format::Decode(*stored));
}

std::string NotSessionFileMessage(const std::string& path) {
  return path +
         ": not a session file (it does not begin with a session header; --any-file decodes it "
         "all the same)";
}

}  // namespace lgr
