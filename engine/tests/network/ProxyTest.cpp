// Proxy discovery: libproxy reading the environment, and the records made of
// what a resolver answers.

#include "platform/Env.h"
#include "platform/ProxyResolver.h"
#include "platform/linux/LibproxyResolver.h"
#include "support/PacServer.h"
#include "support/ScratchFolder.h"
#include "support/TraceCapture.h"
#include "tools/SystemTools.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using qx::platform::Env;
using qx::test::ScopedEnv;
using qx::tools::SystemTools;

namespace {

// No proxy setting of the machine running the tests may leak in.
struct CleanProxyEnvironment {
    ScopedEnv vars[8] = {{"http_proxy", nullptr},  {"HTTP_PROXY", nullptr}, {"https_proxy", nullptr},
                         {"HTTPS_PROXY", nullptr}, {"all_proxy", nullptr},  {"ALL_PROXY", nullptr},
                         {"no_proxy", nullptr},    {"NO_PROXY", nullptr}};
};

TEST(SystemProxy, EnvironmentFoundThroughLibproxy)
{
    CleanProxyEnvironment clean;
    struct Case {
        const char* label;
        const char* httpProxy;
        const char* httpsProxy;
        const char* probe;
        std::vector<std::string> hosts; // host:port:user:password of each record
    } cases[] = {
        {"nothing set", nullptr, nullptr, "http://www.example.com/", {}},
        {"http_proxy", "http://proxy.test:3128", nullptr, "http://www.example.com/", {"proxy.test:3128::"}},
        {"user without password",
         "http://alice@proxy.test:8080",
         nullptr,
         "http://www.example.com/",
         {"proxy.test:8080:alice:"}},
        {"user and escaped password",
         "http://alice:p%40ss@proxy.test:8080",
         nullptr,
         "http://www.example.com/",
         {"proxy.test:8080:alice:p@ss"}},
        {"https_proxy for an https address",
         "http://plain.test:1",
         "http://secure.test:8443",
         "https://www.example.com/",
         {"secure.test:8443::"}},
        {"http_proxy only, https address",
         "http://plain.test:3128",
         nullptr,
         "https://www.example.com/",
         {"plain.test:3128::"}},
        {"socks", "socks5://socks.test:1080", nullptr, "http://www.example.com/", {"socks.test:1080::"}},
        {"without a scheme", "bare.test:8000", nullptr, "http://www.example.com/", {"bare.test:8000::"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScopedEnv http("http_proxy", c.httpProxy), https("https_proxy", c.httpsProxy);
        SystemTools::setProxyProbeUrl(c.probe);
        std::vector<std::string> found;
        for (const SystemTools::Proxy& p : SystemTools::getSystemProxy())
            found.push_back(p.host + ":" + std::to_string(p.port) + ":" + p.user + ":" + p.password);
        EXPECT_EQ(found, c.hosts);
    }
    SystemTools::setProxyProbeUrl("http://www.example.com/");
}

class FixedResolver : public qx::platform::ProxyResolver {
  public:
    explicit FixedResolver(std::vector<std::string> answer) : m_answer(std::move(answer)) {}
    std::vector<std::string> proxiesFor(const std::string& url) override
    {
        asked = url;
        return m_answer;
    }
    std::vector<std::string> proxiesFromScript(const std::string&, const std::string&) override { return {}; }
    std::string asked;

  private:
    std::vector<std::string> m_answer;
};

TEST(SystemProxy, RecordsInTheSystemsOrder)
{
    auto resolver = std::make_shared<FixedResolver>(std::vector<std::string>{
        "direct://", "socks5://s.test:1080", "pac+http://wpad/wpad.dat", "http://u:pw@[::1]:3128",
        "http://h.test", "http://bad.test:port", "http://big.test:70000"});
    Env::Scoped<qx::platform::ProxyResolver> scoped(resolver);
    const std::vector<SystemTools::Proxy> proxies = SystemTools::getSystemProxy();
    EXPECT_EQ(resolver->asked, SystemTools::getProxyProbeUrl());
    ASSERT_EQ(proxies.size(), 3u);
    EXPECT_EQ(proxies[0].host, "s.test");
    EXPECT_EQ(proxies[0].port, 1080);
    EXPECT_EQ(proxies[1].host, "::1");
    EXPECT_EQ(proxies[1].port, 3128);
    EXPECT_EQ(proxies[1].user, "u");
    EXPECT_EQ(proxies[1].password, "pw");
    EXPECT_EQ(proxies[2].host, "h.test");
    EXPECT_EQ(proxies[2].port, 0) << "no port given";
}

// The trace tells a support engineer what the system answered and what was
// made of each answer, but never a proxy's password.
TEST(SystemProxy, TracesEachAnswerWithoutThePassword)
{
    auto resolver = std::make_shared<FixedResolver>(
        std::vector<std::string>{"", "direct://", "pac+", "pac+http://wpad/wpad.dat", "ftp://f.test:21",
                                 "http://alice:s3cret@proxy.test:3128"});
    Env::Scoped<qx::platform::ProxyResolver> scoped(resolver);
    qx::test::TraceCapture trace;
    const std::vector<SystemTools::Proxy> proxies = SystemTools::getSystemProxy();
    ASSERT_EQ(proxies.size(), 1u);
    EXPECT_EQ(proxies[0].password, "s3cret");

    const std::vector<std::string> expected = {
        "getSystemProxy(){",
        ".getProxyFromDictionary(){",
        "..ProxyType is NULL",
        ".}",
        ".getProxyFromDictionary(){",
        ".}",
        ".getProxyFromDictionary(){",
        "..We have found a PAC proxy",
        "..Cannot get the url of the .pac script",
        ".}",
        ".getProxyFromDictionary(){",
        "..We have found a PAC proxy",
        "..getProxiesFromScript(){",
        "...runloopsource is null when executing pac script",
        "..}",
        ".}",
        ".getProxyFromDictionary(){",
        "..We have found an unknown proxy...",
        ".}",
        ".getProxyFromDictionary(){",
        "..proxy proxy.test:3128 user alice password <redacted>",
        ".}",
        "}",
    };
    EXPECT_EQ(trace.cells(), expected);
}

// A script that sends one host through a proxy, the hosts of one domain
// through another (falling back to a direct connection), and everything
// else directly.
const char* const kScript = "function FindProxyForURL(url, host) {\n"
                            "  if (host == \"a.test\") return \"PROXY pa.test:3128\";\n"
                            "  if (dnsDomainIs(host, \".b.test\")) return \"PROXY pb.test:8080; DIRECT\";\n"
                            "  return \"DIRECT\";\n"
                            "}\n";

std::vector<std::string> systemProxiesFor(const std::string& probe)
{
    SystemTools::setProxyProbeUrl(probe);
    std::vector<std::string> found;
    for (const SystemTools::Proxy& p : SystemTools::getSystemProxy())
        found.push_back(p.host + ":" + std::to_string(p.port));
    SystemTools::setProxyProbeUrl("http://www.example.com/");
    return found;
}

// The system is set up with a proxy auto-configuration script (here through
// the environment): libproxy fetches it from the loopback server and runs
// it, and the script decides differently for two addresses.
TEST(ProxyScript, ConfiguredScriptDecidesPerAddress)
{
    CleanProxyEnvironment clean;
    qx::test::PacServer server(kScript);
    const std::string setting = "pac+" + server.url("configured.pac");
    ScopedEnv http("http_proxy", setting.c_str());
    EXPECT_EQ(systemProxiesFor("http://a.test/"), std::vector<std::string>{"pa.test:3128"});
    EXPECT_EQ(systemProxiesFor("http://c.test/index.html"), std::vector<std::string>{});
    EXPECT_EQ(systemProxiesFor("http://x.b.test/"), std::vector<std::string>{"pb.test:8080"});
    EXPECT_GE(server.requests(), 1);
}

// A resolver that names the script rather than running it: the script path
// of the proxy discovery runs it for the probe address.
class ScriptNamingResolver : public qx::platform::ProxyResolver {
  public:
    explicit ScriptNamingResolver(std::string answer,
                                  boost::chrono::milliseconds bound = boost::chrono::milliseconds(10000))
        : m_answer(std::move(answer)), m_runner(bound)
    {
    }
    std::vector<std::string> proxiesFor(const std::string&) override { return {m_answer}; }
    std::vector<std::string> proxiesFromScript(const std::string& scriptUrl, const std::string& url) override
    {
        return m_runner.proxiesFromScript(scriptUrl, url);
    }

  private:
    std::string m_answer;
    qx::platform::LibproxyResolver m_runner;
};

TEST(ProxyScript, ScriptNamedByTheSystemIsRunForTheProbeAddress)
{
    CleanProxyEnvironment clean;
    qx::test::PacServer server(kScript);
    {
        Env::Scoped<qx::platform::ProxyResolver> scoped(
            std::make_shared<ScriptNamingResolver>("pac+" + server.url("named.pac")));
        EXPECT_EQ(systemProxiesFor("http://a.test/"), std::vector<std::string>{"pa.test:3128"});
        EXPECT_EQ(systemProxiesFor("http://x.b.test/"), std::vector<std::string>{"pb.test:8080"});
        EXPECT_EQ(systemProxiesFor("http://c.test/"), std::vector<std::string>{});
    }
    EXPECT_GE(server.requests(), 3);

    // A script that cannot be had: libproxy falls back to a direct connection.
    int closedPort;
    {
        qx::test::PacServer gone("");
        const std::string url = gone.url();
        closedPort = std::stoi(url.substr(url.rfind(':') + 1));
    }
    {
        Env::Scoped<qx::platform::ProxyResolver> scoped(std::make_shared<ScriptNamingResolver>(
            "pac+http://127.0.0.1:" + std::to_string(closedPort) + "/none.pac"));
        EXPECT_EQ(systemProxiesFor("http://a.test/"), std::vector<std::string>{});
    }

    // A server that takes the request and never answers: the runner is
    // given up after its bound, and the trace says no answer came.
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    {
        Env::Scoped<qx::platform::ProxyResolver> scoped(std::make_shared<ScriptNamingResolver>(
            "pac+http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/slow.pac",
            boost::chrono::milliseconds(500)));
        qx::test::TraceCapture trace;
        EXPECT_EQ(systemProxiesFor("http://a.test/"), std::vector<std::string>{});
        bool traced = false;
        for (const std::string& cell : trace.cells())
            traced = traced || cell.find("runloopsource is null when executing pac script") != std::string::npos;
        EXPECT_TRUE(traced);
    }
    ::close(silent);
}

} // namespace
