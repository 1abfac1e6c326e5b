/*
 * Resolves a host and port to a connected socket and can wait until the peer has acknowledged what
 * was sent. ConnectSocket tries the resolved addresses in order through ConnectOne and stops at
 * the first that connects; the caller then owns the descriptor. Failures come back as -1 or false
 * with a text in error.
 */
#include <netdb.h>
#include <netinet/in.h>
#include <linux/sockios.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "tools/lgr/posix/network_connect_posix.h"
#include "tools/lgr/ship/network_connect.h"

namespace lgr {
namespace {

constexpr int kSendTimeoutSeconds = 30;

int ConnectOne(const addrinfo& address, bool noDelay, std::string& error) {
  const int descriptor =
      socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC, address.ai_protocol);
  if (descriptor < 0) {
    error = SocketErrorText(errno);
    return -1;
  }
  // Set before connect because on Linux the send timeout bounds connect as well, so an address
  // that does not answer holds up the next one for 30 seconds at most.
  const timeval timeout{kSendTimeoutSeconds, 0};
  setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  if (noDelay) {
    const int on = 1;
    setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  if (connect(descriptor, address.ai_addr, address.ai_addrlen) == 0) return descriptor;
  // The text is taken before close, which may change errno.
  error = SocketErrorText(errno);
  close(descriptor);
  return -1;
}

}  // namespace

std::string SocketErrorText(int error) { return std::strerror(error); }

// Only the result tells success: if the first address fails and the second connects, error still
// holds the text of the first. When all fail, it holds that of the last.
std::intptr_t ConnectSocket(const std::string& host, const std::string& port, SocketKind kind,
                            bool noDelay, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = kind == SocketKind::kStream ? SOCK_STREAM : SOCK_DGRAM;
  addrinfo* addresses = nullptr;
  const int resolved = getaddrinfo(host.c_str(), port.c_str(), &hints, &addresses);
  if (resolved != 0) {
    // getaddrinfo returns codes of its own, which are not errno values, hence gai_strerror instead
    // of SocketErrorText.
    error = gai_strerror(resolved);
    return -1;
  }
  int descriptor = -1;
  for (const addrinfo* address = addresses; address != nullptr && descriptor < 0;
       address = address->ai_next) {
    // TCP_NODELAY is an option of TCP, so the wish is dropped for datagram sockets.
    descriptor = ConnectOne(*address, noDelay && kind == SocketKind::kStream, error);
  }
  freeaddrinfo(addresses);
  return descriptor;
}

bool SendQueueDrained(int descriptor, std::chrono::milliseconds limit,
                      std::chrono::milliseconds pause, std::string& error) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int pending = 0;
    int failure = 0;
    socklen_t length = sizeof failure;
    // The socket's error is looked at before the queue, so that a failed connection is reported
    // even if nothing is pending. Reading SO_ERROR also clears it.
    if (getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &failure, &length) != 0) failure = errno;
    if (failure == 0 && ioctl(descriptor, SIOCOUTQ, &pending) != 0) failure = errno;
    if (failure != 0) {
      error = SocketErrorText(failure);
      return false;
    }
    if (pending == 0) return true;
    // The deadline is checked after the look, so even a limit of zero gets one look and succeeds
    // if the queue is already empty.
    if (std::chrono::steady_clock::now() >= deadline) {
      error = "the collector did not acknowledge the end of the batch in time";
      return false;
    }
    std::this_thread::sleep_for(pause);
  }
}

}  // namespace lgr
