#pragma once
// Proxy discovery through libproxy (environment variables, the desktop's
// proxy settings, proxy auto-configuration). libproxy may fetch and run a
// configuration script, which can block for as long as the network lets
// it, so each query runs on a worker thread of its own and the caller waits
// for it at most the given bound. A query that has not answered by then is
// left to finish on its own (it owns everything it touches) and counts as
// no proxy.
//
// libproxy runs scripts with its WebKit plug-in (JavaScriptCore), which
// keeps threads of its own running: the plug-ins libproxy loads are kept
// loaded for the life of the process, since unloading them under those
// threads crashes it.
//
// A script named by its address (proxiesFromScript) is run by libproxy's
// own tool, /usr/bin/proxy, in a process of its own whose environment names
// only that script; libproxy reads its configuration from the environment,
// which a running process cannot change safely. The process is killed when
// it has not answered within the bound. Downloaded script code so never
// runs inside the engine's process on this path.

#include "platform/ProxyResolver.h"

#include <boost/chrono/duration.hpp>

namespace qx {
namespace platform {

class LibproxyResolver : public ProxyResolver {
  public:
    explicit LibproxyResolver(boost::chrono::milliseconds bound = boost::chrono::milliseconds(10000));
    std::vector<std::string> proxiesFor(const std::string& url) override;
    std::vector<std::string> proxiesFromScript(const std::string& scriptUrl, const std::string& url) override;

  private:
    boost::chrono::milliseconds m_bound;
};

} // namespace platform
} // namespace qx
