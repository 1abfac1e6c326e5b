// Where UTF-8 sequences begin and end in bytes that may be cut anywhere: a
// host writes its 8-bit code page, and lgr reads files in chunks.
#ifndef LOGGER_TOOLS_LGR_TEXT_UTF8_TEXT_H_
#define LOGGER_TOOLS_LGR_TEXT_UTF8_TEXT_H_

#include <cstddef>
#include <string_view>

namespace lgr {

struct Utf8Sequence {
  enum class Kind {
    kValid,       // length bytes that encode codePoint in the shortest form
    kInvalid,     // the first byte begins no valid sequence
    kIncomplete,  // valid so far, but the bytes end before the sequence does
  };
  Kind kind;
  std::size_t length;
  char32_t codePoint;
};

// The sequence that begins at the first byte of bytes (which is not empty).
Utf8Sequence ReadUtf8Sequence(std::string_view bytes);

// How many bytes at the end of text begin a sequence that the bytes after
// them may complete (0 to 3): a cut before them keeps that character whole.
std::size_t IncompleteUtf8Tail(std::string_view text);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_TEXT_UTF8_TEXT_H_
