// Puts the two files of a dictionary in place together: both are moved with
// their sidecars into a fresh sibling of the dictionary's folder, which then
// takes the old folder's place by two renames; the old folder comes back when
// the second rename fails.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "core/downloads/provenance.hpp"
#include "core/error/core_error.hpp"

namespace core::spell {

struct StagedFile {
    std::filesystem::path part;   // complete, beside its target
    std::filesystem::path target; // all targets share one folder
    std::optional<downloads::Provenance> provenance; // none: no sidecar
};

// Deletes every part file, ignoring errors.
void discard_parts(const std::vector<StagedFile>& staged);
// Io naming the folder or file that failed; the part files are gone either way.
Result<void> swap_in(const std::vector<StagedFile>& staged);

} // namespace core::spell
