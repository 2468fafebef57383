// One procedure of the service over loopback: answers by a script and
// records each request's body and Authorization header.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tests/core/http/loopback_server.hpp"

// Requests are handled on the server's threads while the test reads or changes the script from its
// own, so the script and the records are reached under one mutex.
class ScriptedProcedure {
public:
    using Answer = std::function<void(const httplib::Request&, httplib::Response&, const test_support::LoopbackServer&)>;

    explicit ScriptedProcedure(std::string path)
        : m_server([this, path](httplib::Server& server, const test_support::LoopbackServer& self) {
              server.Post(path, [this, &self](const httplib::Request& request, httplib::Response& response) {
                  Answer answer;
                  {
                      // Held only to record the request and copy the script. The script runs after
                      // the lock is released, so one that stalls does not block bodies() or a
                      // change of script.
                      std::lock_guard lock(m_mutex);
                      m_bodies.push_back(request.body);
                      m_authorization.push_back(request.get_header_value("Authorization"));
                      answer = m_answer;
                  }
                  answer(request, response, self);
              });
          }) {}

    // Counts from the next request on; one already being answered keeps its copy.
    void answer(Answer answer) {
        std::lock_guard lock(m_mutex);
        m_answer = std::move(answer);
    }
    void reply(int status, std::string body) {
        // Captures by value, so the same reply serves any number of requests.
        answer([status, body](const httplib::Request&, httplib::Response& response, const auto&) {
            response.status = status;
            response.set_content(body, "application/json");
        });
    }
    std::vector<std::string> bodies() const {
        std::lock_guard lock(m_mutex);
        return m_bodies;
    }
    std::vector<std::string> authorization() const {
        std::lock_guard lock(m_mutex);
        return m_authorization;
    }
    std::string url() const { return m_server.url(""); }

private:
    mutable std::mutex m_mutex;
    // Must be set before the first request, as calling an empty std::function throws.
    Answer m_answer;
    std::vector<std::string> m_bodies;
    std::vector<std::string> m_authorization;
    test_support::LoopbackServer m_server; // last: stops before the rest goes
};
