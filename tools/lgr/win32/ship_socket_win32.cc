#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <string>

#include "tools/lgr/ship/ship_socket.h"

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

// Over TCP a receive is posted as soon as the connection stands and stays
// posted until the collector's end: under Wine a reset that arrives while no
// receive waits is taken by the server behind the sockets, and the recv after
// it answers 0 as for an orderly end. A receive that already waits gets
// WSAECONNRESET, as on Windows, whenever the reset comes.
class WinsockSocket final : public ShipSocket {
 public:
  WinsockSocket(SOCKET handle, Transport transport) : ShipSocket(transport), handle_(handle) {
    if (transport == Transport::kTcp) StartReceiving();
  }
  ~WinsockSocket() override {
    if (receiving_ && !ReceiveEnded(0)) {
      CancelIoEx(reinterpret_cast<HANDLE>(handle_), &receive_);
      DWORD count = 0;
      DWORD flags = 0;
      WSAGetOverlappedResult(handle_, &receive_, &count, TRUE, &flags);
    }
    closesocket(handle_);
    if (receive_.hEvent != WSA_INVALID_EVENT) WSACloseEvent(receive_.hEvent);
  }

 protected:
  long SendSome(std::string_view bytes, std::string& error) override {
    const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20));
    const int sent = send(handle_, bytes.data(), chunk, 0);
    if (sent != SOCKET_ERROR) return sent;
    const int code = WSAGetLastError();
    error = code == WSAETIMEDOUT ? "the collector stopped reading" : Reason(code);
    return -1;
  }

  // A collector whose end is already here closed before it could see ours:
  // bytes that came after its close were reset, though its FIN came first.
  bool ShutDownSending(std::string& error) override {
    if (ReceiveEnded(0)) {
      const int received = ReceivedByte(error);
      if (received >= 0) {
        error = received == 0 ? "the collector closed the connection before the end of the batch"
                              : "the collector sent data";
      }
      return false;
    }
    if (shutdown(handle_, SD_SEND) == 0) return true;
    error = Reason(WSAGetLastError());
    return false;
  }

  int ReceiveByteWithin(std::chrono::milliseconds limit, std::string& error) override {
    if (!ReceiveEnded(static_cast<DWORD>(limit.count()))) {
      error = kNotConfirmedInTime;
      return -1;
    }
    return ReceivedByte(error);
  }

  // Windows has no count of bytes the peer has not yet acknowledged that
  // Wine provides; a reset reaches the posted receive.
  bool ClosedInOrder(std::chrono::milliseconds, std::string&) override { return true; }

 private:
  void StartReceiving() {
    receive_.hEvent = WSACreateEvent();
    if (receive_.hEvent == WSA_INVALID_EVENT) {
      receiveError_ = WSAGetLastError();
      return;
    }
    WSABUF buffer{1, &byte_};
    DWORD flags = 0;
    const bool started = WSARecv(handle_, &buffer, 1, nullptr, &flags, &receive_, nullptr) == 0 ||
                         WSAGetLastError() == WSA_IO_PENDING;
    if (started) {
      receiving_ = true;
    } else {
      receiveError_ = WSAGetLastError();
    }
  }

  // Whether the posted receive has completed, waiting up to milliseconds.
  bool ReceiveEnded(DWORD milliseconds) const {
    if (!receiving_) return true;
    return WSAWaitForMultipleEvents(1, &receive_.hEvent, FALSE, milliseconds, FALSE) ==
           WSA_WAIT_EVENT_0;
  }

  // Once the receive has ended: 1 for a byte, 0 for the end of the stream.
  int ReceivedByte(std::string& error) {
    DWORD count = 0;
    DWORD flags = 0;
    if (receiving_ && WSAGetOverlappedResult(handle_, &receive_, &count, FALSE, &flags)) {
      return static_cast<int>(count);
    }
    error = Reason(receiving_ ? WSAGetLastError() : receiveError_);
    return -1;
  }

  SOCKET handle_;
  WSAOVERLAPPED receive_{};
  char byte_ = 0;
  bool receiving_ = false;
  int receiveError_ = 0;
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

// Windows has no system log socket; lgr refuses unix:// before it gets here.
bool ShipSocket::SupportsLocalSockets() { return false; }

std::unique_ptr<ShipSocket> ShipSocket::Connect(const Endpoint& endpoint, std::string& error) {
  if (endpoint.transport == Transport::kUnix) {
    error = "local sockets are not available on Windows";
    return nullptr;
  }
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
