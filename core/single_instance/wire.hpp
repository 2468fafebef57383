// The two JSON texts of the hand-over: the endpoint file {"port","token"}
// and the message {"token","paths"}. Readers take each key once, skip other
// keys and also accept the two values as an array in key order.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace core::single_instance {

struct Endpoint {
    std::uint16_t port = 0;
    std::string token;
    friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

struct Message {
    std::string token;
    std::vector<std::string> paths; // UTF-8
    friend bool operator==(const Message&, const Message&) = default;
};

// The error is a parse text naming what was expected, e.g. "expected struct Endpoint".
std::expected<Endpoint, std::string> parse_endpoint(std::string_view text);
std::expected<Message, std::string> parse_message(std::string_view text);

// Compact JSON, keys in the order above.
std::string endpoint_json(const Endpoint& endpoint);
std::string message_json(const Message& message);

} // namespace core::single_instance
