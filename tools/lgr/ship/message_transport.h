// The transports whose collector acknowledges what it took: RELP (each
// message answered on one long-lived connection), and syslog over TLS
// (RFC 5425; a batch answered by the collector's close_notify). The shipping
// loop sees only this narrow interface: connect, send, wait for the
// acknowledgements, close.
#ifndef LOGGER_TOOLS_LGR_SHIP_MESSAGE_TRANSPORT_H_
#define LOGGER_TOOLS_LGR_SHIP_MESSAGE_TRANSPORT_H_

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tools/lgr/ship/tls_stream.h"

namespace lgr {

class MessageTransport {
 public:
  virtual ~MessageTransport() = default;
  virtual bool Connected() const = 0;
  // Opens the connection (and the RELP session). False with the reason.
  virtual bool Connect(std::string& error) = 0;
  // Sends one RFC 5424 message; may wait for acknowledgements first so that
  // no more than a window of messages is in flight. False when the
  // connection failed: it is then dropped.
  virtual bool Send(std::string_view message, std::string& error) = 0;
  // Waits until every message sent is acknowledged; a collector that makes
  // no progress for limit, or ends the connection, is a failure.
  virtual bool AwaitAcknowledgements(std::chrono::milliseconds limit, std::string& error) = 0;
  // How many of the messages sent since Connect the collector has
  // acknowledged, counted from the first: later ones are never counted while
  // an earlier one is not.
  virtual std::size_t Acknowledged() const = 0;
  // Ends the session in order where there is one (RELP close, waited for a
  // short time), then drops the connection. Nothing sent is acknowledged by
  // this.
  virtual void Close() = 0;
};

struct TransportAddress {
  enum class Kind { kRelp, kTls, kRelpOverTls } kind = Kind::kRelp;
  std::string host;
  std::string port;
};

// "relp://HOST:PORT", "tls://HOST:PORT" or "relp+tls://HOST:PORT" (HOST may
// be "[v6 address]"); nothing for any other text.
std::optional<TransportAddress> ParseTransportAddress(std::string_view url);

std::unique_ptr<MessageTransport> MakeMessageTransport(const TransportAddress& address,
                                                       const TlsSettings& tls);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_SHIP_MESSAGE_TRANSPORT_H_
