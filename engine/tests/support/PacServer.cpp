/*
 * Answers every connection with the same script, one client at a time, on a single background
 * thread. The constructor opens the listener and learns its port before it starts the thread, so
 * url() is valid as soon as the object exists. The thread alternates short polls with looks at
 * m_stop, the flag through which the destructor ends it; m_requests is the other value both sides
 * share, and both are atomic.
 */
#include "support/PacServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace qx {
namespace test {

PacServer::PacServer(std::string script) : m_script(std::move(script))
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    // The steps run left to right and stop at the first failure. Port 0 lets the system choose,
    // and getsockname then overwrites the address with the port it chose.
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The destructor does not run when a constructor throws, so the socket has to be closed
        // here.
        if (m_listener >= 0)
            ::close(m_listener);
        throw std::runtime_error("cannot listen on the loopback address");
    }
    m_port = ntohs(address.sin_port);
    // Started last, because serve() uses the listener and the script at once.
    m_thread = std::thread([this] { serve(); });
}

PacServer::~PacServer()
{
    // The order matters: the descriptor is closed only after the join, or the thread could still
    // poll a closed or reused number.
    m_stop = true;
    m_thread.join(); // the loop looks at the flag at least every 100 ms
    ::close(m_listener);
}

std::string PacServer::url(const std::string& name) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/" + name;
}

void PacServer::serve()
{
    while (!m_stop) {
        pollfd p{m_listener, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Read the request head (bounded in size and time), then answer.
        std::string request;
        char buffer[2048];
        // Fifty rounds of at most 100 ms give a silent client about 5 s. A head that ends early or
        // never comes is answered all the same.
        for (int rounds = 0;
             rounds < 50 && request.find("\r\n\r\n") == std::string::npos && request.size() < 65536;
             ++rounds) {
            pollfd c{client, POLLIN, 0};
            if (::poll(&c, 1, 100) <= 0)
                continue;
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        // Counted before the answer goes out, so a client that holds the answer is already in
        // requests().
        ++m_requests;
        const std::string response = "HTTP/1.0 200 OK\r\n"
                                     "Content-Type: application/x-ns-proxy-autoconfig\r\n"
                                     "Content-Length: " +
                                     std::to_string(m_script.size()) +
                                     "\r\n"
                                     "Connection: close\r\n\r\n" +
                                     m_script;
        std::size_t sent = 0;
        while (sent < response.size()) {
            // A client that has gone away must give an error here, not a SIGPIPE that would end
            // the test process.
            const ssize_t n = ::send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        ::shutdown(client, SHUT_WR);
        ::close(client);
    }
}

} // namespace test
} // namespace qx
