/*
 * Carries bytes over a connected TCP socket for callers that see only a ByteStream.
 * ConnectTcpStream makes the connection and hands the socket to the stream, which closes it when
 * destroyed. Sending repeats until all is taken, receiving waits for a limited time, and finishing
 * ends only the sending side.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <string>

#include "tools/lgr/ship/byte_stream.h"
#include "tools/lgr/ship/network_connect.h"

namespace lgr {
namespace {

class WinsockTcpStream final : public ByteStream {
 public:
  explicit WinsockTcpStream(SOCKET handle) : handle_(handle) {}
  ~WinsockTcpStream() override { closesocket(handle_); }

  bool Send(std::string_view bytes, std::string& error) override {
    while (!bytes.empty()) {
      // At most 1 MiB goes into one call, which keeps the length within int.
      const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20));
      const int sent = send(handle_, bytes.data(), chunk, 0);
      if (sent == SOCKET_ERROR) {
        const int code = WSAGetLastError();
        error = code == WSAETIMEDOUT ? "the collector stopped reading" : SocketErrorText(code);
        return false;
      }
      // send may take less than it was offered; the rest goes round again.
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

  // Returns the bytes read, 0 at the end of the stream, kTimedOut when nothing came within limit,
  // or -1 with error set.
  long Receive(char* buffer, std::size_t size, std::chrono::milliseconds limit,
               std::string& error) override {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(handle_, &readable);
    const long ms = static_cast<long>(limit.count());
    // Whole seconds and the rest in microseconds: 2500 ms becomes 2 and 500000.
    timeval timeout{ms / 1000, (ms % 1000) * 1000};
    // Winsock ignores the first argument, which elsewhere is the highest descriptor plus one.
    const int ready = select(0, &readable, nullptr, nullptr, &timeout);
    if (ready == 0) return kTimedOut;
    if (ready == SOCKET_ERROR) {
      error = SocketErrorText(WSAGetLastError());
      return -1;
    }
    const int received =
        recv(handle_, buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 20)), 0);
    if (received == SOCKET_ERROR) {
      error = SocketErrorText(WSAGetLastError());
      return -1;
    }
    return received;
  }

  // Nothing may be sent after this, though receiving still works. It does not wait for the
  // collector.
  bool Finish(std::chrono::milliseconds, std::string& error) override {
    if (shutdown(handle_, SD_SEND) == 0) return true;
    error = SocketErrorText(WSAGetLastError());
    return false;
  }

  // Under Wine a reset that arrives while no receive waits reads as an
  // orderly end, and no call counts the bytes the peer has not acknowledged:
  // an end without more proof is never taken for one.
  bool EndedInOrder(std::chrono::milliseconds, std::string& error) override {
    error =
        "the collector closed the connection without answering lgr's close_notify, "
        "which lgr.exe cannot tell from a reset";
    return false;
  }

 private:
  SOCKET handle_;
};

}  // namespace

// Returns null with error from ConnectSocket when no connection was made.
std::unique_ptr<ByteStream> ConnectTcpStream(const std::string& host, const std::string& port,
                                             std::string& error) {
  const std::intptr_t handle = ConnectSocket(host, port, SocketKind::kStream, true, error);
  if (handle == -1) return nullptr;
  return std::make_unique<WinsockTcpStream>(static_cast<SOCKET>(handle));
}

}  // namespace lgr
