// A loopback model server for the download tests: Debian's Tesseract data
// under /best/ and /fast/ (HEAD gives its size, GET honours Range), offline
// pack releases under /packs/, scripted failures, a gate that holds transfers
// open, and a log of every request with the most transfers seen at once.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "core/config/ocr_settings.hpp"
#include "tests/core/http/loopback_server.hpp"

namespace app::testing {

inline const std::filesystem::path debian_tessdata = "/usr/share/tesseract-ocr/5/tessdata";

inline std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ModelServer {
public:
    struct Logged {
        std::string method;
        std::string path;
        std::string range;
    };
    // What "METHOD /path" answers instead of its file.
    struct Script {
        int status = 0;           // an error status
        double cut_at = 0;        // else: the share of the body sent before the connection drops
        bool once = false;        // the script applies to the next request only
    };

    ModelServer() : m_server([this](httplib::Server& server, const test_support::LoopbackServer& self) { routes(server, self); }) {}

    std::string url(const std::string& path) const { return m_server.url(path); }
    // Every variant of the tessdata catalog downloads from here.
    core::config::ModelSettings model_settings() const {
        core::config::ModelSettings settings;
        for (const char* variant : {"best", "fast"})
            settings.sources.push_back({variant, variant, url("/" + std::string(variant) + "/{code}.traineddata")});
        return settings;
    }

    void script(const std::string& request, Script script) {
        std::lock_guard lock(m_mutex);
        m_scripts[request] = script;
    }
    // Serves a file below /packs/.
    void publish(const std::string& name, std::string bytes) {
        std::lock_guard lock(m_mutex);
        m_packs[name] = std::move(bytes);
    }
    std::vector<Logged> log() const {
        std::lock_guard lock(m_mutex);
        return m_log;
    }
    std::size_t count(const std::string& method, const std::string& path) const {
        const auto entries = log();
        return static_cast<std::size_t>(std::ranges::count_if(
            entries, [&](const Logged& l) { return l.method == method && l.path == path; }));
    }
    int in_flight() const { return m_in_flight; }
    int most_in_flight() const { return m_most; }

    // Transfers wait for the gate; HEAD requests (answered by the GET routes) never do.
    std::atomic<bool> open{true};

private:
    std::optional<Script> take_script(const std::string& path) {
        std::lock_guard lock(m_mutex);
        const auto found = m_scripts.find(path);
        if (found == m_scripts.end())
            return std::nullopt;
        Script script = found->second;
        if (script.once)
            m_scripts.erase(found);
        return script;
    }
    void note(const httplib::Request& request) {
        std::lock_guard lock(m_mutex);
        m_log.push_back({request.method, request.path, request.get_header_value("Range")});
    }
    // Counts one transfer in flight for as long as it lives.
    struct InFlight {
        ModelServer& server;
        explicit InFlight(ModelServer& s) : server(s) {
            const int now = ++server.m_in_flight;
            int most = server.m_most;
            while (now > most && !server.m_most.compare_exchange_weak(most, now)) {
            }
        }
        ~InFlight() { --server.m_in_flight; }
    };

    void answer(const httplib::Request& request, httplib::Response& response, const std::string& body,
                const test_support::LoopbackServer& self) {
        note(request);
        const auto script = take_script(request.method + " " + request.path);
        if (script && script->status) {
            response.status = script->status;
            return;
        }
        if (request.method == "HEAD") {
            response.set_content(body, "application/octet-stream");
            return;
        }
        InFlight counted(*this);
        while (!open)
            self.stall(std::chrono::milliseconds(5));
        if (script && script->cut_at > 0) {
            const auto cut = static_cast<std::size_t>(static_cast<double>(body.size()) * script->cut_at);
            test_support::send_cut(response, body, cut);
            return;
        }
        response.set_content(body, "application/octet-stream"); // a Range gets 206
    }

    void routes(httplib::Server& server, const test_support::LoopbackServer& self) {
        const auto tessdata = [this, &self](const httplib::Request& request, httplib::Response& response) {
            const auto file = debian_tessdata / (request.matches[2].str() + ".traineddata");
            if (!std::filesystem::exists(file)) {
                note(request);
                response.status = 404;
                return;
            }
            answer(request, response, slurp(file), self);
        };
        const auto packs = [this, &self](const httplib::Request& request, httplib::Response& response) {
            std::string body;
            {
                std::lock_guard lock(m_mutex);
                const auto found = m_packs.find(request.matches[1].str());
                if (found == m_packs.end()) {
                    m_log.push_back({request.method, request.path, request.get_header_value("Range")});
                    response.status = 404;
                    return;
                }
                body = found->second;
            }
            answer(request, response, body, self);
        };
        server.Get(R"(/(best|fast)/(\w+)\.traineddata)", tessdata);
        server.Get(R"(/packs/(.+))", packs);
    }

    mutable std::mutex m_mutex;
    std::vector<Logged> m_log;
    std::map<std::string, Script> m_scripts;
    std::map<std::string, std::string> m_packs;
    std::atomic<int> m_in_flight{0};
    std::atomic<int> m_most{0};
    test_support::LoopbackServer m_server;
};

} // namespace app::testing
