// What a follower has read of a file, to tell later whether the file still
// begins with exactly those bytes or was replaced by something else (a new
// session of the same number, a truncation), however alike the two begin.
// It keeps a hash of every 64 KiB block and the bytes of the last, open one:
// a few bytes per block, whatever the file's length.
#ifndef LOGGER_TOOLS_LGR_FOLLOW_READ_HISTORY_H_
#define LOGGER_TOOLS_LGR_FOLLOW_READ_HISTORY_H_

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace lgr {

class ReadHistory {
 public:
  // Bytes read next, in file order.
  void Append(const char* data, std::size_t count);
  void Clear();
  // How many bytes were read: where the next read starts.
  std::uint64_t size() const;
  // Whether file begins with every byte appended. Reads them again, so a
  // look costs a read of what was read before, from the page cache.
  bool StillBegins(std::istream& file) const;

 private:
  static constexpr std::size_t kBlockSize = 64 * 1024;
  std::vector<std::size_t> blockHashes_;
  std::string openBlock_;
};

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_FOLLOW_READ_HISTORY_H_
