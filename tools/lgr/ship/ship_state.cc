#include "tools/lgr/ship/ship_state.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "tools/lgr/read/input_file.h"
#include "tools/lgr/ship/ship_system.h"
#include "tools/lgr/tool_error.h"

namespace lgr {
namespace fs = std::filesystem;
namespace {

constexpr int kStateVersion = 1;
// Far more than the cursors of every session file a directory can hold.
constexpr std::size_t kStateFileLimit = 64 * 1024 * 1024;

std::string Hex(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// Paths are bytes (a session name is in the host's 8-bit code page) and JSON
// texts are UTF-8, so '%', control characters and every byte above 0x7F are
// written as %XX: the key reads back as the very path.
std::string EscapedPath(const std::string& path) {
  std::string escaped;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '%' || byte < 0x20 || byte > 0x7E) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", byte);
      escaped += hex;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string UnescapedPath(const std::string& key) {
  std::string path;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (key[i] == '%' && i + 2 < key.size()) {
      path += static_cast<char>(std::stoi(key.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += key[i];
    }
  }
  return path;
}

FileCursor CursorFrom(const nlohmann::json& entry) {
  FileCursor cursor;
  cursor.offset = entry.at("offset").get<std::uint64_t>();
  cursor.prefixLength = entry.at("prefixLength").get<std::uint64_t>();
  cursor.prefixHash = std::stoull(entry.at("prefixHash").get<std::string>(), nullptr, 16);
  // The identity covers at most the first bytes up to the offset; anything
  // else is not a cursor lgr wrote.
  if (cursor.prefixLength > std::min(cursor.offset, kIdentityPrefixLimit)) {
    throw std::out_of_range("prefixLength");
  }
  return cursor;
}

}  // namespace

std::uint64_t Fingerprint(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char byte : bytes) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

ShipState LoadShipState(const fs::path& path) {
  const std::optional<std::string> text = ReadSmallRegularFile(path, kStateFileLimit);
  if (!text) return {};
  ShipState state;
  try {
    const nlohmann::json document = nlohmann::json::parse(*text);
    if (document.at("version").get<int>() != kStateVersion) throw std::runtime_error("version");
    for (const auto& [file, entry] : document.at("files").items())
      state[UnescapedPath(file)] = CursorFrom(entry);
  } catch (const std::exception&) {
    throw ToolError(ExitCode::kFailure,
                    AboutPath(path) + "not a state file of lgr ship (remove it to start over)");
  }
  return state;
}

void SaveShipState(const fs::path& path, const ShipState& state) {
  nlohmann::ordered_json files = nlohmann::ordered_json::object();
  for (const auto& [file, cursor] : state) {
    files[EscapedPath(file)] = {{"offset", cursor.offset},
                                {"prefixLength", cursor.prefixLength},
                                {"prefixHash", Hex(cursor.prefixHash)}};
  }
  const nlohmann::ordered_json document{{"version", kStateVersion}, {"files", files}};
  std::error_code error;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), error);
  ReplaceFileDurably(path, document.dump(1) + "\n");
}

}  // namespace lgr
