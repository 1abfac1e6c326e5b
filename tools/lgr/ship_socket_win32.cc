#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <string>

#include "tools/lgr/ship_socket.h"
#include "tools/lgr/tcp_close_win32.h"

namespace lgr {
namespace {

constexpr DWORD kSendTimeoutMilliseconds = 30000;

std::string Reason(int error) {
  char text[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
  std::string reason(text);
  while (!reason.empty() &&
         (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) {
    reason.pop_back();
  }
  return reason.empty() ? "socket error " + std::to_string(error) : reason;
}

// Windows reports a reset through recv itself (WSAECONNRESET). Wine's sockets
// let one that arrives after shutdown(SD_SEND) through as an orderly end, so
// there, and only there, the connection table is asked how it ended.
bool SocketsHideResets() {
  static const bool wine = [] {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  }();
  return wine;
}

// Winsock is started once and left running until the process ends.
bool StartWinsock(std::string& error) {
  static const int started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (started != 0) error = Reason(started);
  return started == 0;
}

class WinsockSocket final : public ShipSocket {
 public:
  WinsockSocket(SOCKET handle, Transport transport) : ShipSocket(transport), handle_(handle) {
    // Taken now: once the connection is gone the socket no longer tells them.
    int length = sizeof local_;
    getsockname(handle_, reinterpret_cast<sockaddr*>(&local_), &length);
    length = sizeof remote_;
    getpeername(handle_, reinterpret_cast<sockaddr*>(&remote_), &length);
  }
  ~WinsockSocket() override { closesocket(handle_); }

 protected:
  long SendSome(std::string_view bytes, std::string& error) override {
    const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20));
    const int sent = send(handle_, bytes.data(), chunk, 0);
    if (sent != SOCKET_ERROR) return sent;
    const int code = WSAGetLastError();
    error = code == WSAETIMEDOUT ? "the collector stopped reading" : Reason(code);
    return -1;
  }

  bool ShutDownSending(std::string& error) override {
    if (shutdown(handle_, SD_SEND) == 0) return true;
    error = Reason(WSAGetLastError());
    return false;
  }

  int WaitReadable(std::chrono::milliseconds limit, std::string& error) override {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(handle_, &readable);
    timeval timeout{static_cast<long>(limit.count() / 1000),
                    static_cast<long>(limit.count() % 1000 * 1000)};
    const int ready = select(0, &readable, nullptr, nullptr, &timeout);
    if (ready == SOCKET_ERROR) {
      error = Reason(WSAGetLastError());
      return -1;
    }
    return ready;
  }

  int ReceiveByte(std::string& error) override {
    char byte;
    const int received = recv(handle_, &byte, 1, 0);
    if (received != SOCKET_ERROR) return received;
    error = Reason(WSAGetLastError());
    return -1;
  }

  bool ClosedInOrder(std::chrono::milliseconds limit, std::string& error) override {
    if (!SocketsHideResets()) return true;
    switch (HowTcpConnectionClosed(local_, remote_, limit, error)) {
      case TcpClose::kInOrder:
        return true;
      case TcpClose::kNotInOrder:
        error = "the collector closed the connection before it had read the whole batch";
        return false;
      case TcpClose::kUnknown:
        return false;
    }
    return false;
  }

 private:
  SOCKET handle_;
  sockaddr_storage local_{};
  sockaddr_storage remote_{};
};

SOCKET ConnectOne(const addrinfo& address, std::string& error) {
  const SOCKET handle = socket(address.ai_family, address.ai_socktype, address.ai_protocol);
  if (handle == INVALID_SOCKET) {
    error = Reason(WSAGetLastError());
    return INVALID_SOCKET;
  }
  const DWORD timeout = kSendTimeoutMilliseconds;
  setsockopt(handle, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout),
             sizeof timeout);
  if (connect(handle, address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0) return handle;
  error = Reason(WSAGetLastError());
  closesocket(handle);
  return INVALID_SOCKET;
}

}  // namespace

std::unique_ptr<ShipSocket> ShipSocket::Connect(const Endpoint& endpoint, std::string& error) {
  if (!StartWinsock(error)) return nullptr;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = endpoint.transport == Transport::kTcp ? SOCK_STREAM : SOCK_DGRAM;
  addrinfo* addresses = nullptr;
  const int resolved =
      getaddrinfo(endpoint.host.c_str(), endpoint.port.c_str(), &hints, &addresses);
  if (resolved != 0) {
    error = Reason(resolved);
    return nullptr;
  }
  SOCKET handle = INVALID_SOCKET;
  for (const addrinfo* address = addresses; address != nullptr && handle == INVALID_SOCKET;
       address = address->ai_next) {
    handle = ConnectOne(*address, error);
  }
  freeaddrinfo(addresses);
  if (handle == INVALID_SOCKET) return nullptr;
  return std::make_unique<WinsockSocket>(handle, endpoint.transport);
}

}  // namespace lgr
