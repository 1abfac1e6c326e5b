// The same host in C++, through the Logger's C++ interface: the session
// "msvccxxhost" in "sessions", exit status 0 unless the component refused it.
#include <logger.h>

extern "C" __declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

extern "C" void __cdecl mainCRTStartup() {
  void* object = nullptr;
  if (!QueryTarqInterface(LoggerObjectId, &object) || object == nullptr) {
    ExitProcess(1);
  }
  Logger* logger = static_cast<Logger*>(object);
  logger->OpenSession("sessions", "msvccxxhost", 1);
  logger->LogText(1, "Hello from an MSVC-style C++ host, Logger " LOGGER_VERSION_STRING "\n");
  ExitProcess(KillInterface(LoggerObjectId, object) ? 0 : 1);
}
