#pragma once
// NetworkStatus over the kernel's routing socket (rtnetlink): a route lookup
// (RTM_GETROUTE, as "ip route get" does) for the address, then the flags of
// the outgoing interface (RTM_GETLINK). Route lookups send no packet. Each
// answer is awaited for at most two seconds.

#include "platform/NetworkStatus.h"

namespace qx {
namespace platform {

class RtnetlinkNetworkStatus : public NetworkStatus {
  public:
    bool isRouteUp(const std::string& ipv4Address) override;
};

} // namespace platform
} // namespace qx
