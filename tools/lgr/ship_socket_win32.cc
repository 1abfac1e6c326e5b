#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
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
  while (!reason.empty() &&
         (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) {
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
  WinsockSocket(SOCKET handle, Transport transport) : ShipSocket(transport), handle_(handle) {}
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

  // A peer whose end is already here closed before it could see ours: the
  // bytes that came after its close were reset, though a recv after its FIN
  // answers 0 all the same.
  bool ShutDownSending(std::string& error) override {
    if (PeerHasEnded(error)) return false;
    if (shutdown(handle_, SD_SEND) == 0) return true;
    error = Reason(WSAGetLastError());
    return false;
  }

  // A blocking recv, not select and then recv: when a reset comes after
  // shutdown(SD_SEND), Wine's select takes the pending error, and the recv
  // after it answers 0 as for an orderly end; a recv already waiting gets
  // WSAECONNRESET, as on Windows.
  int ReceiveByteWithin(std::chrono::milliseconds limit, std::string& error) override {
    const DWORD timeout = static_cast<DWORD>(limit.count());
    if (setsockopt(handle_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
                   sizeof timeout) != 0) {
      error = Reason(WSAGetLastError());
      return -1;
    }
    char byte;
    const int received = recv(handle_, &byte, 1, 0);
    if (received != SOCKET_ERROR) return received;
    const int code = WSAGetLastError();
    error = code == WSAETIMEDOUT ? kNotConfirmedInTime : Reason(code);
    return -1;
  }

  // Windows has no count of bytes the peer has not yet acknowledged that
  // Wine provides; a reset reaches the recv above.
  bool ClosedInOrder(std::chrono::milliseconds, std::string&) override { return true; }

 private:
  bool PeerHasEnded(std::string& error) {
    u_long nonBlocking = 1;
    ioctlsocket(handle_, FIONBIO, &nonBlocking);
    char byte;
    const int peeked = recv(handle_, &byte, 1, MSG_PEEK);
    const int code = peeked == SOCKET_ERROR ? WSAGetLastError() : 0;
    nonBlocking = 0;
    ioctlsocket(handle_, FIONBIO, &nonBlocking);
    if (code == WSAEWOULDBLOCK) return false;
    if (peeked == 0) {
      error = "the collector closed the connection before the end of the batch";
    } else {
      error = peeked > 0 ? "the collector sent data" : Reason(code);
    }
    return true;
  }

  SOCKET handle_;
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
