#include "tools/lgr/ship/message_transport.h"

#include <algorithm>
#include <deque>
#include <set>

#include "tools/lgr/ship/relp_frame.h"
#include "tools/lgr/ship/syslog_message.h"

namespace lgr {
namespace {

// Frames are gathered into writes of about this size.
constexpr std::size_t kWriteSize = 64 * 1024;
// Messages in flight on a RELP session before lgr waits for answers. The
// answers to a full window (about 16 bytes each) fit in any socket buffer,
// so sending never blocks on a collector that waits for lgr to read.
constexpr std::size_t kRelpWindow = 1024;
// What a collector has for the open and close handshakes.
constexpr auto kHandshakeLimit = std::chrono::seconds(10);
constexpr auto kCloseLimit = std::chrono::seconds(2);
// Answers are short; a larger frame is not a collector speaking RELP.
constexpr std::size_t kLargestAnswer = 64 * 1024;
constexpr char kRelpOffers[] = "relp_version=0\nrelp_software=lgr\ncommands=syslog";

std::unique_ptr<ByteStream> OpenStream(const TransportAddress& address, const TlsSettings& tls,
                                       std::string& error) {
  std::unique_ptr<ByteStream> stream = ConnectTcpStream(address.host, address.port, error);
  if (!stream || address.kind == TransportAddress::Kind::kRelp) return stream;
  return StartTls(std::move(stream), tls, address.host, error);
}

class RelpTransport final : public MessageTransport {
 public:
  RelpTransport(TransportAddress address, TlsSettings tls)
      : address_(std::move(address)), tls_(std::move(tls)) {}
  ~RelpTransport() override { Close(); }

  bool Connected() const override { return stream_ != nullptr; }

  bool Connect(std::string& error) override {
    Drop();
    stream_ = OpenStream(address_, tls_, error);
    if (!stream_) return false;
    reader_.emplace(kLargestAnswer);
    next_ = 1;
    acknowledged_ = 0;
    const std::uint32_t open = Queue("open", kRelpOffers);
    std::optional<RelpFrame> answer;
    if (!Flush(error) || !(answer = AwaitAnswerTo(open, kHandshakeLimit, error))) return Fail();
    if (RelpResponseCode(answer->data) != 200 ||
        answer->data.find("commands=syslog") == std::string::npos) {
      error = "the collector refused the RELP session: " + FirstLine(answer->data);
      return Fail();
    }
    return true;
  }

  bool Send(std::string_view message, std::string& error) override {
    if (!stream_) {
      error = "not connected";
      return false;
    }
    // One answer read lets one more message go. Waiting for half a window
    // instead halves the rate: the collector's answers, small writes under
    // Nagle's algorithm, then wait for lgr's delayed ACKs.
    while (outstanding_.size() >= kRelpWindow) {
      if (!Flush(error) || !ReadAnswers(kProgressLimit, error)) return Fail();
    }
    outstanding_.push_back(Queue("syslog", message));
    return pending_.size() < kWriteSize || Flush(error) || Fail();
  }

  bool AwaitAcknowledgements(std::chrono::milliseconds limit, std::string& error) override {
    if (!stream_) {
      error = "not connected";
      return false;
    }
    if (!Flush(error)) return Fail();
    while (!outstanding_.empty()) {
      if (!ReadAnswers(limit, error)) return Fail();
    }
    return true;
  }

  std::size_t Acknowledged() const override { return acknowledged_; }

  // Answers that come before the close's own are acknowledgements like any.
  void Close() override {
    if (!stream_) return;
    std::string error;
    const std::uint32_t close = Queue("close", "");
    if (Flush(error)) AwaitAnswerTo(close, kCloseLimit, error);
    Drop();
  }

 private:
  static constexpr auto kProgressLimit = std::chrono::seconds(30);

  static std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
  }

  std::uint32_t Queue(std::string_view command, std::string_view data) {
    const std::uint32_t transaction = next_;
    next_ = next_ == kLargestRelpTransaction ? 1 : next_ + 1;
    pending_ += EncodeRelpFrame(transaction, command, data);
    return transaction;
  }

  bool Flush(std::string& error) {
    const bool sent = pending_.empty() || stream_->Send(pending_, error);
    pending_.clear();
    return sent;
  }

  bool Fail() {
    Drop();
    return false;
  }

  void Drop() {
    stream_.reset();
    pending_.clear();
    outstanding_.clear();
    early_.clear();
  }

  // Reads what has come, waiting up to limit for something, and takes every
  // whole frame. False when the connection failed or the collector refused
  // a message; a frame that answers none of the messages (the open or close)
  // is kept in control_.
  bool ReadAnswers(std::chrono::milliseconds limit, std::string& error) {
    char buffer[16384];
    const long received = stream_->Receive(buffer, sizeof buffer, limit, error);
    if (received == ByteStream::kTimedOut) {
      error = "the collector did not acknowledge in time";
      return false;
    }
    if (received <= 0) {
      if (received == 0) error = "the collector closed the connection";
      return false;
    }
    reader_->Append(std::string_view(buffer, static_cast<std::size_t>(received)));
    while (std::optional<RelpFrame> frame = reader_->Next(error)) {
      if (frame->command == "serverclose") {
        error = "the collector ended the RELP session";
        return false;
      }
      if (frame->command != "rsp") continue;
      if (!TakeAnswer(*frame, error)) return false;
    }
    return error.empty();
  }

