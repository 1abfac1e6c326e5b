// Text made safe for a terminal. Bytes that a terminal would act on (control
// characters, bytes that are not UTF-8) are shown as \xHH, two lower-case
// hex digits, and a backslash is shown as \\; printable UTF-8, tab and line
// feed pass. Since every backslash of the host's own text is doubled, a
// single backslash always begins an escape: "\x1b" on the screen is an ESC
// byte, and a host that logged the four characters \x1b shows as "\\x1b".
#ifndef LOGGER_TOOLS_LGR_TEXT_TERMINAL_TEXT_H_
#define LOGGER_TOOLS_LGR_TEXT_TERMINAL_TEXT_H_

#include <string>
#include <string_view>

namespace lgr {

// Escapes text that arrives in pieces cut anywhere, so that a character
// split between two pieces still passes whole.
class TerminalEscaper {
 public:
  // The escaped form of what can be decided now; the start of a UTF-8
  // sequence whose last bytes are still to come is held back.
  std::string Escape(std::string_view bytes);
  // What was held back, escaped as it stands: the text ended there.
  std::string Finish();

 private:
  std::string heldBack_;
};

// A whole text as one line of a table: tab and line feed are escaped too, so
// that the text cannot end its row or start another.
std::string EscapedAsOneLine(std::string_view text);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_TEXT_TERMINAL_TEXT_H_
