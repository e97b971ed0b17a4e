// The network set-up: the proxy file (its edge cases and who may have
// written it), the single instance, and the settings reaching libcurl.

#include "tools/InitCurl.h"
#include "support/ScratchFolder.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"

#include <boost/filesystem.hpp>
#include <boost/thread/thread.hpp>
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;
using qx::test::ScopedEnv;
using qx::test::ScratchFolder;
using qx::test::writeFile;
using qx::tools::InitCurl;

namespace {

std::string describe(const InitCurl::Settings& s)
{
    return std::string(s.proxyOn ? "on " : "off ") + s.proxyHost + ":" + std::to_string(s.proxyPort) + " " +
           s.proxyUser + "/" + s.proxyPassword + (s.verifyPeer ? " verify" : " noverify");
}

TEST(ProxyFile, Contents)
{
    ScratchFolder scratch;
    const fs::path file = scratch / InitCurl::kProxyFileName;
    const struct {
        const char* label;
        const char* xml;
        const char* expected;
    } cases[] = {
        {"no file", nullptr, "off :0 / verify"},
        {"ip only", "<curlconfig><proxy><ip>10.0.0.1</ip></proxy></curlconfig>", "on 10.0.0.1:0 / verify"},
        {"everything",
         "<curlconfig><proxy><ip>p.test</ip><port>3128</port><user>bob</user><password>s3cr&amp;t</password>"
         "</proxy><ssl verifypeer=\"true\"/></curlconfig>",
         "on p.test:3128 bob/s3cr&t verify"},
        {"empty port", "<curlconfig><proxy><ip>p.test</ip><port/></proxy></curlconfig>",
         "on p.test:8080 / verify"},
        {"port not a number",
         "<curlconfig><proxy><ip>p.test</ip><port>80x</port><user>bob</user></proxy>"
         "<ssl verifypeer=\"false\"/></curlconfig>",
         "off p.test:0 / verify"},
        {"trimmed", "<curlconfig><proxy><ip>\n  p.test \t\n</ip><port> 81 </port></proxy></curlconfig>",
         "on p.test:81 / verify"},
        {"first element counts", "<curlconfig><proxy><ip>a.test</ip><ip>b.test</ip></proxy></curlconfig>",
         "on a.test:0 / verify"},
        {"other root", "<config><proxy><ip>p.test</ip></proxy></config>", "off :0 / verify"},
        {"not XML", "proxy=p.test", "off :0 / verify"},
        {"empty ip", "<curlconfig><proxy><ip></ip><port>1</port></proxy></curlconfig>", "off :1 / verify"},
        {"verifypeer 0", "<curlconfig><ssl verifypeer=\"0\"/></curlconfig>", "off :0 / verify"},
        {"verifypeer TRUE", "<curlconfig><ssl verifypeer=\"TRUE\"/></curlconfig>", "off :0 / verify"},
        {"verifypeer false outside a test build", "<curlconfig><ssl verifypeer=\"false\"/></curlconfig>",
         "off :0 / verify"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove(file);
        if (c.xml) {
            writeFile(file, c.xml);
            fs::permissions(file, fs::perms(0600));
        }
        InitCurl::Settings settings;
        InitCurl::readProxyFile(file.string(), settings);
        EXPECT_EQ(describe(settings), c.expected);
    }
}

TEST(ProxyFile, PeerVerificationOffOnlyWhenAllowed)
{
    ScratchFolder scratch;
    const fs::path file = scratch / InitCurl::kProxyFileName;
    InitCurl::allowPeerVerificationOffForTesting(true);
    for (const char* value : {"false", "False", "0", "no", ""}) {
        writeFile(file, std::string("<curlconfig><ssl verifypeer=\"") + value + "\"/></curlconfig>");
        fs::permissions(file, fs::perms(0600));
        InitCurl::Settings settings;
        InitCurl::readProxyFile(file.string(), settings);
        EXPECT_EQ(settings.verifyPeer, std::string(value) != "false") << value;
    }
    InitCurl::allowPeerVerificationOffForTesting(false);
}

// Only a file the user alone could have written is read (the tests run as
// root, so a file can be given to another user).
TEST(ProxyFile, FilesOthersCouldWriteAreIgnored)
{
    ScratchFolder scratch;
    const fs::path file = scratch / InitCurl::kProxyFileName;
    const std::string xml = "<curlconfig><proxy><ip>evil.test</ip><port>1</port></proxy></curlconfig>";
    const struct {
        const char* label;
        std::function<void()> make;
        bool read;
    } cases[] = {
        {"ours, 0600",
         [&] {
             writeFile(file, xml);
             fs::permissions(file, fs::perms(0600));
         },
         true},
        {"ours, 0644",
         [&] {
             writeFile(file, xml);
             fs::permissions(file, fs::perms(0644));
         },
         true},
        {"writable by others",
         [&] {
             writeFile(file, xml);
             fs::permissions(file, fs::perms(0666));
         },
         false},
        {"writable by the group",
         [&] {
             writeFile(file, xml);
             fs::permissions(file, fs::perms(0620));
         },
         false},
        {"another user's",
         [&] {
             writeFile(file, xml);
             fs::permissions(file, fs::perms(0600));
             ASSERT_EQ(::chown(file.c_str(), 12345, 12345), 0);
         },
         false},
        {"a link to our file",
         [&] {
             writeFile(scratch / "real.xml", xml);
             fs::permissions(scratch / "real.xml", fs::perms(0600));
             fs::create_symlink(scratch / "real.xml", file);
         },
         false},
        {"a folder", [&] { fs::create_directory(file); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(file);
        c.make();
        InitCurl::Settings settings;
        InitCurl::readProxyFile(file.string(), settings);
        EXPECT_EQ(settings.proxyHost, c.read ? "evil.test" : "");
        EXPECT_EQ(settings.proxyOn, c.read);
    }
}

// A one-connection HTTP proxy on the loopback: records the request and
// answers 200.
class LoopbackProxy {
  public:
    LoopbackProxy()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(m_listen, 1) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("loopback listener");
        port = ntohs(addr.sin_port);
        m_thread = boost::thread([this] { serve(); });
    }
    ~LoopbackProxy()
    {
        m_thread.join();
        ::close(m_listen);
    }
    int port = 0;
    std::string request;

  private:
    void serve()
    {
        pollfd p = {m_listen, POLLIN, 0};
        if (::poll(&p, 1, 30000) != 1)
            return;
        int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            return;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd q = {fd, POLLIN, 0};
            if (::poll(&q, 1, 30000) != 1)
                break;
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<size_t>(n));
        }
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        (void)!::write(fd, answer.data(), answer.size());
        ::close(fd);
    }
    int m_listen = -1;
    boost::thread m_thread;
};

TEST(InitCurl, ProxyFileOfThePrivateTemporaryFolderReachesLibcurl)
{
    ScratchFolder scratch;
    // The private folder below the scratch, whatever the session's: a proxy
    // file left in the session's folder would reach every later process.
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv tmp("TMP", nullptr), temp("TEMP", nullptr), tmpdir("TMPDIR", scratch.path().c_str());
    ScopedEnv noProxy("no_proxy", nullptr), noProxyUpper("NO_PROXY", nullptr);
    LoopbackProxy proxy;
    const fs::path folder = qx::tools::FileSystemTools::getTempPath();
    ASSERT_EQ(folder.string().compare(0, scratch.path().string().size(), scratch.path().string()), 0) << folder;
    writeFile(folder / InitCurl::kProxyFileName,
              "<curlconfig><proxy><ip>127.0.0.1</ip><port>" + std::to_string(proxy.port) +
                  "</port><user>bob</user><password>p@ss:word</password></proxy></curlconfig>");
    fs::permissions(folder / InitCurl::kProxyFileName, fs::perms(0600));

    // The first callers race for the instance: there is only one.
    std::shared_ptr<InitCurl> seen[4];
    {
        boost::thread_group threads;
        for (auto& s : seen)
            threads.create_thread([&s] { s = InitCurl::getInstance(); });
        threads.join_all();
    }
    for (const auto& s : seen)
        EXPECT_EQ(s, seen[0]);
    const InitCurl::Settings settings = seen[0]->getSettings();
    EXPECT_TRUE(settings.proxyOn);
    EXPECT_TRUE(settings.verifyPeer);

    CURL* handle = curl_easy_init();
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(seen[0]->applyTo(handle));
    curl_easy_setopt(handle, CURLOPT_URL, "http://backup.invalid/status");
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 30L);
    std::string body;
    curl_easy_setopt(
        handle, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t n, void* out) {
            static_cast<std::string*>(out)->append(data, size * n);
            return size * n;
        });
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    EXPECT_EQ(curl_easy_perform(handle), CURLE_OK);
    curl_easy_cleanup(handle);
    EXPECT_EQ(body, "ok");
    EXPECT_EQ(proxy.request.compare(0, 34, "GET http://backup.invalid/status H"), 0) << proxy.request;
    // base64("bob:p@ss:word")
    EXPECT_NE(proxy.request.find("Proxy-Authorization: Basic Ym9iOnBAc3M6d29yZA=="), std::string::npos)
        << proxy.request;
}

TEST(InitCurl, SettingsChangedWhileReadOnOtherThreads)
{
    ScratchFolder scratch;
    ScopedEnv tmpdir("TMPDIR", scratch.path().c_str());
    std::shared_ptr<InitCurl> curl = InitCurl::getInstance();
    InitCurl::Settings a, b;
    a.proxyOn = true;
    a.proxyHost = "a.test";
    a.proxyPort = 1;
    b.proxyHost = "";
    b.proxyPort = 2;
    curl->setSettings(b);
    boost::thread writer([&] {
        for (int i = 0; i < 2000; ++i)
            curl->setSettings(i % 2 ? a : b);
    });
    for (int i = 0; i < 2000; ++i) {
        const InitCurl::Settings s = curl->getSettings();
        if (s.proxyOn) {
            ASSERT_EQ(describe(s), describe(a));
        }
    }
    writer.join();
}

} // namespace
