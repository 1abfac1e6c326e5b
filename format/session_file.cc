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
  std::size_t numberStart = stem.size() - digits;
  // A minus sign belongs to the number ("Net-3"); the name keeps the rest.
  if (numberStart > 0 && stem[numberStart - 1] == '-') --numberStart;
  // Leading zeros are never written, so "Net07" is name "Net0", number 7.
  while (stem.size() - numberStart > 1 && stem[numberStart] == '0' &&
         numberStart + 1 < stem.size()) {
    ++numberStart;
  }
  std::int32_t number = 0;
  const char* first = stem.data() + numberStart;
  const char* last = stem.data() + stem.size();
  const auto [end, error] = std::from_chars(first, last, number);
  if (error != std::errc() || end != last) return std::nullopt;
  return ParsedSessionFileName{std::string(stem.substr(0, numberStart)), number};
}

}  // namespace format
