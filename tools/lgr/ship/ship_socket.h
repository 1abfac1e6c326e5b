// The network as lgr ship needs it: one connected socket to a collector.
// This file and ship_socket.cc hold what is the same everywhere;
// ship_socket_posix.cc and ship_socket_win32.cc the few calls that differ.
// Nothing here throws.
#ifndef LOGGER_TOOLS_LGR_SHIP_SHIP_SOCKET_H_
#define LOGGER_TOOLS_LGR_SHIP_SHIP_SOCKET_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lgr {

// kUnix is a local socket (the system log's /dev/log): a datagram socket, or
// a stream socket where the path is one.
enum class Transport { kTcp, kUdp, kUnix };

struct Endpoint {
  Transport transport = Transport::kTcp;
  std::string host;
  std::string port;
  std::string path;  // kUnix
};

class ShipSocket {
 public:
  // Resolves and connects to the first address that answers; nothing, with
  // the reason in error, when none does. A UDP socket is "connected" as soon
  // as an address resolves. Sending times out after 30 s, so that a
  // collector that stops reading cannot hang the shipper.
  // A local socket is tried as a datagram socket first and, when the path is
  // a stream socket (EPROTOTYPE), as a stream, as logger(1) does.
  static std::unique_ptr<ShipSocket> Connect(const Endpoint& endpoint, std::string& error);
  // Whether this system has local syslog sockets to send to (not Windows).
  static bool SupportsLocalSockets();
  virtual ~ShipSocket() = default;

  // Whether each Send is one datagram (UDP, a local datagram socket) rather
  // than part of a stream.
  bool datagram() const { return transport_ == Transport::kUdp; }
  // The longest datagram the socket takes: the largest UDP payload over IPv4,
  // or for a local socket what its send buffer holds.
  virtual std::size_t DatagramLimit() const { return 65507; }

  // A stream: writes every byte. A datagram socket: one datagram. False,
  // with the reason in error, when the peer is gone or the send timed out.
  bool Send(std::string_view bytes, std::string& error);

  // A stream: shuts down sending, then waits for the peer to close its side, as
  // long as it makes progress: the wait fails once limit has passed since the
  // last sign that the collector read more (a slow collector draining a large
  // batch still gets to its end). The peer closes only after it has read every byte before the
  // shutdown, so true means the collector itself has taken them all; a reset,
  // stray data or the time running out is false. A peer that closes with
  // bytes still unread resets the connection instead, so an end that turns
  // out not to be orderly is false too. A datagram socket: true.
  bool FinishAndAwaitPeer(std::chrono::milliseconds limit, std::string& error);

 protected:
  // kTcp for any stream socket, kUdp for any datagram socket.
  explicit ShipSocket(Transport transport) : transport_(transport) {}

  // The system's calls, each resuming after a signal by itself. Answer -1
  // with the reason in error on failure.
  // The count of bytes sent, at least 1.
  virtual long SendSome(std::string_view bytes, std::string& error) = 0;
  virtual bool ShutDownSending(std::string& error) = 0;
  // Waits up to limit for one byte: 1 for a byte, 0 for the end of the
  // stream; the time running out is a failure (kNotConfirmedInTime).
  virtual int ReceiveByteWithin(std::chrono::milliseconds limit, std::string& error) = 0;
  // After the end of the stream was read: whether the connection closed in
  // order, so that the end was not a reset that the system let through as
  // one. Waits at most limit for the closing handshake to finish.
  virtual bool ClosedInOrder(std::chrono::milliseconds limit, std::string& error) = 0;
  // A value that changes whenever the collector shows progress with what was
  // sent (bytes acknowledged, its receive window opening as it reads); the
  // same value always where the system tells nothing of the kind.
  virtual std::uint64_t ProgressMark() { return 0; }

  static constexpr char kNotConfirmedInTime[] =
      "the collector did not confirm the end of the batch in time";

 private:
  Transport transport_;
};

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_SHIP_SHIP_SOCKET_H_
