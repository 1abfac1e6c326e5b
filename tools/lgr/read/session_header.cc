#include "tools/lgr/read/session_header.h"

#include "format/encoding.h"
#include "tools/lgr/read/no_follow_file.h"

namespace lgr {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<std::string> StoredStart(const std::filesystem::path& path) {
  NoFollowStream file(path);
  if (!file) return std::nullopt;
  std::string stored(kHeaderStoredLimit, '\0');
  file.read(stored.data(), static_cast<std::streamsize>(stored.size()));
  stored.resize(static_cast<std::size_t>(file.gcount()));
  return stored;
}

}  // namespace

bool LooksLikeHeader(std::string_view line) {
  // "7 Mar 2026 - 09:05": a day, a month name, then " yyyy - HH:mm".
  const std::size_t n = line.size();
  constexpr std::string_view kTail = " dddd - dd:dd";
  if (n < 2 + 1 + kTail.size() || !IsDigit(line[0])) return false;
  const std::size_t day = IsDigit(line[1]) ? 2 : 1;
  if (line[day] != ' ' || line[day + 1] == ' ') return false;
  const std::string_view tail = line.substr(n - kTail.size());
  for (std::size_t i = 0; i < kTail.size(); ++i) {
    if (kTail[i] == 'd' ? !IsDigit(tail[i]) : tail[i] != kTail[i]) return false;
  }
  for (const char c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return n - kTail.size() > day + 1;
}

bool IsSessionFileStart(std::string_view plain) {
  if (plain.empty()) return true;
  const std::size_t end = plain.find('\n');
  return end != std::string_view::npos && LooksLikeHeader(plain.substr(0, end));
}

std::optional<std::string> HeaderOf(const std::filesystem::path& path) {
  const auto stored = StoredStart(path);
  if (!stored) return std::nullopt;
  const std::string plain = format::Decode(*stored);
  const std::size_t end = plain.find('\n');
  if (end == std::string::npos || !LooksLikeHeader(std::string_view(plain).substr(0, end))) {
    return std::nullopt;
  }
  return plain.substr(0, end);
}

bool IsSessionFile(const std::filesystem::path& path) {
  const auto stored = StoredStart(path);
  return !stored || IsSessionFileStart(format::Decode(*stored));
}

std::string NotSessionFileMessage(const std::string& path) {
  return path +
         ": not a session file (it does not begin with a session header; --any-file decodes it "
         "all the same)";
}

}  // namespace lgr
