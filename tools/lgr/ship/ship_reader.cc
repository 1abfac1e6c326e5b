#include "tools/lgr/ship/ship_reader.h"

#include <algorithm>
#include <fstream>

#include "format/encoding.h"
#include "tools/lgr/read/no_follow_file.h"

namespace lgr {
namespace {

// A plain line feed is stored as this one byte, which is never half of the
// two-byte form of another, so the stored file can be cut after any of them.
constexpr char kStoredRecordEnd = static_cast<char>(format::Scramble('\n'));

std::string ReadAt(std::istream& file, std::uint64_t offset, std::size_t count) {
  std::string bytes(count, '\0');
  file.clear();
  file.seekg(static_cast<std::streamoff>(offset));
  file.read(bytes.data(), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
  return bytes;
}

bool StillTheSameFile(std::istream& file, std::uint64_t size, const FileCursor& cursor) {
  if (size < cursor.offset) return false;
  if (cursor.prefixLength == 0) return true;
  const std::string prefix = ReadAt(file, 0, static_cast<std::size_t>(cursor.prefixLength));
  return prefix.size() == cursor.prefixLength && Fingerprint(prefix) == cursor.prefixHash;
}

// How many of the bytes read make whole records, or pieces that must go now.
std::size_t TakenLength(const std::string& bytes, const ReadLimits& limits, bool finished) {
  const bool atEnd = bytes.size() < limits.bytes;
  if (finished && atEnd) return bytes.size();
  const std::size_t lastEnd = bytes.rfind(kStoredRecordEnd);
  if (lastEnd != std::string::npos) return lastEnd + 1;
  if (atEnd || !limits.cutLongLine) return 0;
  // A line longer than the budget: cut it, but never inside a two-byte form.
  const bool endsHalfway = static_cast<std::uint8_t>(bytes.back()) == format::kStoredCarriageReturn;
  return bytes.size() - (endsHalfway ? 1 : 0);
}

// The length of the first maxLines lines, when the bytes hold more.
std::size_t LimitToLines(const std::string& bytes, std::size_t taken, std::size_t maxLines) {
  std::size_t end = 0;
  for (std::size_t lines = 0; lines < maxLines; ++lines) {
    const std::size_t next = bytes.find(kStoredRecordEnd, end);
    if (next == std::string::npos || next >= taken) return taken;
    end = next + 1;
  }
  return std::min(end, taken);
}

std::vector<std::string> SplitLines(const std::string& plain) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = plain.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(plain.substr(start, end - start));
  }
  if (start < plain.size()) lines.push_back(plain.substr(start));
  return lines;
}

FileCursor Advance(std::istream& file, FileCursor cursor, std::uint64_t newOffset) {
  cursor.offset = newOffset;
  const std::uint64_t prefixLength = std::min(newOffset, kIdentityPrefixLimit);
  if (prefixLength != cursor.prefixLength) {
    cursor.prefixLength = prefixLength;
    cursor.prefixHash = Fingerprint(ReadAt(file, 0, static_cast<std::size_t>(prefixLength)));
  }
  return cursor;
}

}  // namespace

std::optional<RecordChunk> ReadRecords(const std::filesystem::path& path, const FileCursor& cursor,
                                       const ReadLimits& limits, bool finished) {
  // Only the regular file itself: a link planted in the directory is not
  // shipped (the listing reports it).
  NoFollowStream file(path);
  if (!file) return std::nullopt;
  file.seekg(0, std::ios::end);
  const auto size = static_cast<std::uint64_t>(file.tellg());
  RecordChunk chunk;
  FileCursor start = cursor;
  if (!StillTheSameFile(file, size, cursor)) {
    chunk.replaced = true;
    start = FileCursor{};
  }
  const std::string bytes = ReadAt(file, start.offset, limits.bytes);
  const std::size_t whole = bytes.empty() ? 0 : TakenLength(bytes, limits, finished);
  const std::size_t taken = LimitToLines(bytes, whole, limits.lines);
  chunk.lines = SplitLines(format::Decode(bytes.substr(0, taken)));
  chunk.storedBytes = taken;
  chunk.limited = bytes.size() == limits.bytes || taken < whole;
  chunk.after = Advance(file, start, start.offset + taken);
  return chunk;
}

}  // namespace lgr
