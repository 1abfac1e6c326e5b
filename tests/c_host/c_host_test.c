/* A host written in C: it includes the public header as C, loads the
 * component at run time, finds the exports by name and drives one Logger
 * through LoggerVtbl, with XML objects of its own built on XmlDocumentVtbl
 * and XmlNodeVtbl. Every result is checked as the one byte a host reads. */
#pragma GCC diagnostic error "-Wpedantic"

#include "tests/c_host/c_host.h"

#include <stdio.h>
#include <string.h>

#include "logger.h"

#ifdef _WIN32
#include <windows.h>
/* Takes one Logger through its whole life from C: load the library, find the exports, create,
   configure, log, destroy, unload. RunCHost sets that order and keeps the text of the first failed
   check for its caller. Document and Node are the host's own XML objects; the Logger calls them
   back while it writes a record, they note each call, and WriteRecords compares the notes
   afterwards. The failure state lives in file-level variables, so two runs must not overlap. */
typedef HMODULE Library;
static Library OpenLibrary(const char* path) { return LoadLibraryA(path); }
static void CloseLibrary(Library library) { FreeLibrary(library); }
/* Returns a pointer to a function of no particular type; the caller must cast it to the export's
   real type before calling it. */
static void (*Export(Library library, const char* name))(void) {
  return (void (*)(void))GetProcAddress(library, name);
}
#else
#include <dlfcn.h>
typedef void* Library;
/* RTLD_NOW resolves the functions at load time, so an unresolved one fails here and not in the
   middle of a check. RTLD_LOCAL keeps the library's symbols out of later global lookups. */
