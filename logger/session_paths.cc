#include "logger/session_paths.h"

namespace logger {

void AppendPath(std::string& base, std::string_view piece, char separator) {
  const bool pieceBegins = !piece.empty() && piece.front() == separator;
  if (!base.empty() && base.back() != separator && !pieceBegins) base += separator;
  const bool baseEnds = base.empty() || base.back() == separator;
  if (baseEnds && pieceBegins) piece.remove_prefix(1);
  base += piece;
}

std::string SessionNameInFilePath(std::string_view sessionName, char separator) {
  std::string name(sessionName);
  for (char& c : name) {
    if (c == kKeySeparator) c = separator;
  }
  return name;
}

}  // namespace logger
