// Owners of libcurl's handles and the library's one-time start.
#pragma once

#include <memory>

#include <curl/curl.h>

namespace core::http::detail {

template <auto Free>
struct CallFree {
    void operator()(auto* handle) const noexcept { Free(handle); }
};

using CurlEasy = std::unique_ptr<CURL, CallFree<curl_easy_cleanup>>;
using CurlList = std::unique_ptr<curl_slist, CallFree<curl_slist_free_all>>;
using CurlUrl = std::unique_ptr<CURLU, CallFree<curl_url_cleanup>>;

// Runs curl_global_init once per process, before any handle is made.
void ensure_curl_started();

} // namespace core::http::detail
