// A cpp-httplib server on 127.0.0.1 and a free port, for the length of a test.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <httplib.h>

namespace test_support {

// Serves HTTP from a thread of its own for as long as the object lives. The routes go in first,
// then the port is bound, and the constructor returns only once the server runs. The callback gets
// this object while the port is still 0, so url() and port() are of use inside handlers, not while
// routes are being added.
class LoopbackServer {
public:
    explicit LoopbackServer(const std::function<void(httplib::Server&, const LoopbackServer&)>& routes) {
        routes(m_server, *this);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        // Set before stop() so that a stalled handler leaves within about 5 ms, and join() does
        // not wait out its full time.
        m_released = true;
        m_server.stop();
        m_thread.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // The path needs its own leading slash, as none is put in.
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    int port() const { return m_port; }

    // Handlers that stall wait here; the server's end releases them.
    void stall(std::chrono::milliseconds longest) const {
        const auto until = std::chrono::steady_clock::now() + longest;
        while (!m_released && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_released{false};
};

// Announces the whole body, sends its first `cut` bytes, then drops the connection.
inline void send_cut(httplib::Response& response, std::string body, std::size_t cut) {
    const std::size_t size = body.size();
    response.set_content_provider(size, "application/octet-stream",
                                  [body = std::move(body), cut](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                      // With a cut of 20000 the calls send 16384 and 3616 bytes,
                                      // then false at offset 20000 ends the response early.
                                      if (offset >= cut)
                                          return false;
                                      sink.write(body.data() + offset, std::min<std::size_t>(cut - offset, 16384));
                                      return true;
                                  });
}

} // namespace test_support