static Library OpenLibrary(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
static void CloseLibrary(Library library) { dlclose(library); }
static void (*Export(Library library, const char* name))(void) {
  void (*function)(void) = NULL;
  void* address = dlsym(library, name);
  /* ISO C has no cast from an object pointer to a function pointer. */
  memcpy(&function, &address, sizeof function);
  return function;
}
#endif

/* The exports and OpenSession as seen byte-wide: the result is exactly 1 or 0. */
typedef unsigned char(LOGGER_EXPORT_CALL* GetSupportedObjectsByte)(int32_t*, int32_t*, int32_t*);
typedef unsigned char(LOGGER_EXPORT_CALL* QueryTarqInterfaceByte)(int32_t, void**);
typedef unsigned char(LOGGER_EXPORT_CALL* KillInterfaceByte)(int32_t, void*);
typedef unsigned char(LOGGER_CALL* OpenSessionByte)(struct Logger*, const char*, const char*,
                                                    int32_t);

/* Points at the buffer given to RunCHost, which sets all three variables afresh at the start of
   each run. */
static char* failureText;
static size_t failureSize;
static int failed;

/* Later failures often follow from the first, so only the first is written. snprintf cuts a long
   message to the buffer's size and still terminates it. */
static void Fail(int line, const char* what) {
  if (!failed) snprintf(failureText, failureSize, "c_host_test.c:%d: %s", line, what);
  failed = 1;
}
/* The loop that runs once makes the macro a single statement, usable after an if without braces. A
   failed check does not leave the function; the checks after it still run. */
#define CHECK(condition)                          \
  do {                                            \
    if (!(condition)) Fail(__LINE__, #condition); \
  } while (0)

/* Each host object notes the calls it is given, in order: S(uppressed),
 * R(ender), L(et go of the text). */
typedef struct HostObject {
  /* Holds seven calls and a terminator, and must start zeroed because Note finds its end with
     strlen. */
  char calls[8];
  int32_t entryOut1, entryOut2;
  char* entryText;
  int32_t values[5];
  char* released;
} HostObject;

/* Calls beyond the seventh are dropped, so unexpected extra callbacks cannot write past the array. */
static void Note(HostObject* host, char call) {
  size_t used = strlen(host->calls);
  if (used + 1 < sizeof host->calls) host->calls[used] = call;
}

static void NoteRender(HostObject* host, char** text, int32_t* out1, int32_t* out2, int32_t a,
                       int32_t b, int32_t c, int32_t d, int32_t e) {
  Note(host, 'R');
  /* The incoming values are saved before the two outputs are overwritten below, since
     CheckRenderedOnce needs what the Logger passed in. */
  host->entryText = *text;
  host->entryOut1 = *out1;
  host->entryOut2 = *out2;
  host->values[0] = a;
  host->values[1] = b;
  host->values[2] = c;
  host->values[3] = d;
  host->values[4] = e;
  *out1 = -1; /* what RenderText leaves there changes nothing */
  *out2 = -1;
}

typedef struct Document {
  XmlDocument base; /* first: the object pointer is the interface pointer */
  HostObject host;
  bool suppressed;
  char* rendering;
} Document;

/* Here too base must stay first, because the callbacks cast the XmlNode pointer straight to Node. */
typedef struct Node {
  XmlNode base;
  HostObject host;
  char* rendering;
} Node;

static LoggerResult LOGGER_CALL DocumentQueryInterface(XmlDocument* self, const LoggerGuid* iid,
                                                       void** out) {
  (void)iid;
  (void)out;
  /* The Logger is not expected to make this call; the mark would break the exact comparison of the
     call string. The marks for AddRef and Release work the same way. */
  Note(&((Document*)self)->host, '?');
  return LOGGER_E_NOTIMPL;
}
static LoggerCount LOGGER_CALL DocumentAddRef(XmlDocument* self) {
  Note(&((Document*)self)->host, '+');
  return 1;
}
static LoggerCount LOGGER_CALL DocumentRelease(XmlDocument* self) {
  Note(&((Document*)self)->host, '-');
  return 1;
}
static bool LOGGER_CALL DocumentIsSuppressed(XmlDocument* self) {
  Note(&((Document*)self)->host, 'S');
  return ((Document*)self)->suppressed;
}
/* Hands out the host's own text, not a copy. The Logger is expected to pass the same pointer to
   ReleaseText, which WriteRecords checks through the released field. */
static LoggerResult LOGGER_CALL DocumentRenderText(XmlDocument* self, char** text, int32_t* out1,
                                                   int32_t* out2, int32_t a, int32_t b, int32_t c,
                                                   int32_t d, int32_t e) {
  Document* document = (Document*)self;
  NoteRender(&document->host, text, out1, out2, a, b, c, d, e);
  *text = document->rendering;
  return 0;
}
static LoggerResult LOGGER_CALL DocumentReleaseText(XmlDocument* self, char* text) {
  Note(&((Document*)self)->host, 'L');
  ((Document*)self)->host.released = text;
  return 0;
}
/* The entries are matched by position, so they must keep the order of the slots in
   XmlDocumentVtbl. */
static const XmlDocumentVtbl documentTable = {DocumentQueryInterface, DocumentAddRef,
                                              DocumentRelease,        DocumentIsSuppressed,
                                              DocumentRenderText,     DocumentReleaseText};

static LoggerResult LOGGER_CALL NodeQueryInterface(XmlNode* self, const LoggerGuid* iid,
                                                   void** out) {
  (void)iid;
  (void)out;
  Note(&((Node*)self)->host, '?');
  return LOGGER_E_NOTIMPL;
}
static LoggerCount LOGGER_CALL NodeAddRef(XmlNode* self) {
  Note(&((Node*)self)->host, '+');
  return 1;
}
static LoggerCount LOGGER_CALL NodeRelease(XmlNode* self) {
  Note(&((Node*)self)->host, '-');
  return 1;
}
static LoggerResult LOGGER_CALL NodeRenderText(XmlNode* self, char** text, int32_t* out1,
                                               int32_t* out2, int32_t a, int32_t b, int32_t c,
                                               int32_t d, int32_t e) {
  Node* node = (Node*)self;
  NoteRender(&node->host, text, out1, out2, a, b, c, d, e);
  *text = node->rendering;
  return 0;
}
static LoggerResult LOGGER_CALL NodeReleaseText(XmlNode* self, char* text) {
  Note(&((Node*)self)->host, 'L');
  ((Node*)self)->host.released = text;
  return 0;
}
static const XmlNodeVtbl nodeTable = {NodeQueryInterface, NodeAddRef, NodeRelease, NodeRenderText,
                                      NodeReleaseText};

/* The Logger must enter RenderText with a null text and zeroed outputs, and pass 1, 1, 1, 0, 0 as
   the five values. */
static void CheckRenderedOnce(const HostObject* host, const char* calls) {
  CHECK(strcmp(host->calls, calls) == 0);
  CHECK(host->entryText == NULL && host->entryOut1 == 0 && host->entryOut2 == 0);
  CHECK(host->values[0] == 1 && host->values[1] == 1 && host->values[2] == 1);
  CHECK(host->values[3] == 0 && host->values[4] == 0);
}

static void CheckEnumeration(GetSupportedObjectsByte getSupportedObjects) {
  int32_t index = -1, identifier = -7, entryValue = -7;
  /* Index -1 asks for the number of objects: the index itself becomes 1, and the other two outputs
     may be null. */
  CHECK(getSupportedObjects(&index, NULL, NULL) == 1);
  CHECK(index == 1);
  index = 0;
  CHECK(getSupportedObjects(&index, &identifier, &entryValue) == 1);
  CHECK(index == 0 && identifier == LoggerObjectId && entryValue == 1);
  index = 1;
  identifier = entryValue = -7;
  /* With one object, index 1 is past the end. The answer is 0 and the outputs keep the -7 set just
     before, which shows that nothing was written. */
  CHECK(getSupportedObjects(&index, &identifier, &entryValue) == 0);
  CHECK(index == 1 && identifier == -7 && entryValue == -7);
}

/* QueryInterface must leave the output pointer alone, and the counting slots answer 0. Release
   does not destroy the Logger: RunCHost goes on using it after these two calls. */
static void CheckUnknownSlots(struct Logger* logger) {
  static const LoggerGuid unknownIid = {
      0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  int marker = 0;
  void* out = &marker;
  CHECK(logger->lpVtbl->QueryInterface(logger, &unknownIid, &out) == LOGGER_E_NOTIMPL);
  CHECK(out == &marker);
  CHECK(logger->lpVtbl->AddRef(logger) == 0);
  CHECK(logger->lpVtbl->Release(logger) == 0);
  CHECK(logger->lpVtbl->Release(logger) == 0);
}

/* The records of one session at level 2; the test program decodes the file. */
static void WriteRecords(struct Logger* logger) {
  const LoggerVtbl* table = logger->lpVtbl;
  static char documentText[] = "<doc/>";
  static char nodeText[] = "<node a=\"1\"/>";
  Document document = {{&documentTable}, {{0}, 0, 0, NULL, {0}, NULL}, false, documentText};
  Document suppressed = {{&documentTable}, {{0}, 0, 0, NULL, {0}, NULL}, true, documentText};
  Document above = {{&documentTable}, {{0}, 0, 0, NULL, {0}, NULL}, false, documentText};
  Node node = {{&nodeTable}, {{0}, 0, 0, NULL, {0}, NULL}, nodeText};
  Node empty = {{&nodeTable}, {{0}, 0, 0, NULL, {0}, NULL}, NULL};

  table->LogText(logger, 2, "text at the session level\n");
  /* The session is at level 2, so a record at level 3 is left out, while the -5 of the next record
     is below the limit and passes. */
  table->LogText(logger, 3, "dropped: above the session level\n");
  table->LogInteger(logger, -5, -7);
  table->LogNamedInteger(logger, 0, "Retries", 12);
  table->LogXmlDocument(logger, 1, &document.base);
  /* A suppressed document within the level is asked once and never rendered, hence the lone S. */
  table->LogXmlDocument(logger, 2, &suppressed.base);
  /* The level is tested before the document is touched, so this one is not even asked whether it
     is suppressed. */
  table->LogXmlDocument(logger, 3, &above.base);
  table->LogXmlNode(logger, 2, &node.base);
  /* A null rendering is still given back through ReleaseText, and the record comes out as an empty
     line. */
  table->LogXmlNode(logger, 0, &empty.base);

  CheckRenderedOnce(&document.host, "SRL");
  CHECK(document.host.released == documentText);
  CHECK(strcmp(suppressed.host.calls, "S") == 0);
  CHECK(above.host.calls[0] == '\0');
  CheckRenderedOnce(&node.host, "RL");
  CHECK(node.host.released == nodeText);
  CheckRenderedOnce(&empty.host, "RL");
  CHECK(empty.host.released == NULL);
}

int RunCHost(const char* libraryPath, const char* directory, const char* registryRoot,
             char* failure, size_t size) {
  Library library;
  GetSupportedObjectsByte getSupportedObjects;
  QueryTarqInterfaceByte queryTarqInterface;
  KillInterfaceByte killInterface;
  void* object = NULL;
  /* A recognisable non-null value, so that a refused request can be shown to leave the pointer as
     it was. */
  void* untouched = &object;
  struct Logger* logger;

  failureText = failure;
  failureSize = size;
  failed = 0;
  failure[0] = '\0';
  library = OpenLibrary(libraryPath);
  if (library == NULL) {
    Fail(__LINE__, "the library does not load");
    return 0;
  }
  getSupportedObjects = (GetSupportedObjectsByte)Export(library, "GetSupportedObjects");
  queryTarqInterface = (QueryTarqInterfaceByte)Export(library, "QueryTarqInterface");
  killInterface = (KillInterfaceByte)Export(library, "KillInterface");
  CHECK(getSupportedObjects != NULL && queryTarqInterface != NULL && killInterface != NULL);
  /* Stops here because the checks below would call through a null pointer. */
  if (failed) {
    CloseLibrary(library);
    return 0;
  }

  CheckEnumeration(getSupportedObjects);
  /* 34 is not an identifier the library knows, so the request is refused. */
  CHECK(queryTarqInterface(34, &untouched) == 0);
  CHECK(untouched == &object);
  CHECK(queryTarqInterface(LoggerObjectId, &object) == 1);
  CHECK(object != NULL);
  if (object != NULL) {
    logger = (struct Logger*)object;
    CheckUnknownSlots(logger);
    /* Has to come before OpenSession, so that the session's counter is advanced under the caller's
       root and not under the default one. */
    logger->lpVtbl->SetRegistryRoot(logger, registryRoot);
    /* Through void (*)(void), the cast that states a deliberate change of type. */
    OpenSessionByte openSession = (OpenSessionByte)(void (*)(void))logger->lpVtbl->OpenSession;
    CHECK(openSession(logger, directory, "CHost", 2) == 1);
    WriteRecords(logger);
    /* A wrong identifier must leave the object alive, since the next line destroys it with the
       right one. */
    CHECK(killInterface(34, object) == 0);
    CHECK(killInterface(LoggerObjectId, object) == 1);
  }
  /* Destroying a null object counts as success. */
  CHECK(killInterface(LoggerObjectId, NULL) == 1);
  /* Unloading comes last, because the export pointers and the Logger's table lead into the
     library. */
  CloseLibrary(library);
  return !failed;
}
