// Streams one remote file into a temporary file, hashing it on the way, with
// download progress and cancellation (also of a stalled transfer). Never
// resumes and never moves the file into place: the caller checks the file,
// then commits or discards it. On failure the temporary file is gone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/error/core_error.hpp"
#include "core/job/job_context.hpp"
#include "core/runtime/runtime.hpp"

namespace core::downloads {

struct Downloaded {
    std::string sha256;              // 64 lowercase hex digits of every byte written
    std::optional<std::string> etag; // normalised; none when missing or not visible ASCII
    std::uint64_t size = 0;
    friend bool operator==(const Downloaded&, const Downloaded&) = default;
};

// `dest` is normally part_path() of the final file; it is truncated first.
runtime::Task<Result<Downloaded>> download_file(std::string url, std::filesystem::path dest, std::string label,
                                                JobContext ctx);

} // namespace core::downloads
