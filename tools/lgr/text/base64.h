// Base64 (RFC 4648, with padding), for the bytes of a record in JSON.
#ifndef LOGGER_TOOLS_LGR_TEXT_BASE64_H_
#define LOGGER_TOOLS_LGR_TEXT_BASE64_H_

#include <string>
#include <string_view>

namespace lgr {

std::string Base64(std::string_view bytes);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_TEXT_BASE64_H_
