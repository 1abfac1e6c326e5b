// How a TCP connection of this process ended, as the system's connection
// table tells it. Windows programs under Wine cannot learn it from the socket:
// the server behind Wine's sockets takes the pending error when a reset
// arrives after shutdown(SD_SEND), so recv, select, SO_ERROR and FD_CLOSE all
// report the reset as an orderly end. The table does not lose it: the side
// that sent the first FIN holds an orderly end in TIME_WAIT, while a reset
// takes the connection out of the table at once.
#ifndef LOGGER_TOOLS_LGR_TCP_CLOSE_WIN32_H_
#define LOGGER_TOOLS_LGR_TCP_CLOSE_WIN32_H_

#include <winsock2.h>

#include <chrono>
#include <string>

namespace lgr {

enum class TcpClose {
  kInOrder,     // both ends sent FIN, ours first: the table holds it in TIME_WAIT
  kNotInOrder,  // a reset, or the peer closed before it saw our end
  kUnknown,     // the table could not be read; the reason is in error
};

// Called once the peer's end has been read on a connection between local and
// remote. Waits up to limit while the closing handshake is still under way.
TcpClose HowTcpConnectionClosed(const sockaddr_storage& local, const sockaddr_storage& remote,
                                std::chrono::milliseconds limit, std::string& error);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_TCP_CLOSE_WIN32_H_
