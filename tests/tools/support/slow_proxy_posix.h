// A collector that reads slowly: a proxy on 127.0.0.1 that takes what a
// sender writes at a fixed rate and passes it to the real collector, and
// closes towards the sender only once the collector has closed after reading
// all of it, so that the sender's acknowledgement means what it does
// without the proxy.
#ifndef LOGGER_TESTS_TOOLS_SUPPORT_SLOW_PROXY_POSIX_H_
#define LOGGER_TESTS_TOOLS_SUPPORT_SLOW_PROXY_POSIX_H_

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace tools_test {

class SlowProxy {
 public:
  // Forwards to 127.0.0.1:upstreamPort at bytesPerSecond.
  SlowProxy(int upstreamPort, std::size_t bytesPerSecond);
  ~SlowProxy();
  SlowProxy(const SlowProxy&) = delete;
  SlowProxy& operator=(const SlowProxy&) = delete;

  std::string url() const { return "tcp://127.0.0.1:" + std::to_string(port_); }
  std::size_t connections() const { return connections_; }

 private:
  void Accept();
  void Forward(int sender);

  int upstreamPort_;
  std::size_t bytesPerSecond_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> connections_{0};
  std::thread acceptor_;
  std::vector<std::thread> forwarders_;
};

}  // namespace tools_test

#endif  // LOGGER_TESTS_TOOLS_SUPPORT_SLOW_PROXY_POSIX_H_
