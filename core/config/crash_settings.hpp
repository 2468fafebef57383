// [crash]: crash-report upload, report and log size limits, retry pacing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/config/record.hpp"

namespace core::config {

struct CrashSettings {
    bool report = false;
    std::size_t log_lines = 0;
    std::uint64_t log_max_bytes = 0;
    std::uint64_t log_file_max_bytes = 0; // the event log's size cap
    std::size_t max_pending = 0;
    std::size_t message_limit = 0; // characters
    std::size_t backtrace_limit = 0;
    std::size_t log_limit = 0;
    std::uint64_t retry_secs = 0;
    friend bool operator==(const CrashSettings&, const CrashSettings&) = default;
};

} // namespace core::config

CONFIG_RECORD(CrashSettings);
