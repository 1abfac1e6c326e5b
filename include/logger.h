/* Public interface of the session-logging component.
 *
 * A host loads Logger.dll (Windows) or liblogger.so (Linux) at run time,
 * finds the three exports below by name, and works with each Logger through
 * its table of operations. The layout is binary-stable: a C host may call
 * slot N of LoggerVtbl and reach operation N.
 *
 * Widths: every integer argument and result keeps its width on both Windows
 * builds (int32_t levels, identifiers and values; one-byte bool results);
 * pointers and the table's slots are 4 bytes on 32-bit Windows and 8 bytes on
 * 64-bit Windows and Linux, so slot N lies at N * sizeof(void*).
 *
 * A Logger's memory, for those who inspect it (hosts use the table alone),
 * as byte offsets:
 *
 *   field          32-bit Windows   64-bit Windows
 *   table pointer   0 (4 bytes)      0 (8 bytes)
 *   lock            4 (24 bytes)     8 (40 bytes, a CRITICAL_SECTION's room)
 *   file           28 (4 bytes)     48 (8 bytes)
 *   level          32 (4 bytes)     56 (4 bytes)
 *   registryRoot   36 (260 bytes)   60 (260 bytes)
 *   size          296              320 (8-byte alignment)
 */
#ifndef LOGGER_PUBLIC_LOGGER_H_
#define LOGGER_PUBLIC_LOGGER_H_

#include "logger_version.h"

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

/* A Windows host built without the Windows SDK (one that calls the component
 * and kernel32 alone) has no <unknwn.h>; the header's own definitions below,
 * of the same layout as GUID, HRESULT, ULONG and IUnknown, stand in for it. */
#if defined(_WIN32) && defined(__has_include)
#if !__has_include(<unknwn.h>)
#define LOGGER_WITHOUT_WINDOWS_SDK
#endif
#endif

#ifdef _WIN32
/* 32-bit Windows: operations use the COM convention (__stdcall), exports the
 * C convention (__cdecl). 64-bit Windows has one calling convention, and
 * compilers accept and ignore both keywords there, so the macros are empty.
 * MSVC and mingw both define _WIN32 for either width and _WIN64 for 64-bit
 * alone, so one test serves both compilers. */
#ifdef _WIN64
#define LOGGER_CALL
#define LOGGER_EXPORT_CALL
#else
#define LOGGER_CALL __stdcall
#define LOGGER_EXPORT_CALL __cdecl
#endif
#else
#define LOGGER_CALL
#define LOGGER_EXPORT_CALL
#endif

#if defined(_WIN32) && !defined(LOGGER_WITHOUT_WINDOWS_SDK)
#include <unknwn.h>
typedef GUID LoggerGuid;
typedef HRESULT LoggerResult;
typedef ULONG LoggerCount; /* unsigned 32-bit */
#else
typedef struct LoggerGuid {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} LoggerGuid;
typedef int32_t LoggerResult;
typedef uint32_t LoggerCount;
#endif

/* The identifier of the one object kind, the Logger. */
#define LoggerObjectId 33

/* What QueryInterface answers for every interface identifier. */
#define LOGGER_E_NOTIMPL ((LoggerResult)0x80004001L)

