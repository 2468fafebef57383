// The dialog that offers the autosaved copies earlier runs left: one row per
// document (name, time of the last autosave, where it came from) with
// Restore and Delete, and Later for the whole list. The shell draws it every
// frame and carries out what it gives back.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/i18n/i18n.hpp"
#include "app/recovery/recovery.hpp"
#include "app/ui/ui.hpp"

namespace app::widgets::recovery_prompt {

struct Restored {
    std::filesystem::path path;
};
struct Discarded {};
struct Dismissed {};
struct Failed {
    std::string message; // localised
};
using RecoveryAction = std::variant<Restored, Discarded, Dismissed, Failed>;

// "%d.%m.%Y %H:%M" in the local time zone.
std::string local_time_text(recovery::WallClock::time_point time);

class RecoveryPrompt {
public:
    // The copies of earlier runs, newest first; an empty list shows nothing.
    static RecoveryPrompt load(const std::filesystem::path& data);
    RecoveryPrompt() = default;
    RecoveryPrompt(std::vector<recovery::RecoveryEntry> entries, std::filesystem::path restore_dir)
        : m_entries(std::move(entries)), m_restore_dir(std::move(restore_dir)) {}

    std::optional<RecoveryAction> show(ui::Ui& ui, const i18n::I18n& i18n);
    // Restore (or, with `remove`, delete) the copy at `index`; a failure keeps its row.
    std::optional<RecoveryAction> apply(std::size_t index, bool remove, const i18n::I18n& i18n);
    // The list empties; the copies stay for the next start.
    RecoveryAction dismiss();

    const std::vector<recovery::RecoveryEntry>& entries() const { return m_entries; }

private:
    std::vector<recovery::RecoveryEntry> m_entries;
    std::filesystem::path m_restore_dir;
    float m_list_height = 0; // pixels, measured last frame
    int m_settle_frames = 0;
};

} // namespace app::widgets::recovery_prompt
