// One request-answer exchange over a curl handle; redirects are followed by
// the caller, so that every hop passes the client's rules.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/http/curl_handle.hpp"
#include "core/http/http_client.hpp"

namespace core::http::detail {

struct HopOptions {
    std::string method;
    std::string url;
    const std::vector<Header>* headers = nullptr; // already merged and checked
    std::optional<Duration> timeout;              // what is left of the overall deadline
    std::optional<Duration> connect_timeout;
    std::optional<Duration> read_timeout;
    bool follow = false; // a redirect answer is a hop to pass over, not the result
};

struct Hop {
    Response response;
    std::optional<std::string> location; // absolute target when the answer is a redirect to follow
};

Result<Hop> perform_hop(CURL* curl, const Request& request, const HopOptions& options);

bool is_redirect_status(long status);

} // namespace core::http::detail
