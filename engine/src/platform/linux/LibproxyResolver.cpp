/*
 * Finds the proxies for a URL in two ways, each waiting no longer than about m_bound for an
 * answer. proxiesFor() asks libproxy inside this process on a detached thread and shares a Query
 * with it; proxiesFromScript() runs the command-line tool in a child process whose environment
 * names the script, and parses the line it prints. Both return an empty list when there is no
 * answer, so a caller cannot tell a timeout from a failure.
 */
#include "platform/linux/LibproxyResolver.h"

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <proxy.h>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qx {
namespace platform {

namespace {

// Shared between the caller and the worker, so whichever leaves last frees it.
struct Query {
    boost::mutex mutex;
    boost::condition_variable done;
    bool finished = false;
    // To be read only under the mutex and once finished is true.
    std::vector<std::string> proxies;
};

// Marks every libproxy plug-in that is loaded as never to be unloaded.
int pinPlugin(struct dl_phdr_info* info, size_t, void* pinned)
{
    const char* name = info->dlpi_name;
    if (!name || !std::strstr(name, "/libproxy/") || !std::strstr(name, "/modules/"))
        return 0;
    auto& names = *static_cast<std::set<std::string>*>(pinned);
    // RTLD_NOLOAD loads nothing new; the call only adds RTLD_NODELETE to what is already there.
    // The set limits this to one kept handle per plug-in.
    if (names.insert(name).second)
        ::dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE); // the handle is kept on purpose
    // Zero lets the iteration go on to the next object.
    return 0;
}

void pinPlugins()
{
    // Static, because queries on several threads share the record of pinned names.
    static std::mutex mutex;
    static std::set<std::string> pinned;
    std::lock_guard<std::mutex> lock(mutex);
    ::dl_iterate_phdr(pinPlugin, &pinned);
}

void runQuery(const std::shared_ptr<Query>& query, const std::string& url)
{
    // Gathered without the lock, so a slow query does not keep the caller from waking at its
    // bound.
    std::vector<std::string> proxies;
    if (pxProxyFactory* factory = px_proxy_factory_new()) {
        // The factory has loaded its plug-ins; freeing it must not unload them.
        pinPlugins();
        if (char** answer = px_proxy_factory_get_proxies(factory, url.c_str())) {
            for (char** p = answer; *p; ++p)
                proxies.push_back(*p);
            px_proxy_factory_free_proxies(answer);
        }
        px_proxy_factory_free(factory);
    }
    boost::lock_guard<boost::mutex> lock(query->mutex);
    query->proxies.swap(proxies);
    // Set even when no factory could be made; the caller then gets an empty list at once instead
    // of waiting out the bound.
    query->finished = true;
    query->done.notify_all();
}

const char* const kProxyTool = "/usr/bin/proxy";
// Line-buffered output, so that the answer is out before the tool ends (it
// may crash while unloading its script engine at exit).
const char* const kLineBuffered = "/usr/bin/stdbuf";

bool isScriptAddress(const std::string& url)
{
    // The comparison is case-sensitive, so a scheme in capitals is refused.
    if (url.compare(0, 7, "http://") != 0 && url.compare(0, 8, "https://") != 0 &&
        url.compare(0, 7, "file://") != 0)
        return false;
    // Unsigned, so the bytes of UTF-8 text count as above 0x7f and pass; as negative values they
    // would fall under the blank.
    for (unsigned char c : url) {
        if (c <= ' ' || c == 0x7f)
            return false;
    }
    return true;
}

// The environment of the tool: ours, without any proxy setting or desktop
// session (whose settings libproxy would prefer), naming only the script.
std::vector<std::string> scriptEnvironment(const std::string& scriptUrl)
{
    static const char* const dropped[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ftp_proxy",
                                          "FTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY",
                                          "PX_CONFIG_ORDER", "_PX_DEBUG_PACURL", "DESKTOP_SESSION",
                                          "XDG_CURRENT_DESKTOP", "GNOME_DESKTOP_SESSION_ID", "KDE_FULL_SESSION",
                                          "KDE_SESSION_VERSION"};
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        // An entry without '=' counts as a name as a whole.
        const std::string name = text.substr(0, text.find('='));
        bool keep = true;
        for (const char* d : dropped)
            keep = keep && name != d;
        if (keep)
            environment.push_back(text);
    }
    for (const char* name : {"http_proxy", "https_proxy", "ftp_proxy"})
        environment.push_back(std::string(name) + "=pac+" + scriptUrl);
    return environment;
}

std::vector<char*> pointers(std::vector<std::string>& texts)
{
    // The pointers lead into texts, which must stay alive and unchanged until the spawn; the
    // closing null marks the end of the list.
    std::vector<char*> out;
    for (std::string& t : texts)
        out.push_back(&t[0]);
    out.push_back(nullptr);
    return out;
}

} // namespace

