#pragma once
// Proxy discovery through libproxy (environment variables, the desktop's
// proxy settings, proxy auto-configuration). libproxy may fetch and run a
// configuration script, which can block for as long as the network lets
// it, so each query runs on a worker thread of its own and the caller waits
// for it at most the given bound. A query that has not answered by then is
// left to finish on its own (it owns everything it touches) and counts as
// no proxy.

#include "platform/ProxyResolver.h"

#include <boost/chrono/duration.hpp>

namespace qx {
namespace platform {

class LibproxyResolver : public ProxyResolver {
  public:
    explicit LibproxyResolver(boost::chrono::milliseconds bound = boost::chrono::milliseconds(10000));
    std::vector<std::string> proxiesFor(const std::string& url) override;

  private:
    boost::chrono::milliseconds m_bound;
};

} // namespace platform
} // namespace qx
