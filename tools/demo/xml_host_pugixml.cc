// pugixml documents and nodes behind the host interfaces the Logger calls.
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>

#include "tools/demo/xml_host.h"

namespace demo {
namespace {

constexpr LoggerResult kOk = 0;

// A malloc'd copy that ReleaseText frees. pugixml ends its output with a line
// feed; the Logger writes its own after the text, so it is left off.
char* CopyForLogger(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// The Logger is the only caller and keeps no reference, so the objects live
// on the host's stack and do no reference counting; both kinds offer no other
// interface and free on release the copy they rendered.
template <typename Interface>
class HostXmlObject : public Interface {
 public:
  LoggerResult QueryInterface(const LoggerGuid&, void** out) override {
    *out = nullptr;
    return LOGGER_E_NOTIMPL;
  }
  LoggerCount AddRef() override { return 1; }
  LoggerCount Release() override { return 1; }
  LoggerResult ReleaseText(char* text) override {
    std::free(text);
    return kOk;
  }
};

class HostXmlDocument final : public HostXmlObject<XmlDocument> {
 public:
  explicit HostXmlDocument(const pugi::xml_document& document) : document_(document) {}
  bool IsSuppressed() override { return false; }
  LoggerResult RenderText(char** text, int32_t*, int32_t*, int32_t, int32_t, int32_t, int32_t,
                          int32_t) override {
    std::ostringstream out;
    document_.save(out, "  ", pugi::format_default);
    *text = CopyForLogger(out.str());
    return kOk;
  }

 private:
  const pugi::xml_document& document_;
};

class HostXmlNode final : public HostXmlObject<XmlNode> {
 public:
  explicit HostXmlNode(pugi::xml_node node) : node_(node) {}
  LoggerResult RenderText(char** text, int32_t*, int32_t*, int32_t, int32_t, int32_t, int32_t,
                          int32_t) override {
    std::ostringstream out;
    node_.print(out, "  ", pugi::format_default);
    *text = CopyForLogger(out.str());
    return kOk;
  }

 private:
  pugi::xml_node node_;
};

}  // namespace

bool XmlRecordsAvailable() { return true; }

int LogXmlFile(Logger& logger, std::int32_t level, const std::string& path,
               const std::vector<std::string>& nodeQueries) {
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_file(path.c_str());
  if (!parsed) {
    throw std::runtime_error(path + ": " + parsed.description() + " at offset " +
                             std::to_string(parsed.offset));
  }
  HostXmlDocument hostDocument(document);
  logger.LogXmlDocument(level, &hostDocument);
  int nodes = 0;
  for (const std::string& query : nodeQueries) {
    try {
      for (const pugi::xpath_node& selected : document.select_nodes(query.c_str())) {
        if (!selected.node()) continue;  // an attribute: not a node of its own
        HostXmlNode hostNode(selected.node());
        logger.LogXmlNode(level, &hostNode);
        ++nodes;
      }
    } catch (const pugi::xpath_exception& error) {
      throw std::runtime_error("--xml-node '" + query + "': " + error.what());
    }
  }
  return nodes;
}

}  // namespace demo
