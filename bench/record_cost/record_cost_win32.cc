// record_cost: what a written and a dropped record cost a host of Logger.dll,
// on either width of Windows. Google Benchmark is built for Linux alone here,
// so this is a plain timer: each case makes its calls through the Logger's
// table, as a host does, and reports the median time per call over its
// repetitions. Run each width's program one after the other, on one machine,
// to compare them; a single run's figures mean nothing beside another run's.
//
//   record_cost [--records N] [--repetitions R]
//
// The session goes to a scratch directory under the temporary directory and
// its counter to a key of its own under HKEY_CURRENT_USER, both removed at
// the end.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "logger.h"

namespace {

constexpr int32_t kSessionLevel = 1;
constexpr int32_t kWrittenLevel = 1;
constexpr int32_t kDroppedLevel = 2;
// A 40-byte record with its line feed, the size of the native goals.
constexpr char kRecord[] = "a record of forty bytes, line feed incl\n";
static_assert(sizeof kRecord - 1 == 40);

struct Options {
  long records = 20000;
  int repetitions = 5;
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--records") == 0) {
      options.records = std::strtol(argv[i + 1], nullptr, 10);
    } else if (std::strcmp(argv[i], "--repetitions") == 0) {
      options.repetitions = static_cast<int>(std::strtol(argv[i + 1], nullptr, 10));
    } else {
      throw std::invalid_argument(std::string("unknown option ") + argv[i]);
    }
  }
  if (options.records < 1 || options.repetitions < 1) throw std::invalid_argument("counts below 1");
  return options;
}

std::string ProgramDirectory() {
  char self[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
  if (length == 0 || length == MAX_PATH) throw std::runtime_error("cannot find this program");
  const std::string path(self, length);
  return path.substr(0, path.find_last_of("\\/") + 1);
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Median nanoseconds per call of body(count).
double MedianNanoseconds(const std::function<void(long)>& body, long count, int repetitions) {
  std::vector<double> perCall;
  for (int repetition = 0; repetition < repetitions; ++repetition) {
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    body(count);
    QueryPerformanceCounter(&end);
    perCall.push_back(Seconds(start, end) * 1e9 / static_cast<double>(count));
  }
  std::sort(perCall.begin(), perCall.end());
  return perCall[perCall.size() / 2];
}

class Component {
 public:
  Component() : module_(LoadLibraryA((ProgramDirectory() + "Logger.dll").c_str())) {
    if (module_ == nullptr) throw std::runtime_error("cannot load Logger.dll");
    query_ = reinterpret_cast<QueryTarqInterfaceFunction>(
        reinterpret_cast<void*>(GetProcAddress(module_, "QueryTarqInterface")));
    kill_ = reinterpret_cast<KillInterfaceFunction>(
        reinterpret_cast<void*>(GetProcAddress(module_, "KillInterface")));
    if (query_ == nullptr || kill_ == nullptr) throw std::runtime_error("exports missing");
  }
  ~Component() { FreeLibrary(module_); }
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  Logger* Create() const {
    void* object = nullptr;
    if (!query_(LoggerObjectId, &object) || object == nullptr) throw std::runtime_error("no Logger");
    return static_cast<Logger*>(object);
  }
  void Destroy(Logger* logger) const { kill_(LoggerObjectId, logger); }

 private:
  HMODULE module_;
  QueryTarqInterfaceFunction query_ = nullptr;
  KillInterfaceFunction kill_ = nullptr;
};

struct Scratch {
  std::filesystem::path directory;
  std::string registryKey;

  Scratch() {
    const std::string unique = "logger-record-cost-" + std::to_string(GetCurrentProcessId());
    directory = std::filesystem::temp_directory_path() / unique;
    std::filesystem::create_directories(directory);
    registryKey = "Software\\LoggerBench\\" + unique;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    RegDeleteTreeA(HKEY_CURRENT_USER, registryKey.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, registryKey.c_str());
  }
};

const LoggerVtbl& TableOf(Logger* logger) { return **reinterpret_cast<const LoggerVtbl**>(logger); }

}  // namespace

int main(int argc, char** argv) try {
  const Options options = ParseOptions(argc, argv);
  Component component;
  Scratch scratch;
  Logger* logger = component.Create();
  const LoggerVtbl& table = TableOf(logger);
  table.SetRegistryRoot(logger, (scratch.registryKey + "\\").c_str());
  if (!table.OpenSession(logger, scratch.directory.string().c_str(), "cost", kSessionLevel)) {
    throw std::runtime_error("OpenSession failed");
  }
  // Never called: a dropped record returns on its level before it looks.
  XmlDocument* const document = reinterpret_cast<XmlDocument*>(logger);
  XmlNode* const node = reinterpret_cast<XmlNode*>(logger);

  struct Case {
    const char* name;
    long scale;  // dropped calls are cheap: many more of them for one clock reading
    std::function<void(long)> body;
  } cases[] = {
      {"LogText 40 B written", 1,
       [&](long n) { for (long i = 0; i < n; ++i) table.LogText(logger, kWrittenLevel, kRecord); }},
      {"LogText dropped", 100,
       [&](long n) { for (long i = 0; i < n; ++i) table.LogText(logger, kDroppedLevel, kRecord); }},
      {"LogInteger dropped", 100,
       [&](long n) { for (long i = 0; i < n; ++i) table.LogInteger(logger, kDroppedLevel, 7); }},
      {"LogNamedInteger dropped", 100,
       [&](long n) {
         for (long i = 0; i < n; ++i) table.LogNamedInteger(logger, kDroppedLevel, "Retries", 7);
       }},
      {"LogXmlDocument dropped", 100,
       [&](long n) {
         for (long i = 0; i < n; ++i) table.LogXmlDocument(logger, kDroppedLevel, document);
       }},
      {"LogXmlNode dropped", 100,
       [&](long n) { for (long i = 0; i < n; ++i) table.LogXmlNode(logger, kDroppedLevel, node); }},
  };
  std::printf("%d-bit Logger.dll, median of %d repetitions\n", static_cast<int>(8 * sizeof(void*)),
              options.repetitions);
  for (const Case& c : cases) {
    const long count = options.records * c.scale;
    std::printf("%-26s %10.2f ns per call  (%ld calls)\n", c.name,
                MedianNanoseconds(c.body, count, options.repetitions), count);
  }
  component.Destroy(logger);

  // The written records must all be there: a case that dropped them would
  // have timed the wrong thing.
  const auto file = scratch.directory / "Logger" / "cost0.lgr";
  const auto expected = static_cast<std::uintmax_t>(options.records) * options.repetitions *
                        (sizeof kRecord - 1);
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error || size < expected) {
    std::fprintf(stderr, "record_cost: %s holds %ju bytes, fewer than the %ju written\n",
                 file.string().c_str(), error ? 0 : size, expected);
    return 1;
  }
  return 0;
} catch (const std::exception& failure) {
  std::fprintf(stderr, "record_cost: %s\n", failure.what());
  return 1;
}
