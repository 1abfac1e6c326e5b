// The network as lgr ship needs it: one connected socket to a collector.
// ship_socket_posix.cc and ship_socket_win32.cc implement it; neither throws.
#ifndef LOGGER_TOOLS_LGR_SHIP_SOCKET_H_
#define LOGGER_TOOLS_LGR_SHIP_SOCKET_H_

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace lgr {

enum class Transport { kTcp, kUdp };

struct Endpoint {
  Transport transport = Transport::kTcp;
  std::string host;
  std::string port;
};

class ShipSocket {
 public:
  // Resolves and connects to the first address that answers; nothing, with
  // the reason in error, when none does. A UDP socket is "connected" as soon
  // as an address resolves.
  static std::unique_ptr<ShipSocket> Connect(const Endpoint& endpoint, std::string& error);
  virtual ~ShipSocket() = default;

  // TCP: writes every byte, resuming after a signal. UDP: one datagram.
  // False, with the reason in error, when the peer is gone or the send timed
  // out.
  virtual bool Send(std::string_view bytes, std::string& error) = 0;

  // TCP: shuts down sending, then waits up to limit for the peer to close its
  // side. The peer closes only after it has read every byte before the
  // shutdown, so true means the collector itself has taken them all; a reset,
  // stray data or the time running out is false. UDP: true.
  virtual bool FinishAndAwaitPeer(std::chrono::milliseconds limit, std::string& error) = 0;
};

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_SHIP_SOCKET_H_
