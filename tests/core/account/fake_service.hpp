// A fake Connect service on 127.0.0.1: scripted answers per procedure path,
// and a record of every request it received.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/core/http/loopback_server.hpp"

namespace test_support {

// One Connect frame: the flags, the 4-byte big-endian length, the body.
inline std::string connect_frame(std::uint8_t flags, std::string_view body) {
    std::string out(1, static_cast<char>(flags));
    // The highest byte goes first: a body of 300 bytes gives the length bytes 00 00 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((body.size() >> shift) & 0xFF);
    return out + std::string(body);
}

struct Received {
    std::string path; // without the leading "/"
    std::string body;
    // Names compare without regard to case, as HTTP requires, and a header sent more than once
    // keeps an entry for each value.
    std::multimap<std::string, std::string, httplib::detail::ci> headers;

    // Returns an empty string for a header that is absent as well as for one sent empty; has()
    // tells the two apart.
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
    bool has(const std::string& name) const { return headers.count(name) > 0; }
};

class FakeService {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // The server's callbacks use `this` from other threads, so the mutex and both containers must
    // exist before the server starts. Members are built in the order of their declaration, which
    // puts m_server last.
    FakeService()
        : m_server([this](httplib::Server& server, const LoopbackServer&) {
              const auto dispatch = [this](const httplib::Request& request, httplib::Response& response) {
                  answer(request, response);
              };
              server.Post(R"(/(.+))", dispatch);
              server.Get(R"(/(.+))", dispatch);
          }) {}

    // Replaces an earlier handler for the same path, and may be called while the server is
    // running.
    void on(const std::string& path, Handler handler) {
        std::lock_guard lock(m_mutex);
        m_handlers[path] = std::move(handler);
    }
    // A fixed answer.
    void reply(const std::string& path, int status, std::string body, std::string type = "application/json") {
        on(path, [=](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            response.set_content(body, type.c_str());
        });
    }

    std::string base_url() const { return m_server.url(""); }
    // Returns a copy made under the lock, so later requests do not change what the test is looking
    // at.
    std::vector<Received> received() const {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    std::size_t count(const std::string& path) const {
        std::lock_guard lock(m_mutex);
        std::size_t n = 0;
        for (const Received& r : m_received)
            n += r.path == path;
        return n;
    }

private:
    void answer(const httplib::Request& request, httplib::Response& response) {
        // The handler is copied out and runs after the lock is released. A handler that sleeps
        // between pieces does not block other requests, and one that calls on() or received() does
        // not deadlock on the mutex.
        Handler handler;
        {
            std::lock_guard lock(m_mutex);
            const std::string path = request.path.substr(1);
            // Recorded before the handler is looked up, so count() includes requests that end in
            // the 404 below.
            m_received.push_back({path, request.body, {request.headers.begin(), request.headers.end()}});
            if (auto it = m_handlers.find(path); it != m_handlers.end())
                handler = it->second;
        }
        if (!handler) {
            response.status = 404;
            response.set_content(R"({"code":"unimplemented","message":"no such procedure"})", "application/json");
            return;
        }
        handler(request, response);
    }

    mutable std::mutex m_mutex;
    std::map<std::string, Handler> m_handlers;
    std::vector<Received> m_received;
    LoopbackServer m_server; // last: stops before the handlers go
};

} // namespace test_support
