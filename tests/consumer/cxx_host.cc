// A host in C++ that loads the component by path at run time, as a plug-in
// host does: it needs the header only, finds the three exports by name and
// works with the Logger through its C++ interface.
#include <cstdio>
#include <cstring>

#include <logger.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

#ifdef _WIN32
// Loads the library named by the first argument, logs a short session in the directory named by
// the second, and unloads it. LogSession contains the Logger's whole life, so main can unload
// after it returns, whatever the result. The platform branches give the same three helpers with
// untyped handles, and Export turns a found address into a typed function pointer.
void* OpenLibrary(const char* path) { return reinterpret_cast<void*>(LoadLibraryA(path)); }
void* FindExport(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
void CloseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }
#else
void* OpenLibrary(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
void* FindExport(void* library, const char* name) { return dlsym(library, name); }
void CloseLibrary(void* library) { dlclose(library); }
#endif

// Function must be a pointer type as wide as void*, since the address is copied byte for byte. A
// missing export stays null, which the caller has to test.
template <typename Function>
Function Export(void* library, const char* name) {
  Function function = 0;
  void* address = FindExport(library, name);
  std::memcpy(&function, &address, sizeof function);
  return function;
}

int Fail(const char* what) {
  std::fprintf(stderr, "cxx_host: %s\n", what);
  return 1;
}

int LogSession(void* library, const char* directory) {
  GetSupportedObjectsFunction getSupportedObjects =
      Export<GetSupportedObjectsFunction>(library, "GetSupportedObjects");
  QueryTarqInterfaceFunction queryTarqInterface =
      Export<QueryTarqInterfaceFunction>(library, "QueryTarqInterface");
  KillInterfaceFunction killInterface = Export<KillInterfaceFunction>(library, "KillInterface");
  if (!getSupportedObjects || !queryTarqInterface || !killInterface) return Fail("no exports");

  int32_t index = 0, identifier = 0, entryValue = 0;
  // Index 0 asks for the first object on offer, and its identifier must be the Logger's.
  if (!getSupportedObjects(&index, &identifier, &entryValue) || identifier != LoggerObjectId) {
    return Fail("the library offers no Logger");
  }
  void* object = 0;
  // Both tests are needed: without memory the answer is true but the object is null.
  if (!queryTarqInterface(LoggerObjectId, &object) || !object) return Fail("no Logger");
  Logger* logger = static_cast<Logger*>(object);
  logger->OpenSession(directory, "cxxhost", 1);
  logger->LogText(1, "Hello from a C++ host, Logger " LOGGER_VERSION_STRING "\n");
  logger->LogNamedInteger(1, "Version", LOGGER_VERSION);
  // The Logger must be gone before main unloads the code behind it.
  killInterface(LoggerObjectId, object);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s LIBRARY DIRECTORY\n", argv[0]);
    return 2;
  }
  void* library = OpenLibrary(argv[1]);
  if (!library) return Fail("cannot load the library");
  // The status is kept so that the library is unloaded after a failed session too.
  const int status = LogSession(library, argv[2]);
  CloseLibrary(library);
  return status;
}
