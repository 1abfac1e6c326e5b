// Host XML objects of the tests' own: each records every call the Logger
// makes on it, with its arguments, and does what its script says.
#ifndef LOGGER_TESTS_XML_HOST_OBJECTS_H_
#define LOGGER_TESTS_XML_HOST_OBJECTS_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "logger.h"
#include "logger/debug_trace.h"

namespace xml_testing {

// Thrown by a host object; deliberately not derived from std::exception.
struct HostFailure {
  int code;
};

enum class Fault { kNone, kThrow, kReadUnreadable };

struct HostScript {
  bool suppressed = false;
  char* rendering = nullptr;  // what RenderText leaves in the text pointer
  int32_t leftOut1 = 0;
  int32_t leftOut2 = 0;
  Fault suppressedFault = Fault::kNone;
  Fault renderFault = Fault::kNone;
  Fault releaseFault = Fault::kNone;
  const char* unreadable = nullptr;  // read by kReadUnreadable
};

// What RenderText found on entry.
struct RenderEntry {
  char* text;
  int32_t out1;
  int32_t out2;
  std::array<int32_t, 5> values;
};

class HostRecorder {
 public:
  HostScript script;
  std::vector<std::string> calls;
  std::vector<RenderEntry> renderEntries;
  std::vector<char*> released;

 protected:
  bool OnIsSuppressed() {
    calls.push_back("IsSuppressed");
    Raise(script.suppressedFault);
    return script.suppressed;
  }
  LoggerResult OnRenderText(char** text, int32_t* out1, int32_t* out2,
                            std::array<int32_t, 5> values) {
    calls.push_back("RenderText");
    renderEntries.push_back({*text, *out1, *out2, values});
    Raise(script.renderFault);
    *text = script.rendering;
    *out1 = script.leftOut1;
    *out2 = script.leftOut2;
    return -1;  // a failure code, which must change nothing
  }
  LoggerResult OnReleaseText(char* text) {
    calls.push_back("ReleaseText");
    released.push_back(text);
    Raise(script.releaseFault);
    return -1;
  }
  void OnOther(const char* name) { calls.push_back(name); }

 private:
  void Raise(Fault fault) {
    if (fault == Fault::kThrow) throw HostFailure{7};
    if (fault == Fault::kReadUnreadable) {
      volatile char sink = *static_cast<const volatile char*>(script.unreadable);
      (void)sink;
    }
  }
};

class FakeDocument final : public XmlDocument, public HostRecorder {
 public:
  LoggerResult LOGGER_CALL QueryInterface(const LoggerGuid&, void**) override {
    OnOther("QueryInterface");
    return LOGGER_E_NOTIMPL;
  }
  LoggerCount LOGGER_CALL AddRef() override { return OnOther("AddRef"), 0; }
  LoggerCount LOGGER_CALL Release() override { return OnOther("Release"), 0; }
  bool LOGGER_CALL IsSuppressed() override { return OnIsSuppressed(); }
  LoggerResult LOGGER_CALL RenderText(char** text, int32_t* out1, int32_t* out2, int32_t a,
                                      int32_t b, int32_t c, int32_t d, int32_t e) override {
    return OnRenderText(text, out1, out2, {a, b, c, d, e});
  }
  LoggerResult LOGGER_CALL ReleaseText(char* text) override { return OnReleaseText(text); }
};

class FakeNode final : public XmlNode, public HostRecorder {
 public:
  LoggerResult LOGGER_CALL QueryInterface(const LoggerGuid&, void**) override {
    OnOther("QueryInterface");
    return LOGGER_E_NOTIMPL;
  }
  LoggerCount LOGGER_CALL AddRef() override { return OnOther("AddRef"), 0; }
  LoggerCount LOGGER_CALL Release() override { return OnOther("Release"), 0; }
  LoggerResult LOGGER_CALL RenderText(char** text, int32_t* out1, int32_t* out2, int32_t a,
                                      int32_t b, int32_t c, int32_t d, int32_t e) override {
    return OnRenderText(text, out1, out2, {a, b, c, d, e});
  }
  LoggerResult LOGGER_CALL ReleaseText(char* text) override { return OnReleaseText(text); }
};

// The two operations side by side, for tests that hold for both. The host
// object is reached through the Logger's table, as a host reaches it.
struct DocumentKind {
  using Host = FakeDocument;
  static constexpr const char* kFaultMessage = logger::kXmlDocumentFaultMessage;
  static void Log(::Logger& logger, int32_t level, Host* host) {
    logger.LogXmlDocument(level, host);
  }
  // The calls of one logged record, with the suppression query in front.
  static std::vector<std::string> Calls(std::vector<std::string> rest) {
    rest.insert(rest.begin(), "IsSuppressed");
    return rest;
  }
};

struct NodeKind {
  using Host = FakeNode;
  static constexpr const char* kFaultMessage = logger::kXmlNodeFaultMessage;
  static void Log(::Logger& logger, int32_t level, Host* host) { logger.LogXmlNode(level, host); }
  static std::vector<std::string> Calls(std::vector<std::string> rest) { return rest; }
};

}  // namespace xml_testing

#endif  // LOGGER_TESTS_XML_HOST_OBJECTS_H_
