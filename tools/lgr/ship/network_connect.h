// Connecting to a collector by host and port, shared by the plain syslog
// sockets and the byte streams that carry RELP and TLS.
#ifndef LGR_SHIP_NETWORK_CONNECT_H_
#define LGR_SHIP_NETWORK_CONNECT_H_

#include <cstdint>
#include <string>

namespace lgr {

enum class SocketKind { kStream, kDatagram };

// Resolves host and port and connects a socket of that kind to the first
// address that takes it. Each send on it waits 30 s at most; with noDelay a
// stream sends small writes at once (acknowledgements and handshakes are
// small and answered at once). Answers the descriptor (a SOCKET on Windows),
// or -1 with error saying why.
std::intptr_t ConnectSocket(const std::string& host, const std::string& port, SocketKind kind,
                            bool noDelay, std::string& error);

// The system's text for a socket error number.
std::string SocketErrorText(int error);

}  // namespace lgr

#endif  // LGR_SHIP_NETWORK_CONNECT_H_
