/*
 * Append cuts the bytes read into blocks, keeping a hash of each full one and the bytes of the
 * open one; StillBegins replays a file against both. After 100000 bytes there is one hash and
 * 34464 open bytes, and size() adds them up again.
 */
#include "tools/lgr/follow/read_history.h"

#include <algorithm>
#include <functional>
#include <string_view>

namespace lgr {
namespace {

std::size_t HashOf(std::string_view block) { return std::hash<std::string_view>()(block); }

bool ReadExactly(std::istream& file, std::string& buffer, std::size_t count) {
  buffer.resize(count);
  file.read(buffer.data(), static_cast<std::streamsize>(count));
  return static_cast<std::size_t>(file.gcount()) == count;
}

}  // namespace

void ReadHistory::Append(const char* data, std::size_t count) {
  while (count > 0) {
    const std::size_t take = std::min(count, kBlockSize - openBlock_.size());
    openBlock_.append(data, take);
    data += take;
    count -= take;
    // A full block is closed at once, so openBlock_ has room on each pass and take is never 0.
    if (openBlock_.size() == kBlockSize) {
      blockHashes_.push_back(HashOf(openBlock_));
      openBlock_.clear();
    }
  }
}

void ReadHistory::Clear() {
  blockHashes_.clear();
  openBlock_.clear();
}

std::uint64_t ReadHistory::size() const {
  return static_cast<std::uint64_t>(blockHashes_.size()) * kBlockSize + openBlock_.size();
}

bool ReadHistory::StillBegins(std::istream& file) const {
  // Clears an end-of-file state left by earlier reads, which could make the seek or the reads
  // fail.
  file.clear();
  file.seekg(0);
  std::string buffer;
  for (const std::size_t hash : blockHashes_) {
    if (!ReadExactly(file, buffer, kBlockSize) || HashOf(buffer) != hash) return false;
  }
  // Bytes beyond those appended are not looked at, so a file that has only grown still matches.
  return ReadExactly(file, buffer, openBlock_.size()) && buffer == openBlock_;
}

}  // namespace lgr
