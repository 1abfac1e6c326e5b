/*
 * Relays each accepted connection to the upstream port at a limited rate, one thread per
 * connection. The constructor opens the listener on a port that the system picks and starts the
 * acceptor thread, which starts a Forward thread for each sender. The threads share stopping_,
 * which they poll between short waits, so that the destructor can join them.
 */
#include "tests/tools/support/slow_proxy_posix.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace tools_test {
namespace {

// The rate is kept per slice: each 50 ms a connection may pass on its share of bytesPerSecond_.
constexpr auto kSlice = std::chrono::milliseconds(50);

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

bool SendAll(int descriptor, const char* data, std::size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a broken connection into an error return; otherwise SIGPIPE would end the
    // whole test process.
    const ssize_t sent = send(descriptor, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

bool Readable(int descriptor, int milliseconds) {
  pollfd watched{descriptor, POLLIN, 0};
  return poll(&watched, 1, milliseconds) > 0;
}

}  // namespace

SlowProxy::SlowProxy(int upstreamPort, std::size_t bytesPerSecond)
    : upstreamPort_(upstreamPort), bytesPerSecond_(bytesPerSecond) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int receiveBuffer = 32 * 1024;
  // Set before listen, because accepted sockets take their buffer size from the listener.
  setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in address = Loopback(0);
  bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listener_, 16);
  socklen_t length = sizeof address;
  // Binding to port 0 let the system choose; this reads back its choice for url().
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { Accept(); });
}

SlowProxy::~SlowProxy() {
  stopping_ = true;
  // The acceptor goes first: it alone adds to forwarders_, so the vector no longer changes once it
  // has been joined.
  acceptor_.join();
  for (std::thread& forwarder : forwarders_) forwarder.join();
  close(listener_);
}

void SlowProxy::Accept() {
  while (!stopping_) {
    // The short wait lets the loop notice stopping_ even when nobody connects.
    if (!Readable(listener_, 50)) continue;
    const int sender = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (sender < 0) continue;
    ++connections_;
    forwarders_.emplace_back([this, sender] { Forward(sender); });
  }
}

// A small receive buffer, so that the sender's bytes wait on its side and
// its progress shows as the proxy reads.
void SlowProxy::Forward(int sender) {
  const int upstream = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = Loopback(upstreamPort_);
  if (connect(upstream, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(upstream);
    close(sender);
    return;
  }
  // 100000 bytes per second give 100000 * 50 / 1000 = 5000 bytes a slice. The rate has to be at
  // least 20 for a slice to hold one byte.
  const std::size_t perSlice = bytesPerSecond_ * kSlice.count() / 1000;
  std::vector<char> buffer(perSlice);
  bool ended = false;
  while (!stopping_ && !ended) {
    const auto start = std::chrono::steady_clock::now();
    std::size_t taken = 0;
    while (taken < perSlice && Readable(sender, 10)) {
      const ssize_t got = recv(sender, buffer.data() + taken, perSlice - taken, 0);
      if (got <= 0) {
        ended = true;
        break;
      }
      taken += static_cast<std::size_t>(got);
    }
    // Bytes taken in the same slice as the sender's end are still passed on before the loop stops.
    if (taken > 0 && !SendAll(upstream, buffer.data(), taken)) break;
    // Counted from the slice's start, so time spent reading and sending is part of the 50 ms.
    std::this_thread::sleep_until(start + kSlice);
  }
  // The collector's close, after it has read everything, is passed on.
  shutdown(upstream, SHUT_WR);
  char byte;
  // Anything the upstream sends is read and dropped; only its end or an error, recv returning 0 or
  // less, lets the sender's side close.
  while (!stopping_ && !(Readable(upstream, 50) && recv(upstream, &byte, 1, 0) <= 0)) {
  }
  close(upstream);
  close(sender);
}

}  // namespace tools_test
