#include "tools/lgr/text/terminal_text.h"

#include "tools/lgr/text/utf8_text.h"

namespace lgr {
namespace {

void AppendHexEscape(unsigned char byte, std::string& out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

// C1 controls act like C0 ones on some terminals; the bidirectional
// formatting characters reorder what is shown around them.
bool IsControlCodePoint(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

enum class Layout { kLines, kOneLine };

bool PassesAsIs(unsigned char byte, Layout layout) {
  if (byte == '\t' || byte == '\n') return layout == Layout::kLines;
  return byte >= 0x20 && byte < 0x7F && byte != '\\';
}

// Escapes bytes up to the first incomplete sequence, when heldBack is given,
// and leaves that sequence in it; otherwise escapes every byte.
void EscapeInto(std::string_view bytes, Layout layout, std::string& out, std::string* heldBack) {
  while (!bytes.empty()) {
    const auto byte = static_cast<unsigned char>(bytes.front());
    if (byte < 0x80) {
      if (PassesAsIs(byte, layout)) {
        out += static_cast<char>(byte);
      } else if (byte == '\\') {
        out += "\\\\";
      } else {
        AppendHexEscape(byte, out);
      }
      bytes.remove_prefix(1);
      continue;
    }
    const Utf8Sequence sequence = ReadUtf8Sequence(bytes);
    if (sequence.kind == Utf8Sequence::Kind::kIncomplete && heldBack != nullptr) {
      heldBack->assign(bytes);
      return;
    }
    if (sequence.kind == Utf8Sequence::Kind::kValid && !IsControlCodePoint(sequence.codePoint)) {
      out.append(bytes.substr(0, sequence.length));
      bytes.remove_prefix(sequence.length);
      continue;
    }
    // Byte by byte, so that what follows a bad byte is read afresh.
    const std::size_t escaped = sequence.kind == Utf8Sequence::Kind::kValid ? sequence.length : 1;
    for (std::size_t i = 0; i < escaped; ++i) {
      AppendHexEscape(static_cast<unsigned char>(bytes[i]), out);
    }
    bytes.remove_prefix(escaped);
  }
}

}  // namespace

std::string TerminalEscaper::Escape(std::string_view bytes) {
  std::string pending = std::move(heldBack_);
  heldBack_.clear();
  pending.append(bytes);
  std::string out;
  EscapeInto(pending, Layout::kLines, out, &heldBack_);
  return out;
}

std::string TerminalEscaper::Finish() {
  std::string out;
  EscapeInto(heldBack_, Layout::kLines, out, nullptr);
  heldBack_.clear();
  return out;
}

std::string EscapedAsOneLine(std::string_view text) {
  std::string out;
  EscapeInto(text, Layout::kOneLine, out, nullptr);
  return out;
}

}  // namespace lgr
