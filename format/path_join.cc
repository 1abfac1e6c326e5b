/*
 * Joins path pieces in place by adding or dropping a separator at the seam.
 */
#include "format/path_join.h"

namespace format {

void AppendPath(std::string& base, std::string_view piece, char separator) {
  const bool pieceBegins = !piece.empty() && piece.front() == separator;
  if (!base.empty() && base.back() != separator && !pieceBegins) base += separator;
  const bool baseEnds = base.empty() || base.back() == separator;
  // With an empty base, "/a" joined by '/' becomes "a".
  if (baseEnds && pieceBegins) piece.remove_prefix(1);
  base += piece;
}

}  // namespace format