#ifdef __cplusplus
extern "C" {
#endif

/* Enumerates the offered kinds. *index == -1: writes the number of entries
 * (1) into *index. *index == 0: writes 33 into *identifier and 1 into
 * *entryValue. Any other index: writes nothing and answers false. */
bool LOGGER_EXPORT_CALL GetSupportedObjects(int32_t* index, int32_t* identifier,
                                            int32_t* entryValue);

/* identifier 33: makes a new Logger and writes it to *object (null when no
 * memory was obtained; the answer is still true). Any other identifier:
 * answers false and leaves *object as it was. */
bool LOGGER_EXPORT_CALL QueryTarqInterface(int32_t identifier, void** object);

/* identifier 33: destroys the Logger (null is allowed and ignored) and answers
 * true. Any other identifier: touches nothing and answers false. */
bool LOGGER_EXPORT_CALL KillInterface(int32_t identifier, void* object);

typedef bool(LOGGER_EXPORT_CALL* GetSupportedObjectsFunction)(int32_t*, int32_t*, int32_t*);
typedef bool(LOGGER_EXPORT_CALL* QueryTarqInterfaceFunction)(int32_t, void**);
typedef bool(LOGGER_EXPORT_CALL* KillInterfaceFunction)(int32_t, void*);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus

#if defined(_WIN32) && !defined(LOGGER_WITHOUT_WINDOWS_SDK)
typedef IUnknown LoggerUnknown;
#else
/* The three operations every COM-style interface begins with. */
struct LoggerUnknown {
  virtual LoggerResult LOGGER_CALL QueryInterface(const LoggerGuid& iid, void** out) = 0;
  virtual LoggerCount LOGGER_CALL AddRef() = 0;
  virtual LoggerCount LOGGER_CALL Release() = 0;

 protected:
  ~LoggerUnknown() {}
};
#endif

/* No interface here is destroyed through its own pointer: a Logger goes back
 * through KillInterface, a host's XML object stays the host's. So each has a
 * protected destructor, which is not virtual and adds no slot to its table.
 * IUnknown itself has a public one, and g++ warns about that base class
 * whatever the derived class declares; the warning is silenced for these
 * three declarations alone. */
#if defined(_WIN32) && !defined(LOGGER_WITHOUT_WINDOWS_SDK) && defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

/* The host's XML document, as far as the Logger calls it. */
struct XmlDocument : LoggerUnknown {
  /* Non-zero: the document is not to be logged. */
  virtual bool LOGGER_CALL IsSuppressed() = 0;
  /* Leaves in *text null or a zero-terminated text that stays readable until
   * ReleaseText is given it. The Logger passes 1, 1, 1, 0, 0. */
  virtual LoggerResult LOGGER_CALL RenderText(char** text, int32_t* out1, int32_t* out2, int32_t a,
                                              int32_t b, int32_t c, int32_t d, int32_t e) = 0;
  virtual LoggerResult LOGGER_CALL ReleaseText(char* text) = 0;

 protected:
  ~XmlDocument() {}
};

/* The host's XML node: RenderText and ReleaseText as for a document. */
struct XmlNode : LoggerUnknown {
  virtual LoggerResult LOGGER_CALL RenderText(char** text, int32_t* out1, int32_t* out2, int32_t a,
                                              int32_t b, int32_t c, int32_t d, int32_t e) = 0;
  virtual LoggerResult LOGGER_CALL ReleaseText(char* text) = 0;

 protected:
  ~XmlNode() {}
};

/* The Logger interface. QueryInterface answers LOGGER_E_NOTIMPL and writes
 * nothing; AddRef and Release answer 0 and change nothing: a Logger lives
 * from QueryTarqInterface to KillInterface. */
struct Logger : LoggerUnknown {
  virtual bool LOGGER_CALL OpenSession(const char* directory, const char* sessionName,
                                       int32_t level) = 0;
  virtual void LOGGER_CALL LogText(int32_t level, const char* text) = 0;
  virtual void LOGGER_CALL LogInteger(int32_t level, int32_t value) = 0;
  virtual void LOGGER_CALL LogNamedInteger(int32_t level, const char* name, int32_t value) = 0;
  virtual void LOGGER_CALL LogXmlDocument(int32_t level, XmlDocument* document) = 0;
  virtual void LOGGER_CALL LogXmlNode(int32_t level, XmlNode* node) = 0;
  virtual void LOGGER_CALL SetRegistryRoot(const char* root) = 0;

 protected:
  ~Logger() {}
};

#if defined(_WIN32) && !defined(LOGGER_WITHOUT_WINDOWS_SDK) && defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#else /* C hosts */

typedef struct Logger Logger;
typedef struct XmlDocument XmlDocument;
typedef struct XmlNode XmlNode;

#endif

/* The Logger's table of operations as a C host sees it: slot N here is
 * operation N of the C++ interface above. */
typedef struct LoggerVtbl {
  LoggerResult(LOGGER_CALL* QueryInterface)(struct Logger* self, const LoggerGuid* iid, void** out);
  LoggerCount(LOGGER_CALL* AddRef)(struct Logger* self);
  LoggerCount(LOGGER_CALL* Release)(struct Logger* self);
  bool(LOGGER_CALL* OpenSession)(struct Logger* self, const char* directory,
                                 const char* sessionName, int32_t level);
  void(LOGGER_CALL* LogText)(struct Logger* self, int32_t level, const char* text);
  void(LOGGER_CALL* LogInteger)(struct Logger* self, int32_t level, int32_t value);
  void(LOGGER_CALL* LogNamedInteger)(struct Logger* self, int32_t level, const char* name,
                                     int32_t value);
  void(LOGGER_CALL* LogXmlDocument)(struct Logger* self, int32_t level, struct XmlDocument* doc);
  void(LOGGER_CALL* LogXmlNode)(struct Logger* self, int32_t level, struct XmlNode* node);
  void(LOGGER_CALL* SetRegistryRoot)(struct Logger* self, const char* root);
} LoggerVtbl;

/* The host's XML objects as a C host builds them: slot N here is operation N
 * of XmlDocument and XmlNode above. */
typedef struct XmlDocumentVtbl {
  LoggerResult(LOGGER_CALL* QueryInterface)(struct XmlDocument* self, const LoggerGuid* iid,
                                            void** out);
  LoggerCount(LOGGER_CALL* AddRef)(struct XmlDocument* self);
  LoggerCount(LOGGER_CALL* Release)(struct XmlDocument* self);
  bool(LOGGER_CALL* IsSuppressed)(struct XmlDocument* self);
  LoggerResult(LOGGER_CALL* RenderText)(struct XmlDocument* self, char** text, int32_t* out1,
                                        int32_t* out2, int32_t a, int32_t b, int32_t c, int32_t d,
                                        int32_t e);
  LoggerResult(LOGGER_CALL* ReleaseText)(struct XmlDocument* self, char* text);
} XmlDocumentVtbl;

typedef struct XmlNodeVtbl {
  LoggerResult(LOGGER_CALL* QueryInterface)(struct XmlNode* self, const LoggerGuid* iid,
                                            void** out);
  LoggerCount(LOGGER_CALL* AddRef)(struct XmlNode* self);
  LoggerCount(LOGGER_CALL* Release)(struct XmlNode* self);
  LoggerResult(LOGGER_CALL* RenderText)(struct XmlNode* self, char** text, int32_t* out1,
                                        int32_t* out2, int32_t a, int32_t b, int32_t c, int32_t d,
                                        int32_t e);
  LoggerResult(LOGGER_CALL* ReleaseText)(struct XmlNode* self, char* text);
} XmlNodeVtbl;

#ifndef __cplusplus
struct Logger {
  const LoggerVtbl* lpVtbl;
};
struct XmlDocument {
  const XmlDocumentVtbl* lpVtbl;
};
struct XmlNode {
  const XmlNodeVtbl* lpVtbl;
};
#endif

#endif /* LOGGER_PUBLIC_LOGGER_H_ */
