#pragma once
// Whether the network path towards an address is up, asked of the system
// passively: nothing is sent on any network, no name is resolved.
//
// isRouteUp answers true only when the address is a literal IPv4 address
// and the system's route to it leaves through an interface that is not a
// loopback and is up and running (a link with carrier); no route, an
// unreachable or refused route, an interface that is down or without
// carrier, a malformed address and any failure of the question itself
// answer false. It never throws.
//
// Thread-safe: every call asks the system afresh; bounded in time.

#include <string>

namespace qx {
namespace platform {

class NetworkStatus {
  public:
    virtual ~NetworkStatus() = default;

    virtual bool isRouteUp(const std::string& ipv4Address) = 0;
};

} // namespace platform
} // namespace qx
