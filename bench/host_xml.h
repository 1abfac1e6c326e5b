// Host XML objects that render a fixed text at once, so that what is measured
// is the Logger's side of an XML record.
#ifndef LOGGER_BENCH_HOST_XML_H_
#define LOGGER_BENCH_HOST_XML_H_

#include <string>

#include "logger.h"

namespace bench {

template <class Interface>
class FixedXml : public Interface {
 public:
  explicit FixedXml(std::string text) : text_(std::move(text)) {}

  LoggerResult QueryInterface(const LoggerGuid&, void**) override { return LOGGER_E_NOTIMPL; }
  LoggerCount AddRef() override { return 1; }
  LoggerCount Release() override { return 1; }
  LoggerResult LOGGER_CALL RenderText(char** text, int32_t*, int32_t*, int32_t, int32_t, int32_t,
                                      int32_t, int32_t) override {
    *text = text_.data();
    return 0;
  }
  LoggerResult LOGGER_CALL ReleaseText(char*) override { return 0; }

 private:
  std::string text_;
};

class FixedXmlDocument final : public FixedXml<XmlDocument> {
 public:
  using FixedXml::FixedXml;
  bool LOGGER_CALL IsSuppressed() override { return false; }
};

using FixedXmlNode = FixedXml<XmlNode>;

}  // namespace bench

#endif  // LOGGER_BENCH_HOST_XML_H_
