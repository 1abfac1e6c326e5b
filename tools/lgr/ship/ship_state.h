// Where lgr ship stands in each session file, kept across runs.
#ifndef LOGGER_TOOLS_LGR_SHIP_SHIP_STATE_H_
#define LOGGER_TOOLS_LGR_SHIP_SHIP_STATE_H_

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace lgr {

// How many of a file's first stored bytes tell one session from another that
// a later opening of the same number wrote into the same file.
inline constexpr std::uint64_t kIdentityPrefixLimit = 4096;

struct FileCursor {
  // Every record before this stored offset has been acknowledged.
  std::uint64_t offset = 0;
  // The identity of the file: a hash of its first prefixLength bytes.
  std::uint64_t prefixLength = 0;
  std::uint64_t prefixHash = 0;
};

// By the session file's path.
using ShipState = std::map<std::string, FileCursor>;

// FNV-1a, 64 bits: a fingerprint, not a defence against anyone.
std::uint64_t Fingerprint(std::string_view bytes);

// An empty state when the file does not exist. Throws ToolError when it
// cannot be read or is not a state file.
ShipState LoadShipState(const std::filesystem::path& path);

// Creates the directory when it is missing; replaces the file durably.
void SaveShipState(const std::filesystem::path& path, const ShipState& state);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_SHIP_SHIP_STATE_H_
