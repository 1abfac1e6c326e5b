// record_cost: what a written and a dropped record cost a host of Logger.dll,
// on either width of Windows, beside the floor of any design in the same
// process. Google Benchmark is built for Linux alone here, so this is a plain
// timer: each case makes its calls through the Logger's table, as a host
// does. The floors write the same 40 stored bytes to a file of their own:
// one WriteFile per record, and one WriteFile per record under a critical
// section (the floor of any design with one lock). Written records are timed
// from 1 and 8 threads, which share the records of a case between them; the
// time per record is the wall time over all of them.
//
//   record_cost [--records N] [--repetitions R] [--raw]
//
// Each of R rounds runs every case once, in an order that rotates from round
// to round; the table shows each case's median over the rounds, and the
// ratios of the Logger's written record to both floors. --raw prints every
// round's figure instead, one line each ("round case threads ns"), for
// run-record-cost, which interleaves several programs (both widths, two
// builds) round by round and takes the medians over all of them.
//
// The session goes to a scratch directory under the temporary directory and
// its counter to a key of its own under HKEY_CURRENT_USER, both removed at
// the end.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "logger.h"

namespace {

constexpr int32_t kSessionLevel = 1;
constexpr int32_t kWrittenLevel = 1;
constexpr int32_t kDroppedLevel = 2;
// A 40-byte record with its line feed, the size of the native goals.
constexpr char kRecord[] = "a record of forty bytes, line feed incl\n";
static_assert(sizeof kRecord - 1 == 40);

constexpr int kThreadCounts[] = {1, 8};

struct Options {
  long records = 20000;
  int repetitions = 5;
  bool raw = false;
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--raw") == 0) {
      options.raw = true;
      continue;
    }
    if (i + 1 == argc) throw std::invalid_argument(std::string("no value for ") + argv[i]);
    if (std::strcmp(argv[i], "--records") == 0) {
      options.records = std::strtol(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--repetitions") == 0) {
      options.repetitions = static_cast<int>(std::strtol(argv[++i], nullptr, 10));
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

struct Work {
  const std::function<void(long)>* body;
  long calls;
  HANDLE start;
};

DWORD WINAPI RunWorker(void* context) {
  Work& work = *static_cast<Work*>(context);
  WaitForSingleObject(work.start, INFINITE);
  (*work.body)(work.calls);
  return 0;
}

// Nanoseconds per call of body(calls) run on each of `threads` threads at
// once: the wall time from their common start to the last one's end, over all
// their calls. The threads are made and parked before the clock starts.
double NanosecondsPerCall(const std::function<void(long)>& body, long calls, int threads) {
  Work shared{&body, calls, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  if (shared.start == nullptr) throw std::runtime_error("CreateEvent failed");
  std::vector<HANDLE> workers;
  for (int i = 0; i < threads; ++i) {
    const HANDLE worker = CreateThread(nullptr, 0, RunWorker, &shared, 0, nullptr);
    if (worker == nullptr) throw std::runtime_error("CreateThread failed");
    workers.push_back(worker);
  }
  Sleep(10);  // let every worker reach its wait
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  SetEvent(shared.start);
  WaitForMultipleObjects(static_cast<DWORD>(workers.size()), workers.data(), TRUE, INFINITE);
  QueryPerformanceCounter(&end);
  for (HANDLE worker : workers) CloseHandle(worker);
  CloseHandle(shared.start);
  return Seconds(start, end) * 1e9 / (static_cast<double>(calls) * threads);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The floors' file, opened as a session file is (shared for reading and
// writing, written through its handle).
class FloorFile {
 public:
  explicit FloorFile(const std::filesystem::path& path)
      : handle_(CreateFileA(path.string().c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {
    if (handle_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create the floor's file");
    InitializeCriticalSection(&lock_);
  }
  ~FloorFile() {
    DeleteCriticalSection(&lock_);
    CloseHandle(handle_);
  }
  FloorFile(const FloorFile&) = delete;
  FloorFile& operator=(const FloorFile&) = delete;

  void Write(const char* data, DWORD size) {
    DWORD put = 0;
    WriteFile(handle_, data, size, &put, nullptr);
  }
  void WriteLocked(const char* data, DWORD size) {
    EnterCriticalSection(&lock_);
    Write(data, size);
    LeaveCriticalSection(&lock_);
  }

 private:
  HANDLE handle_;
  CRITICAL_SECTION lock_;
};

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
    if (!query_(LoggerObjectId, &object) || object == nullptr)
      throw std::runtime_error("no Logger");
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
  // The record's stored bytes: none of its plain bytes scrambles to a line
  // feed, so the Logger stores 40 bytes too.
  FloorFile floor(scratch.directory / "floor.bin");
  constexpr DWORD kRecordSize = sizeof kRecord - 1;

  struct Case {
    std::string name;
    int threads;
    long scale;  // dropped calls are cheap: many more of them for one clock reading
    std::function<void(long)> body;
  };
  std::vector<Case> cases;
  long writtenByLogger = 0;  // records per round
  for (int threads : kThreadCounts) {
    cases.push_back({"LogText 40 B written", threads, 1, [&](long n) {
                       for (long i = 0; i < n; ++i) table.LogText(logger, kWrittenLevel, kRecord);
                     }});
    cases.push_back({"WriteFile", threads, 1, [&](long n) {
                       for (long i = 0; i < n; ++i) floor.Write(kRecord, kRecordSize);
                     }});
    cases.push_back({"WriteFile under a CS", threads, 1, [&](long n) {
                       for (long i = 0; i < n; ++i) floor.WriteLocked(kRecord, kRecordSize);
                     }});
    writtenByLogger += std::max(1L, options.records / threads) * threads;
  }
  cases.push_back({"LogText dropped", 1, 100, [&](long n) {
                     for (long i = 0; i < n; ++i) table.LogText(logger, kDroppedLevel, kRecord);
                   }});
  cases.push_back({"LogInteger dropped", 1, 100, [&](long n) {
                     for (long i = 0; i < n; ++i) table.LogInteger(logger, kDroppedLevel, 7);
                   }});
  cases.push_back({"LogNamedInteger dropped", 1, 100, [&](long n) {
                     for (long i = 0; i < n; ++i)
                       table.LogNamedInteger(logger, kDroppedLevel, "Retries", 7);
                   }});
  cases.push_back({"LogXmlDocument dropped", 1, 100, [&](long n) {
                     for (long i = 0; i < n; ++i)
                       table.LogXmlDocument(logger, kDroppedLevel, document);
                   }});
  cases.push_back({"LogXmlNode dropped", 1, 100, [&](long n) {
                     for (long i = 0; i < n; ++i) table.LogXmlNode(logger, kDroppedLevel, node);
                   }});

  const int width = static_cast<int>(8 * sizeof(void*));
  std::vector<std::vector<double>> figures(cases.size());
  for (int round = 0; round < options.repetitions; ++round) {
    for (std::size_t k = 0; k < cases.size(); ++k) {
      const std::size_t index = (k + static_cast<std::size_t>(round)) % cases.size();
      const Case& c = cases[index];
      const long calls = std::max(1L, options.records * c.scale / c.threads);
      const double ns = NanosecondsPerCall(c.body, calls, c.threads);
      figures[index].push_back(ns);
      if (options.raw) std::printf("%d\t%s\t%d\t%.2f\n", round, c.name.c_str(), c.threads, ns);
    }
  }
  if (!options.raw) {
    std::printf("%d-bit Logger.dll, 40 B records, median of %d rounds\n", width,
                options.repetitions);
    std::map<std::pair<std::string, int>, double> median;
    for (std::size_t index = 0; index < cases.size(); ++index) {
      const Case& c = cases[index];
      median[{c.name, c.threads}] = Median(figures[index]);
      std::printf("%-26s %2d thread%s %10.2f ns per call\n", c.name.c_str(), c.threads,
                  c.threads == 1 ? " " : "s", median[{c.name, c.threads}]);
    }
    for (int threads : kThreadCounts) {
      const double written = median[{"LogText 40 B written", threads}];
      std::printf(
          "%d thread%s: written record %.2fx one WriteFile, %.2fx one WriteFile under a CS\n",
          threads, threads == 1 ? " " : "s", written / median[{"WriteFile", threads}],
          written / median[{"WriteFile under a CS", threads}]);
    }
  }
  component.Destroy(logger);

  // The written records must all be there: a case that dropped them would
  // have timed the wrong thing.
  const auto file = scratch.directory / "Logger" / "cost0.lgr";
  const auto expected =
      static_cast<std::uintmax_t>(writtenByLogger) * options.repetitions * kRecordSize;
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
