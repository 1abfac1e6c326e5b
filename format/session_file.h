// Session file naming and the rotation window.
#ifndef LOGGER_FORMAT_SESSION_FILE_H_
#define LOGGER_FORMAT_SESSION_FILE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace format {

inline constexpr char kLogDirectoryName[] = "Logger";
inline constexpr char kSessionFileExtension[] = ".lgr";

// Number of newest sessions kept besides number 0.
inline constexpr std::int32_t kRotationWindow = 10;

// "%s%d.lgr": the session name as given, the number in signed decimal.
std::string SessionFileName(std::string_view sessionName, std::int32_t number);

// The number whose file the opening of number opening deletes: opening - 10
// when opening is greater than 10 (not 10 or more), otherwise none.
std::optional<std::int32_t> NumberDeletedByOpening(std::int32_t opening);

// Splits a file name of the form <name><number>.lgr. The number is the
// longest signed decimal suffix that fits 32 bits ("Net-3.lgr" is name "Net",
// number -3). Answers nothing for other names.
struct ParsedSessionFileName {
  std::string sessionName;
  std::int32_t number;
};
std::optional<ParsedSessionFileName> ParseSessionFileName(std::string_view fileName);

// Every name and number that SessionFileName turns into fileName: "Full20.lgr"
// is "Full" 20 and "Full2" 0, since the format puts nothing between the two.
// Longest number first, so the first reading is ParseSessionFileName's.
std::vector<ParsedSessionFileName> SessionFileNameReadings(std::string_view fileName);

}  // namespace format

#endif  // LOGGER_FORMAT_SESSION_FILE_H_
