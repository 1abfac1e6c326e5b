/*
 * Connects a blocking TCP or UDP socket to a collector and carries batches over it. Each resolved
 * address is tried in turn, and the first descriptor that connects passes to a socket object,
 * which closes it when destroyed. Over TCP, a batch is sent in full and then confirmed by the
 * collector closing its side, after which the socket can send no more. Failures come back as text
 * in error.
 */
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/lgr/ship_socket.h"

namespace lgr {
namespace {

// A collector that stops reading must not hang the shipper forever.
constexpr int kSendTimeoutSeconds = 30;

std::string Reason(int error) { return std::strerror(error); }

class PosixSocket final : public ShipSocket {
 public:
  PosixSocket(int descriptor, Transport transport)
      : descriptor_(descriptor), transport_(transport) {}
  ~PosixSocket() override { close(descriptor_); }

  bool Send(std::string_view bytes, std::string& error) override {
    while (!bytes.empty()) {
      // MSG_NOSIGNAL turns a vanished peer into an EPIPE error; without it, SIGPIPE would by
      // default end the process.
      const ssize_t sent = send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent < 0) {
        // On this blocking socket EAGAIN means that the send timeout set in ConnectOne ran out.
        error = errno == EAGAIN ? "the collector stopped reading" : Reason(errno);
        return false;
      }
      // A datagram goes out whole or not at all, so there is no remainder to send.
      if (transport_ == Transport::kUdp) return true;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

  bool FinishAndAwaitPeer(std::chrono::milliseconds limit, std::string& error) override {
    if (transport_ == Transport::kUdp) return true;
    if (shutdown(descriptor_, SHUT_WR) != 0) {
      error = Reason(errno);
      return false;
    }
    // A fixed deadline keeps signals from stretching the wait: after an interruption, poll gets
    // only the time still left.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd readable{descriptor_, POLLIN, 0};
      const int ready = poll(&readable, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      char byte;
      const ssize_t got = recv(descriptor_, &byte, 1, 0);
      // Zero bytes is the peer's end of stream, the one outcome that confirms the batch.
      if (got == 0) return true;
      if (got < 0 && errno == EINTR) continue;
      error = got < 0 ? Reason(errno) : "the collector sent data";
      return false;
    }
    error = "the collector did not confirm the end of the batch in time";
    return false;
  }

 private:
  int descriptor_;
  Transport transport_;
};

int ConnectOne(const addrinfo& address, std::string& error) {
  const int descriptor = socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC,
                                address.ai_protocol);
  if (descriptor < 0) {
    error = Reason(errno);
    return -1;
  }
  const timeval timeout{kSendTimeoutSeconds, 0};
  // Set before connect because on Linux this timeout bounds the connection attempt as well as
  // later sends.
  setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  int result;
  while ((result = connect(descriptor, address.ai_addr, address.ai_addrlen)) != 0 &&
         errno == EINTR) {
  }
  if (result == 0) return descriptor;
  error = Reason(errno);
  close(descriptor);
  return -1;
}

}  // namespace

std::unique_ptr<ShipSocket> ShipSocket::Connect(const Endpoint& endpoint, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = endpoint.transport == Transport::kTcp ? SOCK_STREAM : SOCK_DGRAM;
  addrinfo* addresses = nullptr;
  const int resolved =
      getaddrinfo(endpoint.host.c_str(), endpoint.port.c_str(), &hints, &addresses);
  if (resolved != 0) {
    // The resolver has its own error codes, which strerror would misread.
    error = gai_strerror(resolved);
    return nullptr;
  }
  int descriptor = -1;
  // When every address fails, error keeps the reason of the last one tried.
  for (const addrinfo* address = addresses; address != nullptr && descriptor < 0;
       address = address->ai_next) {
    descriptor = ConnectOne(*address, error);
  }
  freeaddrinfo(addresses);
  if (descriptor < 0) return nullptr;
  return std::make_unique<PosixSocket>(descriptor, endpoint.transport);
}

}  // namespace lgr
