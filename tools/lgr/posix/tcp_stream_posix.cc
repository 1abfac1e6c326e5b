/*
 * Carries bytes over a connected TCP socket, with a limit on the wait for incoming data.
 * ConnectTcpStream makes the connection and hands the descriptor to the stream, which closes it
 * when destroyed. Finish ends the sending direction but leaves Receive usable, so the peer's
 * answer or end can still be read.
 */
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "tools/lgr/ship/byte_stream.h"
#include "tools/lgr/posix/network_connect_posix.h"
#include "tools/lgr/ship/network_connect.h"

namespace lgr {
namespace {

class PosixTcpStream final : public ByteStream {
 public:
  explicit PosixTcpStream(int descriptor) : descriptor_(descriptor) {}
  ~PosixTcpStream() override { close(descriptor_); }

  bool Send(std::string_view bytes, std::string& error) override {
    while (!bytes.empty()) {
      // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a SIGPIPE
      // that could end the process. send may take part of the bytes, so the loop goes on with the
      // rest.
      const ssize_t sent = send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent < 0) {
        error = errno == EAGAIN ? "the collector stopped reading" : SocketErrorText(errno);
        return false;
      }
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

  // After a signal the whole limit starts again: a stop request is one or two
  // signals, so the wait stays bounded.
  long Receive(char* buffer, std::size_t size, std::chrono::milliseconds limit,
               std::string& error) override {
    pollfd readable{descriptor_, POLLIN, 0};
    int ready;
    while ((ready = poll(&readable, 1, static_cast<int>(limit.count()))) < 0 && errno == EINTR) {
    }
    if (ready == 0) return kTimedOut;
    ssize_t received = -1;
    // A poll error leaves received at -1 with errno still set, so both failures share one report;
    // 0 from recv is the peer's orderly end.
    if (ready > 0) {
      while ((received = recv(descriptor_, buffer, size, 0)) < 0 && errno == EINTR) {
      }
    }
    if (received < 0) error = SocketErrorText(errno);
    return static_cast<long>(received);
  }

  bool Finish(std::chrono::milliseconds, std::string& error) override {
    // Does not wait, hence the unused limit: the kernel sends the end after the bytes still
    // queued.
    if (shutdown(descriptor_, SHUT_WR) == 0) return true;
    error = SocketErrorText(errno);
    return false;
  }

  // Proven only by an empty send queue: see SendQueueDrained.
  bool EndedInOrder(std::chrono::milliseconds limit, std::string& error) override {
    return SendQueueDrained(descriptor_, limit, std::chrono::milliseconds(1), error);
  }

 private:
  int descriptor_;
};

}  // namespace

std::unique_ptr<ByteStream> ConnectTcpStream(const std::string& host, const std::string& port,
                                             std::string& error) {
  const std::intptr_t descriptor = ConnectSocket(host, port, SocketKind::kStream, true, error);
  if (descriptor == -1) return nullptr;
  return std::make_unique<PosixTcpStream>(static_cast<int>(descriptor));
}

}  // namespace lgr
