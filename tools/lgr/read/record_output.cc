/*
 * Sends decoded records to standard output, as bytes or as JSON lines, with WriteStandardOutput as
 * the common last step. Chunks passed to Write need not end where lines do, so the JSON form keeps
 * the unfinished line between calls and EndOfInput must follow the last chunk to release it. Both
 * forms consult the one flag that ConfigureStandardOutput sets, so it has to run before the first
 * output.
 */
#include "tools/lgr/read/record_output.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "format/session_file.h"
#include "tools/lgr/text/console.h"
#include "tools/lgr/read/input_file.h"
#include "tools/lgr/text/terminal_text.h"
#include "tools/lgr/tool_error.h"
#include "tools/lgr/text/base64.h"
#include "tools/lgr/text/utf8_text.h"

namespace lgr {
namespace {

bool escapeForTerminal = false;

class RawOutput final : public RecordOutput {
 public:
  void Write(std::string_view plain) override {
    if (escapeForTerminal) {
      WriteNonEmpty(escaper_.Escape(plain));
    } else {
      WriteNonEmpty(plain);
    }
  }
  void EndOfInput() override {
    if (escapeForTerminal) WriteNonEmpty(escaper_.Finish());
  }

 private:
  static void WriteNonEmpty(std::string_view bytes) {
    // An empty write would still flush standard output, so it is left out.
    if (!bytes.empty()) WriteStandardOutput(bytes);
  }

  TerminalEscaper escaper_;
};

class JsonLinesOutput final : public RecordOutput {
 public:
  explicit JsonLinesOutput(SessionLabel label) : label_(std::move(label)) {}

  void Write(std::string_view plain) override {
    // For "ab\ncd" the object for "ab" is written now, and "cd" waits in openLine_ for a later
    // line feed or EndOfInput. Two line feeds in a row give an object with an empty line.
    for (std::size_t end; (end = plain.find('\n')) != std::string_view::npos;) {
      AppendToLine(plain.substr(0, end));
      WriteLine(openLine_.size());
      plain.remove_prefix(end + 1);
    }
    AppendToLine(plain);
  }

  void EndOfInput() override {
    // Input that ended with a line feed leaves nothing open, so no extra empty record is written.
    if (!openLine_.empty()) WriteLine(openLine_.size());
  }

 private:
  // Writes each part as it fills, so openLine_ never holds more than one.
  void AppendToLine(std::string_view bytes) {
    // The test is "greater than", so a line of exactly 65536 bytes stays one object. It also means
    // that at least one byte is left after each part is cut, so a part marked continued is
    // followed by another.
    while (openLine_.size() + bytes.size() > kJsonLinePartLimit) {
      const std::size_t room = kJsonLinePartLimit - openLine_.size();
      openLine_.append(bytes.substr(0, room));
      bytes.remove_prefix(room);
      // The bytes of a character cut by the limit stay in openLine_ and begin the next part. If 2
      // bytes of a 3-byte character fit, 65534 bytes are written and those 2 are kept.
      WriteLine(openLine_.size() - IncompleteUtf8Tail(openLine_), /*continued=*/true);
    }
    openLine_.append(bytes);
  }

  // The first length bytes of the open line as one object; the rest stays
  // open.
  void WriteLine(std::size_t length, bool continued = false) {
    nlohmann::ordered_json object = JsonFor(label_);
    SetLine(object, std::string_view(openLine_).substr(0, length));
    if (continued) object["continued"] = true;
    WriteJsonLine(object);
    openLine_.erase(0, length);
  }

  SessionLabel label_;
  std::string openLine_;
};

}  // namespace

void ConfigureStandardOutput(bool raw) { escapeForTerminal = !raw && StandardOutputIsTerminal(); }

void WriteStandardOutput(std::string_view bytes) {
  // A failed fwrite skips the flush, so errno below is that of the call that failed. Flushing each
  // time makes a closed pipe show here and not at exit.
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
      std::fflush(stdout) != 0) {
    if (StandardOutputReaderGone(errno)) EndForClosedOutput();
    throw ToolError(ExitCode::kFailure, "cannot write to standard output");
  }
}

SessionLabel LabelFor(const std::string& path) {
  SessionLabel label{path, std::nullopt, std::nullopt};
  if (path == kStandardInputName) return label;
  // Only the last path component is parsed, so a sub-directory part of the session name is not in
  // this label.
  const auto parsed = format::ParseSessionFileName(std::filesystem::path(path).filename().string());
  if (parsed) {
    label.sessionName = parsed->sessionName;
    label.number = parsed->number;
  }
  return label;
}

nlohmann::ordered_json JsonFor(const SessionLabel& label) {
  nlohmann::ordered_json object;
  object["file"] = label.file;
  object["session"] = label.sessionName ? nlohmann::ordered_json(*label.sessionName) : nullptr;
  object["number"] = label.number ? nlohmann::ordered_json(*label.number) : nullptr;
  return object;
}

void SetLine(nlohmann::ordered_json& object, std::string_view line) {
  object["line"] = std::string(line);
  for (std::string_view rest = line; !rest.empty();) {
    const Utf8Sequence sequence = ReadUtf8Sequence(rest);
    if (sequence.kind != Utf8Sequence::Kind::kValid) {
      // One bad sequence is enough: the whole line is encoded, not just the part from there on,
      // and the check stops.
      object["bytes"] = Base64(line);
      return;
    }
    rest.remove_prefix(sequence.length);
  }
}

void WriteJsonLine(const nlohmann::ordered_json& object) {
  // An indent of -1 keeps the object on one line. Without the replace handler, dump throws on text
  // that is not valid UTF-8.
  WriteStandardOutput(object.dump(-1, ' ', /*ensure_ascii=*/escapeForTerminal,
                                  nlohmann::ordered_json::error_handler_t::replace) +
                      "\n");
}

std::unique_ptr<RecordOutput> MakeRawOutput() { return std::make_unique<RawOutput>(); }

std::unique_ptr<RecordOutput> MakeJsonLinesOutput(SessionLabel label) {
  return std::make_unique<JsonLinesOutput>(std::move(label));
}

}  // namespace lgr
