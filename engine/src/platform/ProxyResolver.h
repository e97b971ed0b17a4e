#pragma once
// The proxies the system would use for one address, as proxy URLs in the
// order they are to be tried ("http://user:password@host:port",
// "socks5://host:port", "direct://" for a direct connection).
//
// Thread-safe. proxiesFor may evaluate a proxy auto-configuration script and
// so take a while, but it returns within its time bound; what it has not
// learnt by then counts as no proxy.

#include <string>
#include <vector>

namespace qx {
namespace platform {

class ProxyResolver {
  public:
    virtual ~ProxyResolver() = default;

    virtual std::vector<std::string> proxiesFor(const std::string& url) = 0;
    // The proxies that the proxy auto-configuration script at `scriptUrl`
    // (an http, https or file URL) chooses for `url`, in the same form; empty
    // when the script cannot be had or run within the bound.
    virtual std::vector<std::string> proxiesFromScript(const std::string& scriptUrl, const std::string& url) = 0;
};

} // namespace platform
} // namespace qx
