// Replacing a file so that readers see either the old bytes or the new ones:
// the bytes go to an exclusively created, randomly named sibling that is
// flushed and then renamed over the target.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>

#include "core/error/core_error.hpp"

namespace core::disk {

// The sibling is ".tmp" and six random letters or digits, never reached
// through a link, so a file planted beside the target cannot redirect the
// write. The result keeps an existing target's permission bits. On failure
// the target is untouched and the sibling is removed.
Result<void> replace_file(const std::filesystem::path& target, std::span<const std::byte> bytes);

// Removes, directly in `folder`, the siblings a killed writer left: ".tmp"
// and six letters or digits, and the "<name>.tmp-<digits>" of earlier
// versions, when they are regular files last written before `before`.
// Returns how many went; errors are passed over.
std::size_t remove_stale_temporaries(const std::filesystem::path& folder,
                                     std::filesystem::file_time_type before);

} // namespace core::disk