  bool TakeAnswer(const RelpFrame& frame, std::string& error) {
    // Answers come in order but for the open and close; the search is for
    // a collector that answers out of order.
    const bool forMessage =
        !outstanding_.empty() &&
        (outstanding_.front() == frame.transaction ||
         std::find(outstanding_.begin(), outstanding_.end(), frame.transaction) !=
             outstanding_.end());
    if (!forMessage) {
      control_ = frame;
      return true;
    }
    if (RelpResponseCode(frame.data) != 200) {
      error = "the collector refused a message: " + FirstLine(frame.data);
      return false;
    }
    early_.insert(frame.transaction);
    while (!outstanding_.empty() && early_.erase(outstanding_.front()) > 0) {
      outstanding_.pop_front();
      ++acknowledged_;
    }
    return true;
  }

  std::optional<RelpFrame> AwaitAnswerTo(std::uint32_t transaction,
                                         std::chrono::milliseconds limit, std::string& error) {
    control_.reset();
    while (!control_ || control_->transaction != transaction) {
      if (!ReadAnswers(limit, error)) return std::nullopt;
    }
    return control_;
  }

  TransportAddress address_;
  TlsSettings tls_;
  std::unique_ptr<ByteStream> stream_;
  std::optional<RelpFrameReader> reader_;
  std::string pending_;
  std::uint32_t next_ = 1;
  std::deque<std::uint32_t> outstanding_;  // the messages' transactions, oldest first
  std::set<std::uint32_t> early_;          // answered before an older one
  std::optional<RelpFrame> control_;
  std::size_t acknowledged_ = 0;
};

// RFC 5425 has no answers: what proves that the collector has read a batch
// is its close_notify, which comes only after every record before lgr's own.
// So each batch has its own connection.
class TlsSyslogTransport final : public MessageTransport {
 public:
  TlsSyslogTransport(TransportAddress address, TlsSettings tls)
      : address_(std::move(address)), tls_(std::move(tls)) {}

  bool Connected() const override { return stream_ != nullptr; }

  bool Connect(std::string& error) override {
    Close();
    stream_ = OpenStream(address_, tls_, error);
    return stream_ != nullptr;
  }

  bool Send(std::string_view message, std::string& error) override {
    if (!stream_) {
      error = "not connected";
      return false;
    }
    ++sent_;
    pending_ += OctetCountedFrame(message);
    return pending_.size() < kWriteSize || Flush(error);
  }

  bool AwaitAcknowledgements(std::chrono::milliseconds limit, std::string& error) override {
    if (!stream_) {
      error = "not connected";
      return false;
    }
    const bool finished = Flush(error) && stream_->Finish(limit, error);
    if (finished) acknowledged_ = sent_;
    stream_.reset();
    return finished;
  }

  std::size_t Acknowledged() const override { return acknowledged_; }

  void Close() override {
    stream_.reset();
    pending_.clear();
    sent_ = acknowledged_ = 0;
  }

 private:
  bool Flush(std::string& error) {
    const bool sent = pending_.empty() || stream_->Send(pending_, error);
    pending_.clear();
    if (!sent) stream_.reset();
    return sent;
  }

  TransportAddress address_;
  TlsSettings tls_;
  std::unique_ptr<ByteStream> stream_;
  std::string pending_;
  std::size_t sent_ = 0;
  std::size_t acknowledged_ = 0;
};

}  // namespace

std::optional<TransportAddress> ParseTransportAddress(std::string_view url) {
  static constexpr struct {
    std::string_view scheme;
    TransportAddress::Kind kind;
  } kSchemes[] = {{"relp://", TransportAddress::Kind::kRelp},
                  {"tls://", TransportAddress::Kind::kTls},
                  {"relp+tls://", TransportAddress::Kind::kRelpOverTls}};
  TransportAddress address;
  bool known = false;
  for (const auto& scheme : kSchemes) {
    if (url.substr(0, scheme.scheme.size()) == scheme.scheme) {
      address.kind = scheme.kind;
      url.remove_prefix(scheme.scheme.size());
      known = true;
      break;
    }
  }
  if (!known) return std::nullopt;
  const std::size_t colon = url.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == url.size())
    return std::nullopt;
  std::string_view host = url.substr(0, colon);
  if (host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string_view port = url.substr(colon + 1);
  if (host.empty() || port.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  address.host = host;
  address.port = port;
  return address;
}

std::unique_ptr<MessageTransport> MakeMessageTransport(const TransportAddress& address,
                                                       const TlsSettings& tls) {
  if (address.kind == TransportAddress::Kind::kTls) {
    return std::make_unique<TlsSyslogTransport>(address, tls);
  }
  return std::make_unique<RelpTransport>(address, tls);
}

}  // namespace lgr
