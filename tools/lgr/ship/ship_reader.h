// Whole records of a session file from where shipping stands in it.
#ifndef LOGGER_TOOLS_LGR_SHIP_SHIP_READER_H_
#define LOGGER_TOOLS_LGR_SHIP_SHIP_READER_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/lgr/ship/ship_state.h"

namespace lgr {

struct RecordChunk {
  std::vector<std::string> lines;  // decoded, without their line feeds
  FileCursor after;                // the cursor once these lines are acknowledged
  std::uint64_t storedBytes = 0;   // what the lines took in the file
  bool replaced = false;           // the file no longer matched the cursor: read from its start
  bool limited = false;            // a limit stopped the read: the file may hold more now
};

struct ReadLimits {
  std::size_t bytes;  // stored bytes read at most
  std::size_t lines;  // lines answered at most
  // Whether a line that does not end within bytes is cut there. Only a batch
  // that is still empty cuts: a line too long for it is too long for any, and
  // is shipped in pieces so that memory stays bounded.
  bool cutLongLine;
};

// Reads from the cursor within the limits and answers the complete lines. A
// last line without a line feed is taken only when the session is finished (a
// newer one of its name exists). Nothing when the file cannot be opened
// (rotation deleted it).
std::optional<RecordChunk> ReadRecords(const std::filesystem::path& path, const FileCursor& cursor,
                                       const ReadLimits& limits, bool finished);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_SHIP_SHIP_READER_H_
