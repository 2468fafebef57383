/*
 * Replaces a dictionary folder as a whole. swap_in has fill build the new folder beside the
 * current one, moves the current one aside, renames the new one into place and deletes the old.
 * Anything else in the old folder goes with it.
 */
#include "core/spell/staged_pair.hpp"

#include <system_error>

#include "core/downloads/model_files.hpp"

namespace core::spell {
namespace fs = std::filesystem;
namespace {

// For a folder "de" the suffix ".new" gives "de.new" under the same parent.
fs::path sibling(const fs::path& folder, std::string_view suffix) {
    return folder.parent_path() / (folder.filename().string() + std::string(suffix));
}

void remove_tree(const fs::path& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// The new folder with every file and sidecar, or the first failure.
Result<void> fill(const fs::path& staging, const std::vector<StagedFile>& staged) {
    std::error_code error;
    // Leftovers of an earlier run would otherwise end up in the new folder.
    remove_tree(staging);
    if (!fs::create_directories(staging, error) && error)
        return fail(CoreError::io(staging, error));
    for (const StagedFile& file : staged) {
        const fs::path into = staging / file.target.filename();
        TRY(downloads::commit(file.part, into));
        if (file.provenance)
            TRY(file.provenance->write(into));
    }
    return {};
}

} // namespace

void discard_parts(const std::vector<StagedFile>& staged) {
    for (const StagedFile& file : staged)
        downloads::discard(file.part);
}

Result<void> swap_in(const std::vector<StagedFile>& staged) {
    if (staged.empty())
        return {};
    const fs::path folder = staged.front().target.parent_path();
    const fs::path staging = sibling(folder, ".new");
    const fs::path old = sibling(folder, ".old");
    if (auto filled = fill(staging, staged); !filled) {
        // fill may have stopped with some parts not yet moved.
        discard_parts(staged);
        remove_tree(staging);
        return filled;
    }
    std::error_code error;
    // A leftover folder with files in it would make the rename below fail.
    remove_tree(old);
    if (fs::exists(folder, error)) {
        fs::rename(folder, old, error);
        if (error) {
            remove_tree(staging);
            return fail(CoreError::io(folder, error));
        }
    }
    fs::rename(staging, folder, error);
    if (error) {
        std::error_code back;
        // A separate error code keeps the first failure for the report. On a first install there
        // is no old folder, and this rename fails without effect.
        fs::rename(old, folder, back);
        remove_tree(staging);
        return fail(CoreError::io(folder, error));
    }
    remove_tree(old);
    return {};
}

} // namespace core::spell
