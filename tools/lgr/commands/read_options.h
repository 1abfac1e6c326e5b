// The options that cat and follow share, and the help text about them.
#ifndef LOGGER_TOOLS_LGR_COMMANDS_READ_OPTIONS_H_
#define LOGGER_TOOLS_LGR_COMMANDS_READ_OPTIONS_H_

#include <cstdint>
#include <string>

#include "tools/lgr/read/read_inputs.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace lgr {

extern const char kReadForms[];

class ReadFlags {
 public:
  ReadFlags();
  // Adds the shared options to command; forms leads its help footer.
  void Add(CLI::App& command, const std::string& forms);
  // What the options say, with inputs still to be filled in.
  ReadOptions Given() const;

 private:
  ReadOptions read_;
  std::int32_t session_ = 0;
  std::uint64_t lastLines_ = 0;
  CLI::Option* sessionOption_ = nullptr;
  CLI::Option* lastLinesOption_ = nullptr;
};

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_COMMANDS_READ_OPTIONS_H_
