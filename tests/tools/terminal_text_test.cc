// What lgr shows on a terminal for the bytes a host logged.
#include "tools/lgr/text/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The input is a std::string because one row holds a zero byte, which would end a C string early.
const struct {
  const char* what;
  std::string text;
  std::string shown;
} kCases[] = {
    {"printable text, tab and line feed", "Retries : 3\tok\n", "Retries : 3\tok\n"},
    {"a colour sequence", "\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
    {"a title sequence", "\x1b]0;title\x07", "\\x1b]0;title\\x07"},
    {"a bare carriage return and DEL", "a\rb\x7f", "a\\x0db\\x7f"},
    {"a zero byte", std::string("a\0b", 3), "a\\x00b"},
    // The host's own backslashes are doubled, so its text cannot pose as an escape.
    {"a backslash and a forged escape", "C:\\Host \\x1b", "C:\\\\Host \\\\x1b"},
    {"UTF-8 text", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
     "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
    {"a byte of an 8-bit code page", "caf\xe9!", "caf\\xe9!"},
    {"an overlong form", "\xc0\xaf", "\\xc0\\xaf"},
    {"an encoded surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
    {"above U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
    {"a C1 control (CSI)",
     "\xc2\x9b"
     "2J",
     "\\xc2\\x9b"
     "2J"},
    {"a right-to-left override",
     "a\xe2\x80\xae"
     "b",
     "a\\xe2\\x80\\xae"
     "b"},
    {"a lead byte before ASCII", "\xe2z", "\\xe2z"},
    {"a sequence that the text cuts short", "ok\xe2\x82", "ok\\xe2\\x82"},
};

// Feeds the text to one escaper in two pieces, so that a character split by the cut has to be
// carried from the first call to the second.
std::string ShownWhenCutAt(const std::string& text, std::size_t cut) {
  lgr::TerminalEscaper escaper;
  std::string shown = escaper.Escape(std::string_view(text).substr(0, cut));
  shown += escaper.Escape(std::string_view(text).substr(cut));
  // Finish gives out bytes still held back at the end. For "ok\xe2\x82" the last two can only be
  // judged incomplete here, and they come out escaped.
  return shown + escaper.Finish();
}

TEST(TerminalTextTest, ControlBytesAndBadUtf8ShowEscapedWhereverTheTextIsCut) {
  for (const auto& c : kCases) {
    // The bound includes the size itself, so the whole text in one piece is tried too, with an
    // empty piece before or after it.
    for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
      EXPECT_EQ(ShownWhenCutAt(c.text, cut), c.shown) << c.what << ", cut at " << cut;
    }
  }
}

TEST(TerminalTextTest, AnIncompleteCharacterWaitsForItsLastBytes) {
  lgr::TerminalEscaper escaper;
  // The first two bytes of the euro sign are held, neither shown nor escaped, because the third
  // may still arrive.
  EXPECT_EQ(escaper.Escape("a\xe2\x82"), "a");
  EXPECT_EQ(escaper.Escape("\xac"), "\xe2\x82\xac");
}

TEST(TerminalTextTest, ATableCellShowsTabAndLineFeedEscapedToo) {
  // Here tab and line feed are escaped, unlike in the table above: a line feed left in a cell
  // would let the rest of the value pass for a row of its own.
  EXPECT_EQ(lgr::EscapedAsOneLine("Net\nforged\trow \x1b[2J\\"),
            "Net\\x0aforged\\x09row \\x1b[2J\\\\");
}

}  // namespace
