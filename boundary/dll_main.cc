// The Windows library entry: it answers TRUE to every notification and does
// nothing else. Loggers still alive at process detach are the host's; their
// records are flushed already.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
