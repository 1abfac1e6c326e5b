/*
 * Builds session file names, takes them apart again, and works out which older number a new one
 * displaces. Nothing separates name from number, so a file name can be read in several ways. One
 * parser settles on the longest number that could have been written; the other tries each split
 * and proves it by formatting it back through SessionFileName.
 */
#include "format/session_file.h"

#include <charconv>

namespace format {

std::string SessionFileName(std::string_view sessionName, std::int32_t number) {
  std::string name(sessionName);
  name += std::to_string(number);
  name += kSessionFileExtension;
  return name;
}

std::optional<std::int32_t> NumberDeletedByOpening(std::int32_t opening) {
  // Opening 11 gives 1, while 10 and below, negatives included, give nothing, so the result is
  // never 0.
  if (opening > kRotationWindow) return opening - kRotationWindow;
  return std::nullopt;
}

std::optional<ParsedSessionFileName> ParseSessionFileName(std::string_view fileName) {
  const std::string_view extension = kSessionFileExtension;
  if (fileName.size() <= extension.size() ||
      fileName.substr(fileName.size() - extension.size()) != extension) {
    return std::nullopt;
  }
  const std::string_view stem = fileName.substr(0, fileName.size() - extension.size());
  std::size_t digits = 0;
  while (digits < stem.size() && stem[stem.size() - 1 - digits] >= '0' &&
         stem[stem.size() - 1 - digits] <= '9') {
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  // Take the longest digit run that could have been written: no leading
  // zero, no "-0", within 32 bits. So "Net07" is name "Net0", number 7, and
  // "Net-0" is name "Net-", number 0.
  for (std::size_t take = digits; take >= 1; --take) {
    std::size_t numberStart = stem.size() - take;
    if (take > 1 && stem[numberStart] == '0') continue;
    const bool negativeZero = take == 1 && stem[numberStart] == '0';
    if (numberStart > 0 && stem[numberStart - 1] == '-' && !negativeZero) --numberStart;
    std::int32_t number = 0;
    const char* last = stem.data() + stem.size();
    // A number beyond 32 bits is an error here, and the loop retries with one digit fewer:
    // "A2147483648.lgr" ends as name "A2", number 147483648.
    const auto [end, error] = std::from_chars(stem.data() + numberStart, last, number);
    if (error == std::errc() && end == last) {
      return ParsedSessionFileName{std::string(stem.substr(0, numberStart)), number};
    }
  }
  return std::nullopt;
}

std::vector<ParsedSessionFileName> SessionFileNameReadings(std::string_view fileName) {
  std::vector<ParsedSessionFileName> readings;
  const std::string_view extension = kSessionFileExtension;
  if (fileName.size() <= extension.size()) return readings;
  const std::string_view stem = fileName.substr(0, fileName.size() - extension.size());
  std::size_t numberStart = stem.size();
  // Minus signs are gathered anywhere in the run, so for "a-1-2.lgr" the scan goes back to the
  // first one. The two splits there fail because from_chars stops at the second minus; "a-1" with
  // -2 and "a-1-" with 2 remain.
  while (numberStart > 0 && (stem[numberStart - 1] == '-' ||
                             (stem[numberStart - 1] >= '0' && stem[numberStart - 1] <= '9'))) {
    --numberStart;
  }
  // Each split is kept only when formatting it back gives the same name, which
  // rules out leading zeros, "-0" and numbers beyond 32 bits.
  for (std::size_t start = numberStart; start < stem.size(); ++start) {
    std::int32_t number = 0;
    const char* last = stem.data() + stem.size();
    const auto [end, error] = std::from_chars(stem.data() + start, last, number);
    if (error != std::errc() || end != last) continue;
    const std::string_view name = stem.substr(0, start);
    if (SessionFileName(name, number) == fileName) {
      readings.push_back(ParsedSessionFileName{std::string(name), number});
    }
  }
  return readings;
}

}  // namespace format
