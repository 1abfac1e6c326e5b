// What the Linux sockets to a collector share beyond connecting.
#ifndef LGR_POSIX_NETWORK_CONNECT_POSIX_H_
#define LGR_POSIX_NETWORK_CONNECT_POSIX_H_

#include <chrono>
#include <string>

namespace lgr {

// Once the peer's FIN is in, recv answers 0 even when a reset follows. Until
// the peer has acknowledged every byte (an empty send queue) the end is not
// proven; a reset shows as SO_ERROR. Looks every `pause` until the queue is
// empty (true), the socket has an error or `limit` has passed (false, error
// set).
bool SendQueueDrained(int descriptor, std::chrono::milliseconds limit,
                      std::chrono::milliseconds pause, std::string& error);

}  // namespace lgr

#endif  // LGR_POSIX_NETWORK_CONNECT_POSIX_H_
