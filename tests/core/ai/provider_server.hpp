// A chat-completion provider on loopback: "/v1/messages" and
// "/chat/completions" under any prefix, each answering what the test scripts
// for it and recording every request's headers and body bytes.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

namespace test_support {

struct Recorded {
    std::string path;
    httplib::Headers headers;
    std::string body;
};

// The server listens on its own thread from construction to destruction, while the test changes
// the script and reads the records; m_mutex guards both.
class ProviderServer {
public:
    using Script = std::function<void(const httplib::Request&, httplib::Response&)>;

    explicit ProviderServer(std::string host = "127.0.0.1") : m_host(std::move(host)) {
        const auto handle = [this](const httplib::Request& request, httplib::Response& response) {
            Script script;
            {
                // The lock covers only recording the request and copying the script. Running the
                // script outside it lets a handler stall while the test still calls requests() or
                // answer().
                std::lock_guard lock(m_mutex);
                m_requests.push_back({request.path, request.headers, request.body});
                script = m_script;
            }
            if (script)
                script(request, response);
            else
                response.set_content(R"({"content":[{"type":"text","text":"ok"}]})", "application/json");
        };
        m_server.Post(R"(.*/v1/messages)", handle);
        m_server.Post(R"(.*/chat/completions)", handle);
        // Binding before the thread starts fixes the free port the system picks, so port() and
        // base() are valid once the constructor returns.
        m_port = m_server.bind_to_any_port(m_host);
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Waits so that a stop() right after construction meets a running server.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ProviderServer() {
        // Stalled handlers must be released before stop() and join(), or shutdown could wait for
        // their full delay. The join keeps the thread from outliving the members it uses.
        m_released = true;
        m_server.stop();
        m_thread.join();
    }
    // The handlers and the thread hold this, so the object must stay where it is.
    ProviderServer(const ProviderServer&) = delete;
    ProviderServer& operator=(const ProviderServer&) = delete;

    std::string base(const std::string& prefix = "") const {
        return "http://" + m_host + ":" + std::to_string(m_port) + prefix;
    }
    int port() const { return m_port; }

    void answer(Script script) {
        std::lock_guard lock(m_mutex);
        m_script = std::move(script);
    }
    // Every reply is this status and body.
    void reply(int status, std::string body, std::string type = "application/json") {
        // Captures copies of status, body and type, because the script runs after reply() has
        // returned.
        answer([=](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            response.set_content(body, type);
        });
    }
    // Returns a copy, so the caller can inspect it while handlers keep appending.
    std::vector<Recorded> requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // Handlers that stall wait here until the server ends or `done` turns true.
    void stall(std::chrono::milliseconds longest, const std::atomic<bool>* done = nullptr) const {
        const auto until = std::chrono::steady_clock::now() + longest;
        while (!m_released && !(done && *done) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

private:
    std::string m_host;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_released{false};
    mutable std::mutex m_mutex;
    std::vector<Recorded> m_requests;
    Script m_script;
};

} // namespace test_support
