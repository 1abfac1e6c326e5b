#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <string>

#include "tools/lgr/ship/network_connect.h"
#include "tools/lgr/ship/ship_socket.h"

namespace lgr {
namespace {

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
    error = code == WSAETIMEDOUT ? "the collector stopped reading" : SocketErrorText(code);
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
    error = SocketErrorText(WSAGetLastError());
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
    error = SocketErrorText(receiving_ ? WSAGetLastError() : receiveError_);
    return -1;
  }

  SOCKET handle_;
  WSAOVERLAPPED receive_{};
  char byte_ = 0;
  bool receiving_ = false;
  int receiveError_ = 0;
};

}  // namespace

// Windows has no system log socket; lgr refuses unix:// before it gets here.
bool ShipSocket::SupportsLocalSockets() { return false; }

std::unique_ptr<ShipSocket> ShipSocket::Connect(const Endpoint& endpoint, std::string& error) {
  if (endpoint.transport == Transport::kUnix) {
    error = "local sockets are not available on Windows";
    return nullptr;
  }
  const SocketKind kind =
      endpoint.transport == Transport::kTcp ? SocketKind::kStream : SocketKind::kDatagram;
  const std::intptr_t handle = ConnectSocket(endpoint.host, endpoint.port, kind, false, error);
  if (handle == -1) return nullptr;
  return std::make_unique<WinsockSocket>(static_cast<SOCKET>(handle), endpoint.transport);
}

}  // namespace lgr
