// OpenSession and the record operations driven by arbitrary texts, levels and
// counters, against a scratch directory and a scratch store
// (XDG_CONFIG_HOME): nothing may fault, overflow or leak, and whenever the
// session has a stream, its file is the one at the whole path the inputs
// name and it holds exactly the records whose level passed, in order.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "format/encoding.h"
#include "format/path_join.h"
#include "format/session_file.h"
#include "logger/logger_object.h"
#include "format/session_paths.h"
#include "settings/registry_keys.h"
#include "settings/registry_settings.h"
#include "tests/fuzz/require.h"
#include "tests/support/inert_unknown.h"

namespace {

namespace fs = std::filesystem;

std::string scratch;  // the directory every session of this process lies under

void RemoveScratch() {
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
}

// Texts from a host end at their first zero byte. A ".." would take a path
// out of the scratch directory: that is what the host asked for, not a fault,
// so it is kept out of the inputs.
std::string HostText(FuzzedDataProvider& provider, std::size_t most) {
  std::string text = provider.ConsumeRandomLengthString(most);
  text = text.substr(0, text.find('\0'));
  for (std::size_t at = text.find(".."); at != std::string::npos; at = text.find("..", at)) {
    text[at + 1] = '_';
  }
  return text;
}

// A host XML node that renders a given text, or null.
class FuzzNode final : public testing_support::InertUnknown<XmlNode> {
 public:
  LoggerResult LOGGER_CALL RenderText(char** text, int32_t*, int32_t*, int32_t, int32_t, int32_t,
                                      int32_t, int32_t) override {
    *text = rendering;
    return 0;
  }
  LoggerResult LOGGER_CALL ReleaseText(char* text) override {
    REQUIRE(text == rendering);
    released = true;
    return 0;
  }
  char* rendering = nullptr;
  bool released = false;
};

// Writes records of every kind as the input says; answers the plain bytes of
// those whose level passed.
std::string WriteRecords(logger::LoggerObject& logger, FuzzedDataProvider& provider) {
  std::string passed;
  while (provider.remaining_bytes() > 0) {
    const int kind = provider.ConsumeIntegralInRange(0, 3);
    const std::int32_t level = provider.ConsumeIntegral<std::int32_t>();
    const bool passes = level <= logger.level && logger.file != nullptr;
    if (kind == 0) {
      const std::string text = HostText(provider, 300);
      logger.LogText(level, text.c_str());
      if (passes) passed += text;
    } else if (kind == 1) {
      const std::int32_t value = provider.ConsumeIntegral<std::int32_t>();
      logger.LogInteger(level, value);
      if (passes) passed += std::to_string(value) + "\n";
    } else if (kind == 2) {
      const std::string name = HostText(provider, 600);
      const std::int32_t value = provider.ConsumeIntegral<std::int32_t>();
      logger.LogNamedInteger(level, name.c_str(), value);
      if (passes) passed += name + " : " + std::to_string(value) + "\n";
    } else {
      std::string text = HostText(provider, 300);
      FuzzNode node;
      if (provider.ConsumeBool()) node.rendering = text.data();
      logger.LogXmlNode(level, &node);
      REQUIRE(node.released == (level <= logger.level));
      if (passes) passed += (node.rendering != nullptr ? text : "") + "\n";
    }
  }
  return passed;
}

std::string FileContent(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const fs::path base =
      fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / "logger_session_fuzz_XXXXXX").string();
  REQUIRE(mkdtemp(pattern.data()) != nullptr);
  scratch = pattern;
  setenv("XDG_CONFIG_HOME", (scratch + "/config").c_str(), 1);
  std::atexit(RemoveScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const std::string directory = scratch + "/host/" + HostText(provider, 100);
  const std::string name = HostText(provider, 300);
  const std::string root = HostText(provider, 300);
  const std::int32_t counter = provider.ConsumeIntegral<std::int32_t>();
  const std::int32_t storedLevel = provider.ConsumeIntegral<std::int32_t>();
  const std::int32_t level = provider.ConsumeBool() ? -1 : provider.ConsumeIntegral<std::int32_t>();
  fs::create_directories(scratch + "/host");

  logger::LoggerObject* logger = logger::LoggerObject::Create();
  REQUIRE(logger != nullptr);
  logger->SetRegistryRoot(root.c_str());
  std::string key = logger->registryRoot;
  format::AppendPath(key, name, settings::kKeySeparator);
  settings::WriteRegistryDword(key.c_str(), settings::kLogSessionValue, counter,
                               settings::RootKey::kCurrentUser);
  settings::WriteRegistryDword(settings::kLogLevelKey, settings::kLogLevelValue, storedLevel,
                               settings::RootKey::kCurrentUser);
  // What the store gives back: the counter, or the default where the store
  // could not keep that key.
  const std::int32_t number = settings::ReadRegistryDword(key.c_str(), settings::kLogSessionValue,
                                                          0, settings::RootKey::kCurrentUser);

  REQUIRE(logger->OpenSession(directory.c_str(), name.c_str(), level));
  REQUIRE(logger->level == (level == -1 ? storedLevel : level));
  const bool opened = logger->file != nullptr;
  std::string expected = WriteRecords(*logger, provider);
  logger::LoggerObject::Destroy(logger);

  if (opened) {
    std::string path = directory;
    format::AppendPath(path, "Logger/", '/');
    format::AppendPath(
        path, format::SessionFileName(format::SessionNameInFilePath(name, '/'), number), '/');
    std::string plain = format::Decode(FileContent(path));
    const std::int32_t sessionLevel = level == -1 ? storedLevel : level;
    if (sessionLevel >= 1) {  // the header comes first
      const std::size_t headerEnd = plain.find('\n');
      REQUIRE(headerEnd != std::string::npos);
      plain.erase(0, headerEnd + 1);
    }
    REQUIRE(plain == expected);
  }
  RemoveScratch();
  return 0;
}
