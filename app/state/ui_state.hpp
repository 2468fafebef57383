// The interface state that outlives a run but is no setting: theme, welcome,
// recent files, ad pacing, notification marks, the side panel, languages
// and usage counts, kept in "ui_state.toml" beside "settings.toml". A file
// that cannot be used reads as the defaults and is moved aside by the next
// save rather than overwritten; saves replace the file atomically.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/notifications/notification.hpp"
#include "core/orsival/orsival.hpp"
#include "core/usage/usage_counters.hpp"

namespace app::ui_state {

// Adds without wrapping: the count stops at the largest value.
std::uint32_t saturating_add(std::uint32_t count, std::uint32_t by = 1);

// Interstitial pacing and the ads the user hid; the ad centre owns the rules.
struct AdLedger {
    std::uint32_t install_translations = 0;
    std::uint32_t since_last = 0;
    std::int64_t last_shown = 0; // Unix seconds
    std::int64_t day = 0;        // Unix seconds / 86400, rounded down
    std::uint32_t shown_today = 0;
    core::orsival::HiddenAds hidden;

    bool operator==(const AdLedger&) const = default;
};

using NotificationLedger = core::notifications::NotificationLedger;

// Counts not yet confirmed by the service.
using UsageCounters = core::usage::UsageCounters;

inline constexpr std::size_t max_recent = 12;

struct UiState {
    bool dark_mode = false;
    bool onboarded = false;
    std::vector<std::filesystem::path> recent; // newest first
    AdLedger ads;
    NotificationLedger notifications;
    bool panel_collapsed = false;
    std::vector<std::string> model_languages;
    std::vector<std::string> recent_languages; // newest first
    UsageCounters usage;

    // True when the last load met a file it could not use; the next save
    // moves that file aside first.
    bool broken_file = false;

    bool operator==(const UiState& other) const;

    static std::filesystem::path file(const std::filesystem::path& directory);
    // Never fails: a missing, unreadable or invalid file gives the defaults.
    static UiState load(const std::filesystem::path& directory);
    // The whole record, through a flushed temporary sibling renamed over the
    // file. A record that cannot be written leaves the file as it was.
    core::Result<void> save(const std::filesystem::path& directory);

    // To the front of `recent`, once, keeping at most 12.
    void remember(const std::filesystem::path& path);
    void forget(const std::filesystem::path& path);
};

// The file's text for a record; fails only on a path that is not UTF-8.
core::Result<std::string> to_toml(const UiState& state);
// The record a text describes; fails on anything but a valid document.
core::Result<UiState> from_toml(std::string_view text);

// Paths compared by their components, "/" and "\" alike, so separators and
// a trailing one make no difference.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace app::ui_state
