/* A host with no C runtime: it makes a Logger, writes one record to the
 * session "msvchost" in the directory "sessions" and exits with 0, or with 1
 * when the component refused it. */
#include <logger.h>

__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

void __cdecl mainCRTStartup(void) {
  void* object = 0;
  Logger* logger;
  if (!QueryTarqInterface(LoggerObjectId, &object) || object == 0) {
    ExitProcess(1);
  }
  logger = (Logger*)object;
  logger->lpVtbl->OpenSession(logger, "sessions", "msvchost", 1);
  logger->lpVtbl->LogText(logger, 1,
                          "Hello from an MSVC-style host, Logger " LOGGER_VERSION_STRING "\n");
  ExitProcess(KillInterface(LoggerObjectId, object) ? 0 : 1);
}
