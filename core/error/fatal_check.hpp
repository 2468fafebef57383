// The program's fatal check: a condition that must hold for the process to go
// on. A failed check runs the installed fatal handler (the crash hook writes
// its report there), prints the failure to the standard error stream and
// aborts. Not for input: input fails with a CoreError.
#pragma once

#include <source_location>
#include <string_view>

namespace core {

using FatalHandler = void (*)(std::string_view message, const std::source_location& where) noexcept;

// The previous handler; none by default.
FatalHandler set_fatal_handler(FatalHandler handler) noexcept;

[[noreturn]] void fatal_check_failed(std::string_view message,
                                     const std::source_location& where = std::source_location::current()) noexcept;

} // namespace core

#define RAVILO_CHECK(condition, message)                                                                               \
    do {                                                                                                               \
        if (!(condition)) [[unlikely]]                                                                                 \
            ::core::fatal_check_failed(message);                                                                       \
    } while (false)
