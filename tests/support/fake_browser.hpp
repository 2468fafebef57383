// The browser's side of a loopback sign-in, over raw TCP: sends a request in
// one or more segments and reads the whole answer until the program closes.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <asio/connect.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

namespace test_support {

// The answer's bytes; empty when the connection was closed without one. A
// failed connect gives "refused".
inline std::string browse(std::uint16_t port, const std::vector<std::string>& segments) {
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    asio::error_code ec;
    socket.connect({asio::ip::address_v4::loopback(), port}, ec);
    if (ec)
        return "refused";
    socket.set_option(asio::ip::tcp::no_delay(true));
    for (const std::string& segment : segments) {
        asio::write(socket, asio::buffer(segment), ec);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string answer;
    char chunk[4096];
    while (true) {
        const std::size_t n = socket.read_some(asio::buffer(chunk), ec);
        if (ec)
            break;
        answer.append(chunk, n);
    }
    return answer;
}

inline std::string browse(std::uint16_t port, std::string_view request) {
    return browse(port, std::vector<std::string>{std::string(request)});
}

inline std::string get(std::uint16_t port, std::string_view target) {
    return browse(port, "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

} // namespace test_support
