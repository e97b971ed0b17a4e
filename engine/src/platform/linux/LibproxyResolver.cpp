#include "platform/linux/LibproxyResolver.h"

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include <memory>
#include <proxy.h>

namespace qx {
namespace platform {

namespace {

// Shared between the caller and the worker, so whichever leaves last frees it.
struct Query {
    boost::mutex mutex;
    boost::condition_variable done;
    bool finished = false;
    std::vector<std::string> proxies;
};

void runQuery(const std::shared_ptr<Query>& query, const std::string& url)
{
    std::vector<std::string> proxies;
    if (pxProxyFactory* factory = px_proxy_factory_new()) {
        if (char** answer = px_proxy_factory_get_proxies(factory, url.c_str())) {
            for (char** p = answer; *p; ++p)
                proxies.push_back(*p);
            px_proxy_factory_free_proxies(answer);
        }
        px_proxy_factory_free(factory);
    }
    boost::lock_guard<boost::mutex> lock(query->mutex);
    query->proxies.swap(proxies);
    query->finished = true;
    query->done.notify_all();
}

} // namespace

LibproxyResolver::LibproxyResolver(boost::chrono::milliseconds bound) : m_bound(bound) {}

std::vector<std::string> LibproxyResolver::proxiesFor(const std::string& url)
{
    auto query = std::make_shared<Query>();
    try {
        boost::thread worker([query, url]() {
            try {
                runQuery(query, url);
            } catch (...) {
                boost::lock_guard<boost::mutex> lock(query->mutex);
                query->finished = true;
                query->done.notify_all();
            }
        });
        worker.detach();
    } catch (const boost::thread_resource_error&) {
        return std::vector<std::string>();
    }
    boost::unique_lock<boost::mutex> lock(query->mutex);
    query->done.wait_for(lock, m_bound, [&query]() { return query->finished; });
    return query->finished ? query->proxies : std::vector<std::string>();
}

} // namespace platform
} // namespace qx
