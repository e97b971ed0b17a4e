/*
 * Tells whether an IPv4 address would be reached through a working, non-loopback interface.
 * isRouteUp() puts two questions to the kernel over one socket: which interface the route uses,
 * then what state that interface is in. The second request needs the index found by the first.
 * ask() does the exchange for both and leaves the judging of the answer to a callback. Any failure
 * along the way, from a malformed address to a timeout, counts as not up.
 */
#include "platform/linux/RtnetlinkNetworkStatus.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qx {
namespace platform {

namespace {

// Owns the descriptor, so each early return in isRouteUp() closes it.
class Socket {
  public:
    Socket() : m_fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {}
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }

  private:
    int m_fd;
};

// Sends one request and hands the answer with the same sequence number to
// `read`; false when nothing usable came back.
template <class Read> bool ask(int fd, nlmsghdr& request, unsigned seq, Read read)
{
    request.nlmsg_seq = seq;
    // The port id stays zero, which addresses the kernel.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, &request, request.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
        return false;
    // The buffer is read as nlmsghdr structures, so it needs their alignment.
    alignas(nlmsghdr) char buffer[16384];
    // The limit keeps a run of messages with other sequence numbers from holding the caller
    // forever. An interrupted read uses up a turn as well.
    for (int reads = 0; reads < 16; ++reads) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // A receive timeout arrives here too, as a negative result.
        if (n <= 0)
            return false;
        int length = static_cast<int>(n);
        for (nlmsghdr* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, length);
             h = NLMSG_NEXT(h, length)) {
            // The two requests use sequence numbers 1 and 2, so an answer to the first cannot pass
            // for one to the second.
            if (h->nlmsg_seq != seq)
                continue;
            // An address without a route is answered with an error message, which ends here as
            // false.
            if (h->nlmsg_type == NLMSG_ERROR || h->nlmsg_type == NLMSG_DONE)
                return false;
            return read(*h);
        }
    }
    return false;
}

} // namespace

bool RtnetlinkNetworkStatus::isRouteUp(const std::string& ipv4Address)
{
    in_addr address{};
    // Only dotted numbers are accepted; a host name fails before any socket is opened.
    if (::inet_pton(AF_INET, ipv4Address.c_str(), &address) != 1)
        return false;
    Socket socket;
    if (socket.fd() < 0)
        return false;
    // Without it, recv() could wait without end for an answer.
    timeval timeout{2, 0};
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    if (::bind(socket.fd(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        return false;

    // One block holds header, route message and room for attributes, because netlink expects them
    // one after another.
    struct {
        nlmsghdr header;
        rtmsg route;
        char attributes[64];
    } routeRequest;
    std::memset(&routeRequest, 0, sizeof routeRequest);
    routeRequest.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    routeRequest.header.nlmsg_type = RTM_GETROUTE;
    routeRequest.header.nlmsg_flags = NLM_F_REQUEST;
    routeRequest.route.rtm_family = AF_INET;
    // All 32 bits count: the question is about one address, not a network.
    routeRequest.route.rtm_dst_len = 32;
    // The attribute starts where the message ends so far: 16 bytes of header plus 12 of rtmsg, so
    // at byte 28.
    rtattr* destination = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&routeRequest) +
                                                    NLMSG_ALIGN(routeRequest.header.nlmsg_len));
    destination->rta_type = RTA_DST;
    destination->rta_len = RTA_LENGTH(sizeof address);
    std::memcpy(RTA_DATA(destination), &address, sizeof address);
    // The attribute takes 4 bytes of header and 4 of address, making 28 + 8 = 36 bytes to send.
    routeRequest.header.nlmsg_len = NLMSG_ALIGN(routeRequest.header.nlmsg_len) + destination->rta_len;

    int interfaceIndex = 0;
    const bool routed = ask(socket.fd(), routeRequest.header, 1, [&](const nlmsghdr& h) {
        if (h.nlmsg_type != RTM_NEWROUTE)
            return false;
        const rtmsg* route = static_cast<const rtmsg*>(NLMSG_DATA(&h));
        // Refuses the other route kinds, such as the machine's own addresses, broadcast and
        // unreachable.
        if (route->rtm_type != RTN_UNICAST)
            return false;
        int length = static_cast<int>(RTM_PAYLOAD(&h));
        for (const rtattr* a = RTM_RTA(route); RTA_OK(a, length); a = RTA_NEXT(a, length)) {
            if (a->rta_type == RTA_OIF && RTA_PAYLOAD(a) >= sizeof(int))
                std::memcpy(&interfaceIndex, RTA_DATA(a), sizeof(int));
        }
        // The index stays 0 when the answer names no outgoing interface, and real indexes start at
        // 1.
        return interfaceIndex > 0;
    });
    if (!routed)
        return false;

    struct {
        nlmsghdr header;
        ifinfomsg link;
    } linkRequest;
    std::memset(&linkRequest, 0, sizeof linkRequest);
    linkRequest.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
    linkRequest.header.nlmsg_type = RTM_GETLINK;
    linkRequest.header.nlmsg_flags = NLM_F_REQUEST;
    linkRequest.link.ifi_family = AF_UNSPEC;
    linkRequest.link.ifi_index = interfaceIndex;
    return ask(socket.fd(), linkRequest.header, 2, [&](const nlmsghdr& h) {
        if (h.nlmsg_type != RTM_NEWLINK)
            return false;
        const ifinfomsg* link = static_cast<const ifinfomsg*>(NLMSG_DATA(&h));
        const unsigned flags = link->ifi_flags;
        // IFF_UP only says the interface is switched on. IFF_RUNNING adds that it is operational,
        // which an unplugged cable takes away.
        return link->ifi_index == interfaceIndex && (flags & IFF_LOOPBACK) == 0 && (flags & IFF_UP) != 0 &&
               (flags & IFF_RUNNING) != 0;
    });
}

} // namespace platform
} // namespace qx
