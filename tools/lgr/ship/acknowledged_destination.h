// A ship destination over a MessageTransport: a batch counts as delivered
// once the collector acknowledged every message of it; after a failure only
// the messages it did not acknowledge are sent again.
#ifndef LOGGER_TOOLS_LGR_SHIP_ACKNOWLEDGED_DESTINATION_H_
#define LOGGER_TOOLS_LGR_SHIP_ACKNOWLEDGED_DESTINATION_H_

#include <memory>

#include "tools/lgr/ship/message_transport.h"
#include "tools/lgr/ship/ship_destination.h"

namespace lgr {

std::unique_ptr<Destination> MakeAcknowledgedDestination(
    std::unique_ptr<MessageTransport> transport, Priority priority);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_SHIP_ACKNOWLEDGED_DESTINATION_H_