std::vector<std::string> LibproxyResolver::proxiesFromScript(const std::string& scriptUrl, const std::string& url)
{
    std::vector<std::string> proxies;
    // A URL that starts with '-' would be taken by the tool as an option.
    if (!isScriptAddress(scriptUrl) || url.empty() || url[0] == '-' || ::access(kProxyTool, X_OK) != 0 ||
        ::access(kLineBuffered, X_OK) != 0)
        return proxies;
    std::vector<std::string> arguments = {"stdbuf", "-oL", kProxyTool, url};
    std::vector<std::string> environment = scriptEnvironment(scriptUrl);
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return proxies;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copy at descriptor 1 survives the exec, while both pipe ends close by O_CLOEXEC. With
    // the parent's write end closed too, the read sees the end once the child is gone.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, kLineBuffered, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return proxies;
    }

    // One line of space-separated proxy URLs, read within the bound.
    std::string answer;
    // A fixed point in time, so interrupted waits and partial reads do not lengthen the total.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_bound.count());
    bool complete = false;
    while (!complete) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{out[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        answer.append(buffer, static_cast<std::size_t>(n));
        // More than 65536 bytes also ends the reading; without a newline among them the answer is
        // rejected below.
        complete = answer.find('\n') != std::string::npos || answer.size() > 65536;
    }
    ::close(out[0]);
    ::kill(pid, SIGKILL); // done with it, whether it has ended or not
    int status = 0;
    // The killed child is waited for, so that it does not stay behind as a zombie.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const std::size_t end = answer.find('\n');
    if (!complete || end == std::string::npos)
        return proxies;
    std::size_t start = 0;
    while (start < end) {
        // For "a  b" and a newline at 4, the first space at 1 gives "a"; the next one, at 2,
        // equals start and adds nothing; from 3 no space is found, so end gives "b".
        std::size_t space = answer.find(' ', start);
        if (space == std::string::npos || space > end)
            space = end;
        if (space > start)
            proxies.push_back(answer.substr(start, space - start));
        start = space + 1;
    }
    return proxies;
}

LibproxyResolver::LibproxyResolver(boost::chrono::milliseconds bound) : m_bound(bound) {}

std::vector<std::string> LibproxyResolver::proxiesFor(const std::string& url)
{
    auto query = std::make_shared<Query>();
    try {
        // Query and URL are captured by value, because the worker may outlive this call.
        boost::thread worker([query, url]() {
            try {
                runQuery(query, url);
            } catch (...) {
                // An exception leaving the thread would end the process. Marking the query
                // finished also wakes the caller early, with an empty list.
                boost::lock_guard<boost::mutex> lock(query->mutex);
                query->finished = true;
                query->done.notify_all();
            }
        });
        // Detached, as a query in progress cannot be broken off: after a timeout it runs on and
        // its result is dropped with the Query.
        worker.detach();
    } catch (const boost::thread_resource_error&) {
        return std::vector<std::string>();
    }
    boost::unique_lock<boost::mutex> lock(query->mutex);
    // The predicate covers a worker that finished before the wait began, as well as spurious
    // wake-ups.
    query->done.wait_for(lock, m_bound, [&query]() { return query->finished; });
    return query->finished ? query->proxies : std::vector<std::string>();
}

} // namespace platform
} // namespace qx
