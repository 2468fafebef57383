// Small requests over one client (connections kept) against one new client
// per request, on a loopback server: why callers keep a client per job.
#include <benchmark/benchmark.h>

#include <thread>

#include <httplib.h>

#include "core/http/http_client.hpp"

namespace {

struct Server {
    httplib::Server server;
    int port = 0;
    std::thread thread;
    Server() {
        server.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
        // Without it the server's split writes meet delayed ACKs on a kept connection.
        server.set_tcp_nodelay(true);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Server() {
        server.stop();
        thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }
};

void OneClient(benchmark::State& state) {
    Server server;
    auto client = core::http::client(std::nullopt);
    core::http::Request request;
    request.url = server.url();
    for (auto _ : state)
        benchmark::DoNotOptimize(client->send(request));
}
BENCHMARK(OneClient)->Unit(benchmark::kMicrosecond);

void ClientPerRequest(benchmark::State& state) {
    Server server;
    core::http::Request request;
    request.url = server.url();
    for (auto _ : state)
        benchmark::DoNotOptimize(core::http::client(std::nullopt)->send(request));
}
BENCHMARK(ClientPerRequest)->Unit(benchmark::kMicrosecond);

} // namespace
