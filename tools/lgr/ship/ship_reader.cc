#include "tools/lgr/ship/ship_reader.h"

#include <algorithm>

#include "format/encoding.h"

namespace lgr {
namespace {

// A plain line feed is stored as this one byte, which is never half of the
// two-byte form of another, so the stored file can be cut after any of them.
constexpr char kStoredRecordEnd = static_cast<char>(format::Scramble('\n'));
constexpr std::size_t kHoleScanBlock = 64 * 1024;

std::string ReadAt(HeldFile& file, std::uint64_t offset, std::uint64_t size, std::size_t count) {
  if (offset >= size) return {};
  std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(count, size - offset)), '\0');
  bytes.resize(file.ReadAt(offset, bytes.data(), bytes.size()));
  return bytes;
}

bool StillTheSameFile(HeldFile& file, std::uint64_t size, const FileCursor& cursor) {
  if (size < cursor.offset) return false;
  if (cursor.prefixLength == 0) return true;
  const std::string prefix =
      ReadAt(file, 0, size, static_cast<std::size_t>(cursor.prefixLength));
  return prefix.size() == cursor.prefixLength && Fingerprint(prefix) == cursor.prefixHash;
}

// Where the run of zero bytes at the file's start ends; size when the file
// holds nothing else (yet).
std::uint64_t EndOfHole(HeldFile& file, std::uint64_t size) {
  for (std::uint64_t at = 0; at < size;) {
    const std::string block = ReadAt(file, at, size, kHoleScanBlock);
    if (block.empty()) return size;
    const std::size_t data = block.find_first_not_of('\0');
    if (data != std::string::npos) return at + data;
    at += block.size();
  }
  return size;
}

// How many of the bytes read make whole records, or pieces that must go now.
std::size_t TakenLength(const std::string& bytes, bool atEnd, bool finished, bool cut) {
  if (finished && atEnd) return bytes.size();
  const std::size_t lastEnd = bytes.rfind(kStoredRecordEnd);
  if (lastEnd != std::string::npos) return lastEnd + 1;
  if (atEnd || !cut) return 0;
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

FileCursor Advance(HeldFile& file, std::uint64_t size, FileCursor cursor,
                   std::uint64_t newOffset) {
  cursor.offset = newOffset;
  const std::uint64_t prefixLength = std::min(newOffset, kIdentityPrefixLimit);
  if (prefixLength != cursor.prefixLength) {
    cursor.prefixLength = prefixLength;
    cursor.prefixHash = Fingerprint(ReadAt(file, 0, size, static_cast<std::size_t>(prefixLength)));
  }
  return cursor;
}

}  // namespace

RecordChunk ReadRecords(HeldFile& file, std::uint64_t size, const FileCursor& cursor,
                        const ReadLimits& limits, bool finished) {
  RecordChunk chunk;
  chunk.size = size;
  chunk.after = cursor;
  FileCursor start = cursor;
  // A file truncated before anything of it was shipped starts with the hole
  // just the same.
  const bool holeAtStart = cursor.offset == 0 && ReadAt(file, 0, size, 1) == std::string(1, '\0');
  if (holeAtStart || !StillTheSameFile(file, size, cursor)) {
    const std::uint64_t hole = EndOfHole(file, size);
    if (hole == size) {
      chunk.change = FileChange::kUndecided;
      return chunk;
    }
    chunk.change = hole > 0 ? FileChange::kTruncated : FileChange::kReplaced;
    start = Advance(file, size, FileCursor{}, hole);
    chunk.after = start;
  }
  std::string bytes = ReadAt(file, start.offset, size, limits.bytes);
  bool atEnd = start.offset + bytes.size() >= size;
  std::size_t whole = bytes.empty() ? 0 : TakenLength(bytes, atEnd, finished, false);
  if (whole == 0 && limits.cutLongLine && !atEnd) {
    // Not one whole line in the budget: the batch takes a piece of it.
    bytes = ReadAt(file, start.offset, size, std::max(limits.bytes, limits.pieceBytes));
    atEnd = start.offset + bytes.size() >= size;
    whole = TakenLength(bytes, atEnd, finished, true);
  }
  const std::size_t taken = LimitToLines(bytes, whole, limits.lines);
  chunk.lines = SplitLines(format::Decode(bytes.substr(0, taken)));
  chunk.storedBytes = taken;
  chunk.limited = !atEnd || taken < whole;
  chunk.after = Advance(file, size, start, start.offset + taken);
  for (std::size_t end = 0; (end = bytes.find(kStoredRecordEnd, end)) < taken;) {
    chunk.ends.push_back(start.offset + ++end);
  }
  if (chunk.ends.size() < chunk.lines.size()) chunk.ends.push_back(start.offset + taken);
  if (chunk.ends.size() != chunk.lines.size()) chunk.ends.clear();
  return chunk;
}

FileCursor CursorAt(HeldFile& file, const FileCursor& base, std::uint64_t offset) {
  return Advance(file, offset, base, offset);
}

}  // namespace lgr
