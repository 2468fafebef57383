// Test-only: a reply body of any length made as the peer reads it, so a
// loopback server can send 100 MB without holding it, and the peak memory
// of this process to show the reader did not hold it either.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include <httplib.h>

namespace test_support {

// `total` bytes of `fill` in 64 KiB writes; stops when the peer goes away.
inline void long_reply(httplib::Response& response, std::size_t total, const char* type = "application/json",
                       char fill = ' ') {
    response.set_content_provider(total, type, [fill](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        (void)offset;
        const std::string piece(std::min<std::size_t>(length, 64 * 1024), fill);
        return sink.write(piece.data(), piece.size());
    });
}

// The most memory this process has held so far, in bytes.
inline std::size_t peak_resident_bytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

} // namespace test_support
