/*
 * Keeps one process-wide handler in an atomic; a failed check calls it, then prints and aborts
 * even when the handler returns.
 */
#include "core/error/fatal_check.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace core {

namespace {
std::atomic<FatalHandler> installed{nullptr};
}

FatalHandler set_fatal_handler(FatalHandler handler) noexcept { return installed.exchange(handler); }

void fatal_check_failed(std::string_view message, const std::source_location& where) noexcept {
    if (FatalHandler handler = installed.load())
        handler(message, where);
    // The precision bounds the print because a string_view need not end in a null character.
    std::fprintf(stderr, "fatal check failed: %.*s at %s:%u\n", static_cast<int>(message.size()), message.data(),
                 where.file_name(), static_cast<unsigned>(where.line()));
    std::abort();
}

} // namespace core
