#include "tools/lgr/ship/ship_destination.h"

#include <chrono>
#include <cstdio>

#include "tools/lgr/read/input_file.h"
#include "tools/lgr/read/record_output.h"

namespace lgr {
namespace {

// Frames are gathered into writes of about this size.
constexpr std::size_t kWriteSize = 256 * 1024;
// How long the collector may go without reading more of a batch before it
// counts as gone.
constexpr std::chrono::seconds kAcknowledgementLimit(10);
// The largest UDP payload over IPv4; a longer message is cut to it.
constexpr std::size_t kDatagramLimit = 65507;

class TcpDestination final : public Destination {
 public:
  TcpDestination(Endpoint endpoint, Priority priority)
      : endpoint_(std::move(endpoint)), priority_(priority) {}

  bool Deliver(const std::vector<OutgoingRecord>& batch, std::string& error) override {
    const std::unique_ptr<ShipSocket> socket = ShipSocket::Connect(endpoint_, error);
    if (!socket) return false;
    std::string pending;
    for (const OutgoingRecord& record : batch) {
      pending += OctetCountedFrame(
          SyslogMessage(priority_, record.timestamp, *record.source, record.text));
      if (pending.size() >= kWriteSize && !SendAndClear(*socket, pending, error)) return false;
    }
    return SendAndClear(*socket, pending, error) &&
           socket->FinishAndAwaitPeer(kAcknowledgementLimit, error);
  }

 private:
  static bool SendAndClear(ShipSocket& socket, std::string& pending, std::string& error) {
    const bool sent = pending.empty() || socket.Send(pending, error);
    pending.clear();
    return sent;
  }

  Endpoint endpoint_;
  Priority priority_;
};

class UdpDestination final : public Destination {
 public:
  UdpDestination(Endpoint endpoint, Priority priority)
      : endpoint_(std::move(endpoint)), priority_(priority) {}

  bool Deliver(const std::vector<OutgoingRecord>& batch, std::string& error) override {
    if (!socket_) socket_ = ShipSocket::Connect(endpoint_, error);
    if (!socket_) return false;
    for (const OutgoingRecord& record : batch) {
      std::string message = SyslogMessage(priority_, record.timestamp, *record.source, record.text);
      if (message.size() > kDatagramLimit) {
        std::fprintf(stderr,
                     "lgr: %s%s #%d: a message of %zu bytes cut to the %zu a datagram holds\n",
                     AboutPath(record.source->file).c_str(), record.source->sessionName.c_str(),
                     record.source->number, message.size(), kDatagramLimit);
        message.resize(kDatagramLimit);
      }
      if (!socket_->Send(message, error)) {
        socket_.reset();
        return false;
      }
    }
    return true;
  }

 private:
  Endpoint endpoint_;
  Priority priority_;
  std::unique_ptr<ShipSocket> socket_;
};

class JsonDestination final : public Destination {
 public:
  bool Deliver(const std::vector<OutgoingRecord>& batch, std::string&) override {
    for (const OutgoingRecord& record : batch) {
      const RecordSource& source = *record.source;
      nlohmann::ordered_json object =
          JsonFor(SessionLabel{source.file, source.sessionName, source.number});
      SetLine(object, record.text);
      object["time"] = record.timestamp;
      object["host"] = source.hostName;
      WriteJsonLine(object);
    }
    return true;
  }
};

}  // namespace

std::optional<Endpoint> ParseEndpoint(std::string_view text) {
  Endpoint endpoint;
  if (text.substr(0, 6) == "tcp://") {
    endpoint.transport = Transport::kTcp;
  } else if (text.substr(0, 6) == "udp://") {
    endpoint.transport = Transport::kUdp;
  } else {
    return std::nullopt;
  }
  text.remove_prefix(6);
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size())
    return std::nullopt;
  std::string_view host = text.substr(0, colon);
  if (host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string_view port = text.substr(colon + 1);
  if (host.empty() || port.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  endpoint.host = host;
  endpoint.port = port;
  return endpoint;
}

std::unique_ptr<Destination> MakeSyslogDestination(const Endpoint& endpoint, Priority priority) {
  if (endpoint.transport == Transport::kUdp) {
    return std::make_unique<UdpDestination>(endpoint, priority);
  }
  return std::make_unique<TcpDestination>(endpoint, priority);
}

std::unique_ptr<Destination> MakeJsonDestination() { return std::make_unique<JsonDestination>(); }

}  // namespace lgr
