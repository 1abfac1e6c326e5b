/*
 * Decoded bytes reach standard output either unchanged or cut at newlines into JSON objects that
 * carry the file's label. The JSON form keeps an unfinished line between writes, so EndOfInput
 * must follow the last Write or that line is lost. Both forms end in WriteStandardOutput, which
 * flushes at each call.
 */
#include "tools/lgr/record_output.h"

#include <cstdio>
#include <filesystem>

#include "format/session_file.h"
#include "tools/lgr/input_file.h"
#include "tools/lgr/tool_error.h"

namespace lgr {
namespace {

class RawOutput final : public RecordOutput {
 public:
  void Write(std::string_view plain) override {
    if (!plain.empty()) WriteStandardOutput(plain);
  }
  void EndOfInput() override {}
};

class JsonLinesOutput final : public RecordOutput {
 public:
  explicit JsonLinesOutput(SessionLabel label) : label_(std::move(label)) {}

  void Write(std::string_view plain) override {
    // With "x" held from an earlier write, "a\nb" emits "xa" and leaves "b" open. An empty line
    // still gives an object.
    for (std::size_t end; (end = plain.find('\n')) != std::string_view::npos;) {
      openLine_.append(plain.substr(0, end));
      WriteLine();
      plain.remove_prefix(end + 1);
    }
    openLine_.append(plain);
  }

  void EndOfInput() override {
    // Input that ended with a newline leaves nothing open, so no extra empty object follows.
    if (!openLine_.empty()) WriteLine();
  }

 private:
  void WriteLine() {
    nlohmann::ordered_json object = JsonFor(label_);
    object["line"] = openLine_;
    WriteJsonLine(object);
    openLine_.clear();
  }

  SessionLabel label_;
  std::string openLine_;
};

}  // namespace

void WriteStandardOutput(std::string_view bytes) {
  // Flushing here makes a write error surface now, not at some later call.
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
      std::fflush(stdout) != 0) {
    throw ToolError(ExitCode::kFailure, "cannot write to standard output");
  }
}

SessionLabel LabelFor(const std::string& path) {
  SessionLabel label{path, std::nullopt, std::nullopt};
  if (path == kStandardInputName) return label;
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

void WriteJsonLine(const nlohmann::ordered_json& object) {
  // Indent -1 keeps the object on one line; without the replace handler, dump throws on invalid
  // UTF-8.
  WriteStandardOutput(
      object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
}

std::unique_ptr<RecordOutput> MakeRawOutput() { return std::make_unique<RawOutput>(); }

std::unique_ptr<RecordOutput> MakeJsonLinesOutput(SessionLabel label) {
  return std::make_unique<JsonLinesOutput>(std::move(label));
}

}  // namespace lgr
