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

bool SendAndClear(ShipSocket& socket, std::string& pending, std::string& error) {
  const bool sent = pending.empty() || socket.Send(pending, error);
  pending.clear();
  return sent;
}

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
  Endpoint endpoint_;
  Priority priority_;
};

// One datagram per record, from batch[sent] on, counting in sent each that
// the system took; a message longer than the socket takes is cut, and said
// so. False, with the reason, when a send failed.
bool SendDatagrams(ShipSocket& socket, const Priority& priority,
                   const std::vector<OutgoingRecord>& batch, std::size_t& sent,
                   std::string& error) {
  const std::size_t limit = socket.DatagramLimit();
  for (; sent < batch.size(); ++sent) {
    const OutgoingRecord& record = batch[sent];
    std::string message = SyslogMessage(priority, record.timestamp, *record.source, record.text);
    if (message.size() > limit) {
      std::fprintf(stderr,
                   "lgr: %s%s #%d: a message of %zu bytes cut to the %zu a datagram holds\n",
                   AboutPath(record.source->file).c_str(), record.source->sessionName.c_str(),
                   record.source->number, message.size(), limit);
      message.resize(limit);
    }
    if (!socket.Send(message, error)) return false;
  }
  return true;
}

class UdpDestination final : public Destination {
 public:
  UdpDestination(Endpoint endpoint, Priority priority)
      : endpoint_(std::move(endpoint)), priority_(priority) {}

  bool Deliver(const std::vector<OutgoingRecord>& batch, std::string& error) override {
    if (!socket_) socket_ = ShipSocket::Connect(endpoint_, error);
    if (!socket_) return false;
    if (SendDatagrams(*socket_, priority_, batch, sent_, error)) {
      sent_ = 0;
      return true;
    }
    socket_.reset();
    return false;
  }

  std::size_t Acknowledged() const override { return sent_; }

 private:
  Endpoint endpoint_;
  Priority priority_;
  std::unique_ptr<ShipSocket> socket_;
  // Of a batch whose Deliver failed, the datagrams sent: the next Deliver,
  // of the same batch, goes on after them.
  std::size_t sent_ = 0;
};

// The system log's socket. A datagram socket takes one message per record
// and a batch counts as delivered once the kernel has put every datagram in
// the collector's queue. A stream socket gets the messages as logger(1)
// writes them there, each ended by a line feed (collectors of local streams
// do not take octet counts), on a connection per batch that is acknowledged
// as over TCP: by the collector's close after it has read everything.
class LocalDestination final : public Destination {
 public:
  LocalDestination(Endpoint endpoint, Priority priority)
      : endpoint_(std::move(endpoint)), priority_(priority) {}

  // A failed Deliver is followed by another of the same batch, or by none.
  bool Deliver(const std::vector<OutgoingRecord>& batch, std::string& error) override {
    std::unique_ptr<ShipSocket> socket =
        socket_ ? std::move(socket_) : ShipSocket::Connect(endpoint_, error);
    if (!socket) return false;
    if (socket->datagram()) {
      if (!SendDatagrams(*socket, priority_, batch, sent_, error)) return false;
      sent_ = 0;
      socket_ = std::move(socket);
      return true;
    }
    // After datagrams, should the path have become a stream socket: the rest.
    std::string pending;
    for (std::size_t i = sent_; i < batch.size(); ++i) {
      const OutgoingRecord& record = batch[i];
      pending += SyslogMessage(priority_, record.timestamp, *record.source, record.text);
      pending += '\n';
      if (pending.size() >= kWriteSize && !SendAndClear(*socket, pending, error)) return false;
    }
    if (!SendAndClear(*socket, pending, error) ||
        !socket->FinishAndAwaitPeer(kAcknowledgementLimit, error)) {
      return false;
    }
    sent_ = 0;
    return true;
  }

  std::size_t Acknowledged() const override { return sent_; }

 private:
  Endpoint endpoint_;
  Priority priority_;
  std::unique_ptr<ShipSocket> socket_;  // a datagram socket, kept between batches
  std::size_t sent_ = 0;                // as UdpDestination's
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
  if (text.substr(0, 7) == "unix://") {
    if (text.size() == 7) return std::nullopt;
    endpoint.transport = Transport::kUnix;
    endpoint.path = text.substr(7);
    return endpoint;
  }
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
  if (endpoint.transport == Transport::kUnix) {
    return std::make_unique<LocalDestination>(endpoint, priority);
  }
  return std::make_unique<TcpDestination>(endpoint, priority);
}

std::unique_ptr<Destination> MakeJsonDestination() { return std::make_unique<JsonDestination>(); }

}  // namespace lgr
