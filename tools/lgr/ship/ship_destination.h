// Where lgr ship sends records, and what it counts as their acknowledgement.
#ifndef LOGGER_TOOLS_LGR_SHIP_SHIP_DESTINATION_H_
#define LOGGER_TOOLS_LGR_SHIP_SHIP_DESTINATION_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/lgr/ship/ship_socket.h"
#include "tools/lgr/ship/syslog_message.h"

namespace lgr {

struct OutgoingRecord {
  std::shared_ptr<const RecordSource> source;
  std::string timestamp;  // when lgr read the record
  std::string text;
};

class Destination {
 public:
  virtual ~Destination() = default;
  // Sends the batch; true once the destination has acknowledged all of it.
  // False, with the reason in error, leaves it to be sent again.
  virtual bool Deliver(const std::vector<OutgoingRecord>& batch, std::string& error) = 0;
  // After a Deliver that failed: how many of the batch's records, from its
  // first, the destination has acknowledged all the same.
  virtual std::size_t Acknowledged() const { return 0; }
};

// "tcp://HOST:PORT" or "udp://HOST:PORT" (HOST may be "[v6 address]"), or
// "unix://PATH", a local socket such as the system log's /dev/log.
std::optional<Endpoint> ParseEndpoint(std::string_view text);

// TCP: one connection per batch, octet-counted frames, acknowledged when the
// collector closes its side after lgr has shut down its own (so it has read
// every byte). UDP: one datagram per record, acknowledged once sent. A local
// socket: as UDP when it is a datagram socket, as TCP when it is a stream
// (each message ended by a line feed instead of counted).
std::unique_ptr<Destination> MakeSyslogDestination(const Endpoint& endpoint, Priority priority);

// One JSON object per line on standard output, acknowledged once flushed.
std::unique_ptr<Destination> MakeJsonDestination();

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_SHIP_SHIP_DESTINATION_H_
