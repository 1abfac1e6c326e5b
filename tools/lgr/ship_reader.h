// Whole records of a session file from where shipping stands in it.
#ifndef LOGGER_TOOLS_LGR_SHIP_READER_H_
#define LOGGER_TOOLS_LGR_SHIP_READER_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/lgr/ship_state.h"

namespace lgr {

struct RecordChunk {
  std::vector<std::string> lines;  // decoded, without their line feeds
  FileCursor after;                // the cursor once these lines are acknowledged
  std::uint64_t storedBytes = 0;   // what the lines took in the file
  bool replaced = false;           // the file no longer matched the cursor: read from its start
};

// Reads at most budget stored bytes from the cursor and answers the complete
// lines among them, no more than maxLines. A last line without a line feed is taken only when the
// session is finished (a newer one of its name exists), or when a line
// outgrows the budget, which is then shipped in pieces so that memory stays
// bounded. Nothing when the file cannot be opened (rotation deleted it).
std::optional<RecordChunk> ReadRecords(const std::filesystem::path& path, const FileCursor& cursor,
                                       std::size_t budget, std::size_t maxLines, bool finished);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_SHIP_READER_H_
