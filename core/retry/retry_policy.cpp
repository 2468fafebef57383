/*
 * Turns a retry policy into waits: the base is doubled per failed attempt by shifting, and the
 * result converts to a duration for timers. Both steps saturate where a value would not fit.
 */
#include "core/retry/retry_policy.hpp"

namespace core::retry {

std::chrono::nanoseconds Span::as_chrono() const {
    using Rep = std::chrono::nanoseconds::rep;
    constexpr auto most = std::chrono::nanoseconds::max();
    // One second below the limit leaves room for nanos in the sum below.
    constexpr std::uint64_t most_secs = static_cast<std::uint64_t>(most.count() / 1'000'000'000) - 1;
    if (secs > most_secs)
        return most;
    return std::chrono::nanoseconds(static_cast<Rep>(secs) * 1'000'000'000 + static_cast<Rep>(nanos));
}

Span RetryPolicy::delay(std::uint32_t attempt) const {
    const unsigned shift = attempt < 16 ? attempt : 16;
    // At most 999,999,999 * 2^16 nanoseconds: no overflow in 64 bits.
    const std::uint64_t nanos = static_cast<std::uint64_t>(base.nanos) << shift;
    // A base of 1.5 s at attempt 2 shifts to 4 s and 2,000,000,000 ns; the carry of 2 gives 6 s.
    const std::uint64_t carry = nanos / 1'000'000'000;
    if (base.secs > (UINT64_MAX >> shift))
        return Span::max();
    const std::uint64_t secs = base.secs << shift;
    if (secs > UINT64_MAX - carry)
        return Span::max();
    return {secs + carry, static_cast<std::uint32_t>(nanos % 1'000'000'000)};
}

} // namespace core::retry
