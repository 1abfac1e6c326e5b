/*
 * Decodes one UTF-8 sequence at a time and tells a broken sequence from one that is merely cut
 * short. DescribeLead gives the length and the allowed second byte, ReadUtf8Sequence checks the
 * remaining bytes against it, and IncompleteUtf8Tail uses that result to find a cut character at
 * the end of a text.
 */
#include "tools/lgr/text/utf8_text.h"

namespace lgr {
namespace {

struct LeadByte {
  std::size_t length;
  // The range of the second byte; it excludes overlong forms, surrogates
  // and code points above U+10FFFF.
  unsigned char secondLow;
  unsigned char secondHigh;
};

// A length of 0 for a byte that begins no sequence.
LeadByte DescribeLead(unsigned char lead) {
  if (lead < 0x80) return {1, 0, 0};
  if (lead < 0xC2) return {0, 0, 0};
  if (lead < 0xE0) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead < 0xF0) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead < 0xF4) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

char32_t LeadBits(unsigned char lead, std::size_t length) {
  static constexpr unsigned char kMasks[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  return lead & kMasks[length];
}

}  // namespace

Utf8Sequence ReadUtf8Sequence(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const LeadByte form = DescribeLead(lead);
  if (form.length == 0) return {Utf8Sequence::Kind::kInvalid, 1, 0};
  char32_t codePoint = LeadBits(lead, form.length);
  // E2 82 AC starts with the lead bits 2, becomes 0x82 after the second byte and 0x20AC after the
  // third.
  for (std::size_t i = 1; i < form.length; ++i) {
    if (i == bytes.size()) return {Utf8Sequence::Kind::kIncomplete, i, 0};
    const auto next = static_cast<unsigned char>(bytes[i]);
    const unsigned char low = i == 1 ? form.secondLow : 0x80;
    const unsigned char high = i == 1 ? form.secondHigh : 0xBF;
    // A length of 1 lets the caller resume at the very next byte, which may itself begin a valid
    // sequence.
    if (next < low || next > high) return {Utf8Sequence::Kind::kInvalid, 1, 0};
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  return {Utf8Sequence::Kind::kValid, form.length, codePoint};
}

std::size_t IncompleteUtf8Tail(std::string_view text) {
  // Three is enough, since a cut four-byte sequence has at most three bytes. For a text ending in
  // E2 82, tail 1 is invalid and tail 2 is incomplete, so the result is 2.
  for (std::size_t tail = 1; tail <= 3 && tail <= text.size(); ++tail) {
    const Utf8Sequence sequence = ReadUtf8Sequence(text.substr(text.size() - tail));
    if (sequence.kind == Utf8Sequence::Kind::kIncomplete) return tail;
  }
  return 0;
}

}  // namespace lgr
