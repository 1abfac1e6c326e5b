#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <string>

#include "tools/lgr/ship/byte_stream.h"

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

class WinsockTcpStream final : public ByteStream {
 public:
  explicit WinsockTcpStream(SOCKET handle) : handle_(handle) {}
  ~WinsockTcpStream() override { closesocket(handle_); }

  bool Send(std::string_view bytes, std::string& error) override {
    while (!bytes.empty()) {
      const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20));
      const int sent = send(handle_, bytes.data(), chunk, 0);
      if (sent == SOCKET_ERROR) {
        const int code = WSAGetLastError();
        error = code == WSAETIMEDOUT ? "the collector stopped reading" : Reason(code);
        return false;
      }
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

  long Receive(char* buffer, std::size_t size, std::chrono::milliseconds limit,
               std::string& error) override {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(handle_, &readable);
    const long ms = static_cast<long>(limit.count());
    timeval timeout{ms / 1000, (ms % 1000) * 1000};
    const int ready = select(0, &readable, nullptr, nullptr, &timeout);
    if (ready == 0) return kTimedOut;
    if (ready == SOCKET_ERROR) {
      error = Reason(WSAGetLastError());
      return -1;
    }
    const int received =
        recv(handle_, buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 20)), 0);
    if (received == SOCKET_ERROR) {
      error = Reason(WSAGetLastError());
      return -1;
    }
    return received;
  }

  bool Finish(std::chrono::milliseconds, std::string& error) override {
    if (shutdown(handle_, SD_SEND) == 0) return true;
    error = Reason(WSAGetLastError());
    return false;
  }

  // Under Wine a reset that arrives while no receive waits reads as an
  // orderly end, and no call counts the bytes the peer has not acknowledged:
  // an end without more proof is never taken for one.
  bool EndedInOrder(std::chrono::milliseconds, std::string& error) override {
    error = "the collector closed the connection without answering lgr's close_notify, "
            "which lgr.exe cannot tell from a reset";
    return false;
  }

 private:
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
  // Acknowledgements and handshakes are small and answered at once.
  const BOOL noDelay = TRUE;
  setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
             sizeof noDelay);
  if (connect(handle, address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0) return handle;
  error = Reason(WSAGetLastError());
  closesocket(handle);
  return INVALID_SOCKET;
}

}  // namespace

std::unique_ptr<ByteStream> ConnectTcpStream(const std::string& host, const std::string& port,
                                             std::string& error) {
  if (!StartWinsock(error)) return nullptr;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* addresses = nullptr;
  const int resolved = getaddrinfo(host.c_str(), port.c_str(), &hints, &addresses);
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
  return std::make_unique<WinsockTcpStream>(handle);
}

}  // namespace lgr
