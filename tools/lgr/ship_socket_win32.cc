#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

#include "tools/lgr/ship_socket.h"

namespace lgr {
namespace {

constexpr DWORD kSendTimeoutMilliseconds = 30000;

std::string Reason(int error) {
  char text[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
  std::string reason(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == '.')) {
    reason.pop_back();
  }
  return reason.empty() ? "socket error " + std::to_string(error) : reason;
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
  WinsockSocket(SOCKET handle, Transport transport) : handle_(handle), transport_(transport) {}
  ~WinsockSocket() override { closesocket(handle_); }

  bool Send(std::string_view bytes, std::string& error) override {
    while (!bytes.empty()) {
      const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20));
      const int sent = send(handle_, bytes.data(), chunk, 0);
      if (sent == SOCKET_ERROR) {
        const int code = WSAGetLastError();
        error = code == WSAETIMEDOUT ? "the collector stopped reading" : Reason(code);
        return false;
      }
      if (transport_ == Transport::kUdp) return true;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

  bool FinishAndAwaitPeer(std::chrono::milliseconds limit, std::string& error) override {
    if (transport_ == Transport::kUdp) return true;
    if (shutdown(handle_, SD_SEND) != 0) {
      error = Reason(WSAGetLastError());
      return false;
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(handle_, &readable);
    timeval timeout{static_cast<long>(limit.count() / 1000),
                    static_cast<long>(limit.count() % 1000 * 1000)};
    const int ready = select(0, &readable, nullptr, nullptr, &timeout);
    if (ready == 0) {
      error = "the collector did not confirm the end of the batch in time";
      return false;
    }
    char byte;
    const int got = ready < 0 ? SOCKET_ERROR : recv(handle_, &byte, 1, 0);
    if (got == 0) return true;
    error = got < 0 ? Reason(WSAGetLastError()) : "the collector sent data";
    return false;
  }

 private:
  SOCKET handle_;
  Transport transport_;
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
