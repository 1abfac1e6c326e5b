// A connected byte stream to a collector, plain TCP or TLS over it: what the
// RELP and TLS transports are built on. Nothing here throws.
#ifndef LOGGER_TOOLS_LGR_SHIP_BYTE_STREAM_H_
#define LOGGER_TOOLS_LGR_SHIP_BYTE_STREAM_H_

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace lgr {

class ByteStream {
 public:
  // What Receive answers when the limit ran out with nothing received.
  static constexpr long kTimedOut = -2;

  virtual ~ByteStream() = default;
  // Writes every byte; false with the reason in error when the peer is gone
  // or stopped reading for the send limit (30 s).
  virtual bool Send(std::string_view bytes, std::string& error) = 0;
  // Waits up to limit for bytes: their count, 0 at the orderly end of the
  // stream, kTimedOut, or -1 with the reason in error.
  virtual long Receive(char* buffer, std::size_t size, std::chrono::milliseconds limit,
                       std::string& error) = 0;
  // Ends the stream in order and waits up to limit for the peer to end its
  // side: for TLS, true only once the peer's close_notify came, which it
  // sends only after it has read every record before ours. Plain TCP: sends
  // FIN and answers true.
  virtual bool Finish(std::chrono::milliseconds limit, std::string& error) = 0;
  // After Receive answered the end of the stream: whether the end was
  // orderly, not a reset that the system let through as one. A peer that
  // closes with bytes unread resets the connection, so an orderly end means
  // it read everything. Waits at most limit for the closing handshake.
  virtual bool EndedInOrder(std::chrono::milliseconds limit, std::string& error) = 0;
};

// Resolves host and connects over TCP to the first address that answers.
// posix/tcp_stream_posix.cc and win32/tcp_stream_win32.cc.
std::unique_ptr<ByteStream> ConnectTcpStream(const std::string& host, const std::string& port,
                                             std::string& error);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_SHIP_BYTE_STREAM_H_
