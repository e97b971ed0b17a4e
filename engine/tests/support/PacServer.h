#pragma once
// A loopback HTTP server for proxy auto-configuration tests: it serves one
// text (the script) at every path, on 127.0.0.1 and a port of its own
// choosing, from a thread of its own, until it is destroyed. Each wait is
// bounded; nothing leaves the machine.

#include <atomic>
#include <string>
#include <thread>

namespace qx {
namespace test {

class PacServer {
  public:
    explicit PacServer(std::string script);
    ~PacServer();
    PacServer(const PacServer&) = delete;
    PacServer& operator=(const PacServer&) = delete;

    // http://127.0.0.1:<port>/<name>
    std::string url(const std::string& name = "proxy.pac") const;
    int requests() const { return m_requests; }

  private:
    void serve();

    std::string m_script;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

} // namespace test
} // namespace qx
