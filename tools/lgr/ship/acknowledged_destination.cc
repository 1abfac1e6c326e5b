#include "tools/lgr/ship/acknowledged_destination.h"

namespace lgr {
namespace {

// How long the collector may go without acknowledging anything.
constexpr std::chrono::seconds kProgressLimit(30);

class AcknowledgedDestination final : public Destination {
 public:
  AcknowledgedDestination(std::unique_ptr<MessageTransport> transport, Priority priority)
      : transport_(std::move(transport)), priority_(priority) {}
  // RELP's close, so that the collector ends the session in order.
  ~AcknowledgedDestination() override { transport_->Close(); }

  // A failed Deliver is followed by another of the same batch, or by none:
  // the messages acknowledged before the failure are not sent again.
  bool Deliver(const std::vector<OutgoingRecord>& batch, std::string& error) override {
    if (!transport_->Connected() && !transport_->Connect(error)) return false;
    const std::size_t before = transport_->Acknowledged();
    const auto fail = [&] {
      acknowledged_ += transport_->Acknowledged() - before;
      return false;
    };
    for (std::size_t i = acknowledged_; i < batch.size(); ++i) {
      const OutgoingRecord& record = batch[i];
      if (!transport_->Send(SyslogMessage(priority_, record.timestamp, *record.source, record.text),
                            error)) {
        return fail();
      }
    }
    if (!transport_->AwaitAcknowledgements(kProgressLimit, error)) return fail();
    acknowledged_ = 0;
    return true;
  }

  std::size_t Acknowledged() const override { return acknowledged_; }

 private:
  std::unique_ptr<MessageTransport> transport_;
  Priority priority_;
  std::size_t acknowledged_ = 0;  // of the batch whose Deliver failed
};

}  // namespace

std::unique_ptr<Destination> MakeAcknowledgedDestination(
    std::unique_ptr<MessageTransport> transport, Priority priority) {
  return std::make_unique<AcknowledgedDestination>(std::move(transport), priority);
}

}  // namespace lgr
