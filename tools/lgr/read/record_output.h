// Where decoded records go: standard output byte for byte (escaped when it is
// a terminal), or one JSON object per line for log shippers.
#ifndef LOGGER_TOOLS_LGR_READ_RECORD_OUTPUT_H_
#define LOGGER_TOOLS_LGR_READ_RECORD_OUTPUT_H_

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace lgr {

// Which session a file holds, as far as its name tells.
struct SessionLabel {
  std::string file;
  std::optional<std::string> sessionName;
  std::optional<std::int32_t> number;
};
SessionLabel LabelFor(const std::string& path);

// file, session and number of a label; session and number are null when the
// file name is not that of a session file.
nlohmann::ordered_json JsonFor(const SessionLabel& label);

// Decides once for the run how records reach standard output: escaped
// (terminal_text.h) when it is a terminal, unless raw asks for the bytes as
// they are. Until it is called, records pass as they are.
void ConfigureStandardOutput(bool raw);

// Writes and flushes bytes. A reader that has gone (a closed pipe) ends lgr
// quietly, as it ends other programs; any other failure throws ToolError.
void WriteStandardOutput(std::string_view bytes);

// Sets "line" to a record's text; when the text is not valid UTF-8 (so that
// "line" has U+FFFD in place of the bad bytes), also "bytes", the exact bytes
// in base64, so that a reader of the JSON can recover every record.
void SetLine(nlohmann::ordered_json& object, std::string_view line);

// One JSON object on one line. Texts that are not UTF-8 (the component writes
// the host's 8-bit code page) get U+FFFD for each bad byte, so that every line
// parses. On a terminal every character past ASCII is written as a JSON \u
// escape, so that no control character reaches it.
void WriteJsonLine(const nlohmann::ordered_json& object);

// A line longer than this many decoded bytes comes as several JSON objects,
// each with a part of it; all but the last carry "continued": true. Joined in
// order, their lines are the line. So memory stays bounded however long a
// line without a line feed grows. A part never ends inside a UTF-8 character.
inline constexpr std::size_t kJsonLinePartLimit = 64 * 1024;

class RecordOutput {
 public:
  virtual ~RecordOutput() = default;
  // Decoded bytes, in the order they were read.
  virtual void Write(std::string_view plain) = 0;
  // The input ended, or starts again from its beginning: a line left open is
  // complete as it stands.
  virtual void EndOfInput() = 0;
};

// The decoded bytes, escaped as ConfigureStandardOutput decided.
std::unique_ptr<RecordOutput> MakeRawOutput();
std::unique_ptr<RecordOutput> MakeJsonLinesOutput(SessionLabel label);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_READ_RECORD_OUTPUT_H_
