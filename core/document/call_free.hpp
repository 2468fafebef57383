// Deleter that hands a C handle to its library's free function. Internal.
#pragma once

namespace core::document {

template <auto Free>
struct CallFree {
    void operator()(auto* handle) const noexcept { Free(handle); }
};

} // namespace core::document
