// Whole records of a session file from where shipping stands in it.
#ifndef LOGGER_TOOLS_LGR_SHIP_SHIP_READER_H_
#define LOGGER_TOOLS_LGR_SHIP_SHIP_READER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tools/lgr/ship/held_file.h"
#include "tools/lgr/ship/ship_state.h"

namespace lgr {

// What a read found besides records.
enum class FileChange {
  kNone,
  // Bytes from the start replaced what was shipped: a new session of the same
  // number (the counter was set back). Read from its start.
  kReplaced,
  // Emptied from outside (copytruncate) while the host kept writing at its
  // own position: what it wrote next lies after a run of zero bytes, which is
  // skipped, never shipped.
  kTruncated,
  // Shorter than what was shipped, with nothing to tell yet what came: the
  // cursor waits until bytes decide it.
  kUndecided,
};

struct RecordChunk {
  std::vector<std::string> lines;  // decoded, without their line feeds
  FileCursor after;                // the cursor once these lines are acknowledged
  // The stored offset after each line, for a cursor within the chunk; empty
  // when it cannot be told.
  std::vector<std::uint64_t> ends;
  std::uint64_t storedBytes = 0;   // what the lines took in the file
  FileChange change = FileChange::kNone;
  bool limited = false;  // a limit stopped the read: the file may hold more now
  std::uint64_t size = 0;  // the file's size at the read
};

struct ReadLimits {
  std::size_t bytes;  // stored bytes read at most
  std::size_t lines;  // lines answered at most
  // Whether a line that does not end within bytes is cut. Only a batch that
  // is still empty cuts: a line too long for it is too long for any, and is
  // shipped in pieces of pieceBytes so that memory stays bounded.
  bool cutLongLine;
  std::size_t pieceBytes;
};

// Reads from the cursor within the limits and answers the complete lines. A
// last line without a line feed is taken only when the session is finished (a
// newer one of its name exists, or it was deleted). Reads no more than the
// file holds past the cursor.
RecordChunk ReadRecords(HeldFile& file, std::uint64_t size, const FileCursor& cursor,
                        const ReadLimits& limits, bool finished);

// The cursor at the stored offset, from base (the cursor the chunk was read
// from, or none when the file was replaced).
FileCursor CursorAt(HeldFile& file, const FileCursor& base, std::uint64_t offset);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_SHIP_SHIP_READER_H_
