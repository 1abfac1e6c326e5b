#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <linux/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "tools/lgr/posix/network_connect_posix.h"
#include "tools/lgr/ship/network_connect.h"
#include "tools/lgr/ship/ship_socket.h"

namespace lgr {
namespace {

constexpr int kSendTimeoutSeconds = 30;
constexpr auto kAcknowledgementCheck = std::chrono::milliseconds(1);

std::string Reason(int error) { return std::strerror(error); }

// Linux refuses a local datagram longer than the sender's buffer less this.
constexpr std::size_t kLocalDatagramOverhead = 32;

class PosixSocket final : public ShipSocket {
 public:
  PosixSocket(int descriptor, Transport transport, bool local = false)
      : ShipSocket(transport), descriptor_(descriptor), local_(local) {}
  ~PosixSocket() override { close(descriptor_); }

  std::size_t DatagramLimit() const override {
    if (!local_) return ShipSocket::DatagramLimit();
    int buffer = 0;
    socklen_t length = sizeof buffer;
    if (getsockopt(descriptor_, SOL_SOCKET, SO_SNDBUF, &buffer, &length) != 0 ||
        buffer <= static_cast<int>(kLocalDatagramOverhead)) {
      return ShipSocket::DatagramLimit();
    }
    return static_cast<std::size_t>(buffer) - kLocalDatagramOverhead;
  }

 protected:
  long SendSome(std::string_view bytes, std::string& error) override {
    ssize_t sent;
    while ((sent = send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL)) < 0 &&
           errno == EINTR) {
    }
    if (sent < 0) error = errno == EAGAIN ? "the collector stopped reading" : Reason(errno);
    return static_cast<long>(sent);
  }

  bool ShutDownSending(std::string& error) override {
    if (shutdown(descriptor_, SHUT_WR) == 0) return true;
    error = Reason(errno);
    return false;
  }

  // After a signal the whole limit starts again: a stop request is one or two
  // signals, so the wait stays bounded.
  int ReceiveByteWithin(std::chrono::milliseconds limit, std::string& error) override {
    pollfd readable{descriptor_, POLLIN, 0};
    int ready;
    while ((ready = poll(&readable, 1, static_cast<int>(limit.count()))) < 0 && errno == EINTR) {
    }
    if (ready <= 0) {
      error = ready == 0 ? kNotConfirmedInTime : Reason(errno);
      return -1;
    }
    char byte;
    ssize_t received;
    while ((received = recv(descriptor_, &byte, 1, 0)) < 0 && errno == EINTR) {
    }
    if (received < 0) error = Reason(errno);
    return static_cast<int>(received);
  }

  // Once the peer's FIN is in, recv answers 0 even when a reset follows: a
  // collector that closed before the last bytes came answers them with a
  // reset, one round trip later. Until the peer has acknowledged every byte
  // and our FIN, the end is not proven; a reset shows as SO_ERROR.
  bool ClosedInOrder(std::chrono::milliseconds limit, std::string& error) override {
    return SendQueueDrained(descriptor_, limit, kAcknowledgementCheck, error);
  }

  // On 127.0.0.1 every byte is acknowledged by the collector's system at
  // once; what shows the collector itself reading is its receive window
  // opening again. On a local stream the bytes the collector has not read
  // yet are the sender's until it does, so their count alone shows it.
  std::uint64_t ProgressMark() override {
    int pending = 0;
    ioctl(descriptor_, SIOCOUTQ, &pending);
    if (local_) return static_cast<std::uint64_t>(pending);
    struct tcp_info info {};
    socklen_t length = sizeof info;
    if (getsockopt(descriptor_, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return 0;
    return (static_cast<std::uint64_t>(info.tcpi_snd_wnd) << 32) ^ info.tcpi_bytes_acked ^
           (static_cast<std::uint64_t>(pending) << 16);
  }

 private:
  int descriptor_;
  bool local_;
};

// A path that is a stream socket refuses a datagram socket with EPROTOTYPE.
constexpr int kOtherType = -2;

int ConnectLocal(const std::string& path, int type, std::string& error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    error = "the socket path is longer than the system allows";
    return -1;
  }
  std::memcpy(address.sun_path, path.data(), path.size());
  const int descriptor = socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
  if (descriptor < 0) {
    error = Reason(errno);
    return -1;
  }
  const timeval timeout{kSendTimeoutSeconds, 0};
  setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  int connected;
  while ((connected = connect(descriptor, reinterpret_cast<const sockaddr*>(&address),
                              sizeof address)) != 0 &&
         errno == EINTR) {
  }
  if (connected == 0) return descriptor;
  error = Reason(errno);
  const int failure = errno;
  close(descriptor);
  return failure == EPROTOTYPE ? kOtherType : -1;
}

std::unique_ptr<ShipSocket> ConnectLocalSocket(const std::string& path, std::string& error) {
  int descriptor = ConnectLocal(path, SOCK_DGRAM, error);
  if (descriptor >= 0) return std::make_unique<PosixSocket>(descriptor, Transport::kUdp, true);
  if (descriptor != kOtherType) return nullptr;
  descriptor = ConnectLocal(path, SOCK_STREAM, error);
  if (descriptor < 0) return nullptr;
  return std::make_unique<PosixSocket>(descriptor, Transport::kTcp, true);
}

}  // namespace

bool ShipSocket::SupportsLocalSockets() { return true; }

std::unique_ptr<ShipSocket> ShipSocket::Connect(const Endpoint& endpoint, std::string& error) {
  if (endpoint.transport == Transport::kUnix) return ConnectLocalSocket(endpoint.path, error);
  const SocketKind kind =
      endpoint.transport == Transport::kTcp ? SocketKind::kStream : SocketKind::kDatagram;
  const std::intptr_t descriptor = ConnectSocket(endpoint.host, endpoint.port, kind, false, error);
  if (descriptor == -1) return nullptr;
  return std::make_unique<PosixSocket>(static_cast<int>(descriptor), endpoint.transport);
}

}  // namespace lgr
