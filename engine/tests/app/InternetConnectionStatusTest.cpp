// The start-up connection check: the event it pushes, and the route lookup
// itself in a private network namespace (only loopback, then a veth pair
// with a default route through one end).

#include "app/InternetConnectionStatusAction.h"
#include "app/InternetConnectionStatusEvent.h"
#include "events/EventQueue.h"
#include "platform/Env.h"
#include "platform/NetworkStatus.h"
#include "support/Sandbox.h"
#include "support/ScopedMetaTag.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <chrono>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using qx::app::InternetConnectionStatusAction;
using namespace qxtest;

namespace {

// Tests the connection check at two levels. One test puts a fixed answer in place of the
// platform's network status, runs the action on a fresh queue and compares the single event it
// pushes as XML text. The other two call the static check directly: once with probe settings that
// are not IPv4 literals, and once in a child process whose own network is built up and torn down
// step by step with the ip command, one word of answer being collected after each step.
class FixedStatus : public qx::platform::NetworkStatus {
  public:
    explicit FixedStatus(bool up) : m_up(up) {}
    bool isRouteUp(const std::string& address) override
    {
        // Kept so that the test can read back which address the action asked about.
        asked = address;
        return m_up;
    }
    std::string asked;

  private:
    bool m_up;
};

std::string pushed(bool up, std::string* asked = nullptr)
{
    const auto status = std::make_shared<FixedStatus>(up);
    // The action is given only a queue, so the fake status has to reach it through Env; this must
    // stand before execute().
    qx::platform::Env::Scoped<qx::platform::NetworkStatus> scoped(status);
    const auto queue = std::make_shared<qx::events::EventQueue>();
    InternetConnectionStatusAction action(queue);
    EXPECT_EQ(action.getEventQueue(), queue);
    action.execute();
    // Asking for more than one lets a surplus event show up as "events: 2" instead of passing
    // unseen.
    const auto events = queue->pop(10);
    if (asked)
        *asked = status->asked;
    if (events.size() != 1)
        return "events: " + std::to_string(events.size());
    TiXmlElement element("event");
    events.front()->save(element);
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    element.Accept(&printer);
    return printer.Str();
}

// Runs ip(8) with the arguments; its exit status, or -1.
int ip(const std::vector<std::string>& args)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>("ip")};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        // The exec calls need a null pointer after the last argument. Each returns only when it
        // failed, so the next path is tried, and 127 is the exit status when none could be run.
        argv.push_back(nullptr);
        ::execv("/usr/sbin/ip", argv.data());
        ::execv("/sbin/ip", argv.data());
        ::execvp("ip", argv.data());
        ::_exit(127);
    }
    int status = 0;
    // A child ended by a signal has no exit status, so it answers -1 as well.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The answer once it equals `wanted`, or the last one after about ten
// seconds (the kernel reports a link's carrier a moment after it is set).
std::string settled(bool wanted)
{
    bool active = InternetConnectionStatusAction::isConnectionActive();
    // An answer that is already right costs no wait; otherwise 100 rounds of 100 ms make up the
    // ten seconds.
    for (int i = 0; i < 100 && active != wanted; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        active = InternetConnectionStatusAction::isConnectionActive();
    }
    return active ? "active" : "inactive";
}

} // namespace

TEST(InternetConnectionStatus, TheEventSaysActiveOrInactive)
{
    std::string asked;
    EXPECT_EQ(pushed(true, &asked),
              "<event type=\"internet_connection_status\"><internet status=\"active\" /></event>");
    EXPECT_EQ(asked, "1.1.1.1");
    EXPECT_EQ(pushed(false),
              "<event type=\"internet_connection_status\"><internet status=\"inactive\" /></event>");
}

TEST(InternetConnectionStatus, AProbeThatIsNoLiteralIpv4AddressIsInactive)
{
    // In order: a host name, a blank, an IPv6 address, too few parts, and a part above 255.
    for (const wchar_t* probe : {L"example.org", L" ", L"::1", L"1.2.3", L"300.1.1.1"}) {
        qx::test::ScopedMetaTag tag(L"CONNECTION_PROBE_ADDRESS", probe);
        EXPECT_FALSE(InternetConnectionStatusAction::isConnectionActive());
    }
}

TEST(InternetConnectionStatus, OnlyARunningLinkWithARouteIsActive)
{
    QX_RUN_IN_CHILD(r, kPrivateNetwork, [] {
        std::string out = settled(false);
        if (ip({"link", "set", "lo", "up"}) != 0)
            return std::string("SKIP:ip(8) cannot set the loopback link up");
        out += ";" + settled(false);
        if (ip({"link", "add", "qxv0", "type", "veth", "peer", "name", "qxv1"}) != 0)
            return std::string("SKIP:no veth link can be made");
        if (ip({"link", "set", "qxv0", "up"}) != 0 || ip({"route", "add", "default", "dev", "qxv0"}) != 0)
            return std::string("SKIP:the veth link cannot be set up");
        out += ";" + settled(false); // up, but its peer is down: no carrier
        if (ip({"link", "set", "qxv1", "up"}) != 0)
            return std::string("SKIP:the veth peer cannot be set up");
        out += ";" + settled(true);
        // The exit status is not looked at: if this failed, the last word would stay "active" and
        // the comparison below would show it.
        ip({"link", "set", "qxv1", "down"});
        out += ";" + settled(false);
        return out;
    });
    // The child can hand back only text, so a reason to skip travels in it behind a five-character
    // mark, which substr(5) takes off.
    if (r.text.rfind("SKIP:", 0) == 0)
        GTEST_SKIP() << r.text.substr(5);
    EXPECT_EQ(r.text, "inactive;inactive;inactive;active;inactive");
}
