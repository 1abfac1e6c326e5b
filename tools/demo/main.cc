// logger_demo: a host of the Logger component. It loads the library by path,
// makes a Logger, opens a session and logs its standard input line by line,
// then integers, named integers and XML documents given on the command line.
#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "logger_version.h"
#include "loader/dynamic_library.h"
#include "tools/demo/loaded_logger.h"
#include "tools/demo/xml_host.h"

namespace {

struct NamedValue {
  std::string name;
  std::int32_t value;
};

// The initial values double as the defaults in the help text where AddOptions calls
// capture_default_str. An empty registryRoot means that no root is set on the Logger.
struct DemoOptions {
  std::string library;
  std::string directory;
  std::string sessionName;
  std::int32_t sessionLevel = 1;
  std::int32_t recordLevel = 1;
  std::string registryRoot;
  bool readInput = true;
  std::vector<std::int32_t> integers;
  std::vector<std::string> namedIntegers;
  std::vector<std::string> xmlFiles;
  std::vector<std::string> xmlNodeQueries;
};

// Writes to standard error, and serves both as the callback LoadedLogger reports its steps through
// and for the final failure message in main.
void Report(const std::string& step) { std::fprintf(stderr, "logger_demo: %s\n", step.c_str()); }

// NAME=VALUE; the name may hold '=' itself, the value is after the last one.
NamedValue ParseNamed(const std::string& text) {
  // Splitting at the last '=' lets a name contain the sign: "a=b=5" gives the name "a=b" and the
  // value 5. Without any '=' the name stays empty and the check below throws.
  const std::size_t split = text.rfind('=');
  NamedValue named{text.substr(0, split == std::string::npos ? 0 : split), 0};
  const char* first = text.c_str() + (split == std::string::npos ? 0 : split + 1);
  const char* last = text.c_str() + text.size();
  // from_chars stops at the first character that is no digit and does not throw, so both results
  // are checked: "n=5x" leaves end before last, "n=" reports an invalid argument and
  // "n=2147483648" is out of range. A leading plus sign or space is refused too.
  const auto [end, error] = std::from_chars(first, last, named.value);
  if (split == std::string::npos || error != std::errc() || end != last) {
    throw CLI::ValidationError("--named", "expected NAME=VALUE with a 32-bit integer: " + text);
  }
  return named;
}

// Next to this program, where the build puts the library.
std::string DefaultLibraryPath(const char* programPath) {
  // A program path without a directory has an empty parent path, and the result is then the bare
  // file name.
  const std::filesystem::path directory = std::filesystem::path(programPath).parent_path();
  return (directory / loader::DynamicLibrary::ComponentFileName()).string();
}

// getline drops the line feed, so it is put back before logging; a last line that had none gets
// one as well. Runs until standard input ends and answers 0 for empty input.
int LogInput(Logger& logger, std::int32_t level) {
  int lines = 0;
  for (std::string line; std::getline(std::cin, line); ++lines) {
    line += '\n';
    logger.LogText(level, line.c_str());
  }
  return lines;
}

void RunSession(const DemoOptions& options) {
  // The Logger belongs to loaded, whose destructor gives it back and unloads the library, also
  // when an exception leaves this function. The reference below must not be used after that.
  demo::LoadedLogger loaded(options.library, Report);
  Logger& logger = loaded.logger();
  if (!options.registryRoot.empty()) {
    logger.SetRegistryRoot(options.registryRoot.c_str());
    Report("registry root set to " + options.registryRoot);
  }
  // The root has to be set before this call, as the help for --root promises.
  logger.OpenSession(options.directory.c_str(), options.sessionName.c_str(), options.sessionLevel);
  Report("opened session '" + options.sessionName + "' in " + options.directory + " at level " +
         std::to_string(options.sessionLevel));

  const std::int32_t level = options.recordLevel;
  const int lines = options.readInput ? LogInput(logger, level) : 0;
  for (std::int32_t value : options.integers) logger.LogInteger(level, value);
  for (const std::string& text : options.namedIntegers) {
    // Cannot throw here when called from main, which has already parsed each of these texts once
    // before the session was opened.
    const NamedValue named = ParseNamed(text);
    logger.LogNamedInteger(level, named.name.c_str(), named.value);
  }
  int nodes = 0;
  for (const std::string& file : options.xmlFiles) {
    // An unreadable document or malformed query throws out of the loop: records logged so far have
    // been handed over, later files are skipped and the summary below is not reported.
    nodes += demo::LogXmlFile(logger, level, file, options.xmlNodeQueries);
  }
  Report("logged at level " + std::to_string(level) + ": " + std::to_string(lines) +
         " text line(s), " + std::to_string(options.integers.size()) + " integer(s), " +
         std::to_string(options.namedIntegers.size()) + " named integer(s), " +
         std::to_string(options.xmlFiles.size()) + " XML document(s), " + std::to_string(nodes) +
         " XML node(s)");
}

// The parser keeps references to the fields of options, so that object must outlive app.parse.
void AddOptions(CLI::App& app, DemoOptions& options) {
  app.add_option("--dir", options.directory,
                 "the host's directory; sessions go to its Logger folder")
      ->required();
  app.add_option("--name", options.sessionName, "the session name")->required();
  app.add_option("--level", options.sessionLevel, "the session level (-1: LogLevel's)")
      ->capture_default_str();
  app.add_option("--record-level", options.recordLevel, "the level of every record")
      ->capture_default_str();
  app.add_option("--root", options.registryRoot, "registry root to set before opening");
  app.add_option("--library", options.library, "the component to load")->capture_default_str();
  // The leading '!' makes the flag store false, so giving --no-input clears readInput.
  app.add_flag("!--no-input", options.readInput, "log no lines of standard input");
  app.add_option("--int", options.integers, "an integer record (repeatable)");
  app.add_option("--named", options.namedIntegers,
                 "a named integer record NAME=VALUE (repeatable)");
  // Without an XML library the two options do not exist, so --xml is a usage error and LogXmlFile
  // is not reached.
  if (demo::XmlRecordsAvailable()) {
    auto* xml = app.add_option("--xml", options.xmlFiles, "an XML document to log (repeatable)");
    app.add_option("--xml-node", options.xmlNodeQueries,
                   "an XPath query: log each node it selects in every --xml document")
        ->needs(xml);
  }
  // This text repeats the order of the loops in RunSession; change both together.
  std::string order =
      "Records are logged in this order: the lines of standard input, each with its line feed;\n"
      "the --int values; the --named values";
  if (demo::XmlRecordsAvailable()) {
    order += ";\neach --xml document, followed by the nodes its --xml-node queries select";
  }
  app.footer(order + ".");
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("A host of the Logger component: writes one session of sample records.",
               "logger_demo");
  app.set_version_flag("--version", "logger_demo " LOGGER_VERSION_STRING);
  // A value such as /tmp/host is a path on Windows too, as lgr takes it.
  app.allow_windows_style_options(false);
  DemoOptions options;
  // Must come before AddOptions, which captures the current value as the default shown for
  // --library.
  options.library = DefaultLibraryPath(argv[0]);
  AddOptions(app, options);
  try {
    app.parse(argc, argv);
    // CLI::ValidationError is a ParseError, so a bad --named value ends like other usage errors,
    // before the library is loaded or a session opened.
    for (const std::string& text : options.namedIntegers) ParseNamed(text);
  } catch (const CLI::ParseError& error) {
    // exit prints the help, version or error text. It answers 0 for --help and --version; the
    // various other codes are folded into 2, which keeps 1 for failures while running.
    return app.exit(error) == 0 ? 0 : 2;
  }
  try {
    RunSession(options);
  } catch (const std::exception& error) {
    Report(std::string("failed: ") + error.what());
    return 1;
  }
  return 0;
}
