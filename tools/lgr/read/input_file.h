// Opening what lgr reads, with the reasons for failure told apart.
#ifndef LOGGER_TOOLS_LGR_READ_INPUT_FILE_H_
#define LOGGER_TOOLS_LGR_READ_INPUT_FILE_H_

#include <cstdio>
#include <filesystem>
#include <string>

namespace lgr {

// The name that stands for standard input.
inline constexpr char kStandardInputName[] = "-";

// An open input: a file in binary mode, or standard input for "-". Closes
// what it opened.
class InputFile {
 public:
  // Throws ToolError: kNotFound, kIsDirectory, kNoPermission or kFailure.
  // inLogDirectory: a file that lgr found in a log directory rather than one
  // the user named, opened only as a regular file reached without a link
  // (no_follow_file.h).
  explicit InputFile(const std::string& path, bool inLogDirectory = false);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::FILE* stream() const { return stream_; }
  // Reads up to capacity bytes; 0 at the end. Throws ToolError on a read error.
  std::size_t Read(char* buffer, std::size_t capacity);

 private:
  std::string path_;
  std::FILE* stream_ = nullptr;
  bool owned_ = false;
};

// Throws ToolError unless path names an existing directory: kNotFound,
// kNotDirectory or kNoPermission.
void RequireDirectory(const std::filesystem::path& path);

// "PATH: ", the start of a message about one file.
std::string AboutPath(const std::filesystem::path& path);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_READ_INPUT_FILE_H_
