/*
 * Keeps the per-file shipping cursors in a versioned JSON file and computes the 64-bit hash that a
 * cursor's prefix is compared by. SaveShipState writes each cursor as an offset, a prefix length
 * and a hash in hex text, and LoadShipState reads the same three keys back through CursorFrom. A
 * path where nothing exists loads as an empty state, while content that does not parse into this
 * layout ends in a ToolError.
 */
#include "tools/lgr/ship_state.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "tools/lgr/input_file.h"
#include "tools/lgr/ship_system.h"
#include "tools/lgr/tool_error.h"

namespace lgr {
namespace fs = std::filesystem;
namespace {

constexpr int kStateVersion = 1;

std::string Hex(std::uint64_t value) {
  // Sixteen zero-padded digits and the terminating NUL; CursorFrom parses them back in base 16.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

FileCursor CursorFrom(const nlohmann::json& entry) {
  FileCursor cursor;
  cursor.offset = entry.at("offset").get<std::uint64_t>();
  cursor.prefixLength = entry.at("prefixLength").get<std::uint64_t>();
  cursor.prefixHash = std::stoull(entry.at("prefixHash").get<std::string>(), nullptr, 16);
  return cursor;
}

}  // namespace

std::uint64_t Fingerprint(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char byte : bytes) {
    // FNV-1a: xor first, then multiply. The cast keeps a byte of 0x80 or more from being
    // sign-extended into the upper bits.
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

ShipState LoadShipState(const fs::path& path) {
  std::error_code error;
  if (!fs::exists(path, error)) return {};
  std::ifstream file(path, std::ios::binary);
  if (!file) throw ToolError(ExitCode::kNoPermission, AboutPath(path) + "cannot read the state");
  ShipState state;
  try {
    const nlohmann::json document = nlohmann::json::parse(file);
    // Caught just below, so another version gives the same message as malformed JSON.
    if (document.at("version").get<int>() != kStateVersion) throw std::runtime_error("version");
    for (const auto& [file, entry] : document.at("files").items()) state[file] = CursorFrom(entry);
  } catch (const std::exception&) {
    throw ToolError(ExitCode::kFailure,
                    AboutPath(path) + "not a state file of lgr ship (remove it to start over)");
  }
  return state;
}

void SaveShipState(const fs::path& path, const ShipState& state) {
  nlohmann::ordered_json files = nlohmann::ordered_json::object();
  for (const auto& [file, cursor] : state) {
    files[file] = {{"offset", cursor.offset},
                   {"prefixLength", cursor.prefixLength},
                   {"prefixHash", Hex(cursor.prefixHash)}};
  }
  const nlohmann::ordered_json document{{"version", kStateVersion}, {"files", files}};
  std::error_code error;
  // A bare file name has no parent path, so there is no directory to create.
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), error);
  // With the replace handler, a file name that is not valid UTF-8 is written with U+FFFD instead
  // of making dump throw.
  ReplaceFileDurably(
      path, document.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
}

}  // namespace lgr
