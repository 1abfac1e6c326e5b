/*
 * Builds batch delivery on the few socket calls each platform supplies: a stream is written piece
 * by piece until nothing is left, then half-closed, and the peer's own close is awaited as the
 * confirmation.
 */
#include "tools/lgr/ship/ship_socket.h"

#include <algorithm>

namespace lgr {

bool ShipSocket::Send(std::string_view bytes, std::string& error) {
  while (!bytes.empty()) {
    const long sent = SendSome(bytes, error);
    if (sent < 0) return false;
    if (datagram()) return true;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool ShipSocket::FinishAndAwaitPeer(std::chrono::milliseconds limit, std::string& error) {
  if (datagram()) return true;
  if (!ShutDownSending(error)) return false;
  using Clock = std::chrono::steady_clock;
  // Waiting in slices of at most 100 ms gives the progress mark a regular look: with a limit of 5
  // s, a collector whose mark moves every 4 s keeps the wait alive.
  constexpr auto kProgressCheck = std::chrono::milliseconds(100);
  std::uint64_t mark = ProgressMark();
  Clock::time_point lastProgress = Clock::now();
  for (;;) {
    const int received = ReceiveByteWithin(std::min(limit, kProgressCheck), error);
    if (received == 0) return ClosedInOrder(limit, error);
    if (received > 0) {
      error = "the collector sent data";
      return false;
    }
    // A slice that ran out is the one failure that lets the loop go on.
    if (error != kNotConfirmedInTime) return false;
    const std::uint64_t now = ProgressMark();
    if (now != mark) {
      mark = now;
      lastProgress = Clock::now();
    } else if (Clock::now() - lastProgress >= limit) {
      return false;
    }
  }
}

}  // namespace lgr
