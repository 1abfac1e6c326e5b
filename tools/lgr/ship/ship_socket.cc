#include "tools/lgr/ship/ship_socket.h"

namespace lgr {

bool ShipSocket::Send(std::string_view bytes, std::string& error) {
  while (!bytes.empty()) {
    const long sent = SendSome(bytes, error);
    if (sent < 0) return false;
    if (transport_ == Transport::kUdp) return true;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool ShipSocket::FinishAndAwaitPeer(std::chrono::milliseconds limit, std::string& error) {
  if (transport_ == Transport::kUdp) return true;
  if (!ShutDownSending(error)) return false;
  const int received = ReceiveByteWithin(limit, error);
  if (received > 0) error = "the collector sent data";
  return received == 0 && ClosedInOrder(limit, error);
}

}  // namespace lgr
