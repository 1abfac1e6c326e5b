// Where decoded records go: standard output byte for byte, or one JSON object
// per line for log shippers.
#ifndef LOGGER_TOOLS_LGR_RECORD_OUTPUT_H_
#define LOGGER_TOOLS_LGR_RECORD_OUTPUT_H_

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

// Writes and flushes bytes; throws ToolError when standard output is gone.
void WriteStandardOutput(std::string_view bytes);

// One JSON object on one line. Texts that are not UTF-8 (the component writes
// the host's 8-bit code page) get U+FFFD for each bad byte, so that every line
// parses.
void WriteJsonLine(const nlohmann::ordered_json& object);

class RecordOutput {
 public:
  virtual ~RecordOutput() = default;
  // Decoded bytes, in the order they were read.
  virtual void Write(std::string_view plain) = 0;
  // The input ended, or starts again from its beginning: a line left open is
  // complete as it stands.
  virtual void EndOfInput() = 0;
};

std::unique_ptr<RecordOutput> MakeRawOutput();
std::unique_ptr<RecordOutput> MakeJsonLinesOutput(SessionLabel label);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_RECORD_OUTPUT_H_
