// Path and key building under arbitrary texts of any length:
//   - AppendPath joins with exactly one separator where base and piece meet,
//     dropping at most one leading separator of the piece;
//   - session file names are the name, the number in decimal and ".lgr", and
//     a file name that parses names the session and number that make it;
//   - the Linux store maps every key path to a directory inside the store,
//     name by name, never to ".", ".." or an entry of the store's own, and
//     back again; value names map to files of their own the same way.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "format/path_join.h"
#include "format/session_file.h"
#include "format/session_paths.h"
#include "platform/posix/registry_store_layout.h"
#include "tests/fuzz/require.h"

namespace {

namespace layout = platform::store_layout;

// Texts from a host end at their first zero byte.
std::string HostText(FuzzedDataProvider& provider, std::size_t most) {
  std::string text = provider.ConsumeRandomLengthString(most);
  return text.substr(0, text.find('\0'));
}

void CheckAppendPath(const std::string& base, const std::string& piece, char separator) {
  std::string joined = base;
  format::AppendPath(joined, piece, separator);
  const bool baseEnds = base.empty() || base.back() == separator;
  const bool pieceBegins = !piece.empty() && piece.front() == separator;
  std::string expected = base;
  if (!baseEnds && !pieceBegins) expected += separator;
  expected += (baseEnds && pieceBegins) ? piece.substr(1) : piece;
  REQUIRE(joined == expected);
}

void CheckSessionFileName(const std::string& name, std::int32_t number, const std::string& other) {
  const std::string fileName = format::SessionFileName(name, number);
  REQUIRE(fileName == name + std::to_string(number) + ".lgr");
  for (const std::string& candidate : {fileName, other}) {
    const auto parsed = format::ParseSessionFileName(candidate);
    if (parsed) {
      REQUIRE(format::SessionFileName(parsed->sessionName, parsed->number) == candidate);
    }
    // Every reading makes the name again, the longest number comes first.
    const auto readings = format::SessionFileNameReadings(candidate);
    REQUIRE(readings.empty() == !parsed);
    for (const auto& reading : readings) {
      REQUIRE(format::SessionFileName(reading.sessionName, reading.number) == candidate);
    }
    if (parsed) REQUIRE(readings.front().sessionName == parsed->sessionName);
  }
  bool found = false;
  for (const auto& reading : format::SessionFileNameReadings(fileName)) {
    found = found || (reading.sessionName == name && reading.number == number);
  }
  REQUIRE(found);
  const std::string inPath = format::SessionNameInFilePath(name, '/');
  REQUIRE(inPath.size() == name.size() && inPath.find('\\') == std::string::npos);
}

// A directory name the mapping made: a key of its own, and nothing else.
void CheckKeyDirectoryName(const std::string& directoryName, const std::string& keyName) {
  REQUIRE(!directoryName.empty() && directoryName != "." && directoryName != "..");
  REQUIRE(directoryName.find('/') == std::string::npos && directoryName.front() != '@');
  REQUIRE(directoryName != layout::kLockFileName && directoryName.rfind("%tmp-", 0) != 0);
  REQUIRE(layout::KeyNameOfDirectory(directoryName) == keyName);
}

void CheckKeyPath(const std::string& subKey) {
  const std::string store = "/store";
  const auto directory = layout::KeyDirectoryPath(store, subKey);
  const auto names = layout::SplitKeyPath(subKey);
  REQUIRE(directory.has_value() == names.has_value());
  if (!directory) {
    REQUIRE(subKey.front() == '\\');
    return;
  }
  if (!subKey.empty()) REQUIRE(directory == layout::KeyDirectoryPath(store, subKey + "\\"));
  REQUIRE(directory->rfind(store, 0) == 0);
  std::size_t position = store.size();
  for (const std::string& name : *names) {
    REQUIRE(!name.empty() && (*directory)[position] == '/');
    const std::size_t end = directory->find('/', position + 1);
    const std::string component = directory->substr(position + 1, end - position - 1);
    CheckKeyDirectoryName(component, name);
    position = end == std::string::npos ? directory->size() : end;
  }
  REQUIRE(position == directory->size());
}

void CheckValueName(const std::string& valueName) {
  const std::string file = layout::ValueFileName(valueName);
  REQUIRE(file.front() == '@' && file.find('/') == std::string::npos);
  REQUIRE(layout::ValueNameOfFile(file) == valueName);
  REQUIRE(!layout::KeyNameOfDirectory(file));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const std::int32_t number = provider.ConsumeIntegral<std::int32_t>();
  const std::string first = HostText(provider, 6000);
  const std::string second = HostText(provider, 6000);

  for (char separator : {'\\', '/'}) CheckAppendPath(first, second, separator);
  CheckSessionFileName(first, number, second);
  CheckKeyPath(first);
  CheckValueName(second);
  return 0;
}
