/*
 * Opens a connected stream or datagram socket to a host and port, and turns Winsock error codes
 * into text. ConnectSocket starts Winsock, resolves the name and passes the addresses to
 * ConnectOne in order until one connects. The caller receives the socket as an integer and has to
 * close it; -1 means failure, with the reason in error.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "tools/lgr/ship/network_connect.h"

namespace lgr {
namespace {

constexpr DWORD kSendTimeoutMilliseconds = 30000;

// Winsock is started once and left running until the process ends.
bool StartWinsock(std::string& error) {
  // The static keeps the first result, so a failed start is reported again on later calls, not
  // retried.
  static const int started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (started != 0) error = SocketErrorText(started);
  return started == 0;
}

SOCKET ConnectOne(const addrinfo& address, bool noDelay, std::string& error) {
  const SOCKET handle = socket(address.ai_family, address.ai_socktype, address.ai_protocol);
  if (handle == INVALID_SOCKET) {
    error = SocketErrorText(WSAGetLastError());
    return INVALID_SOCKET;
  }
  // On Windows this option takes a DWORD of milliseconds, not a timeval.
  const DWORD timeout = kSendTimeoutMilliseconds;
  setsockopt(handle, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout),
             sizeof timeout);
  if (noDelay) {
    const BOOL on = TRUE;
    setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  }
  // For a datagram socket, connect only fixes the peer address and sends nothing.
  if (connect(handle, address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0) return handle;
  // Read before closesocket, which could change the last error.
  error = SocketErrorText(WSAGetLastError());
  closesocket(handle);
  return INVALID_SOCKET;
}

}  // namespace

std::string SocketErrorText(int error) {
  char text[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
  std::string reason(text);
  // System messages end in a full stop and a line break, which would spoil a message that embeds
  // them.
  while (!reason.empty() &&
         (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) {
    reason.pop_back();
  }
  // A code without a system message still shows its number, as in "socket error 12345".
  return reason.empty() ? "socket error " + std::to_string(error) : reason;
}

std::intptr_t ConnectSocket(const std::string& host, const std::string& port, SocketKind kind,
                            bool noDelay, std::string& error) {
  if (!StartWinsock(error)) return -1;
  addrinfo hints{};
  // Accepts both IPv4 and IPv6 addresses.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = kind == SocketKind::kStream ? SOCK_STREAM : SOCK_DGRAM;
  addrinfo* addresses = nullptr;
  const int resolved = getaddrinfo(host.c_str(), port.c_str(), &hints, &addresses);
  if (resolved != 0) {
    error = SocketErrorText(resolved);
    return -1;
  }
  SOCKET handle = INVALID_SOCKET;
  // If every address fails, error holds the last one's reason; after a success it may still hold
  // an earlier failure, so judge by the return value.
  for (const addrinfo* address = addresses; address != nullptr && handle == INVALID_SOCKET;
       address = address->ai_next) {
    handle = ConnectOne(*address, noDelay && kind == SocketKind::kStream, error);
  }
  freeaddrinfo(addresses);
  return handle == INVALID_SOCKET ? -1 : static_cast<std::intptr_t>(handle);
}

}  // namespace lgr
