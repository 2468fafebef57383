// What one update check found (a newer release, newer copies of installed
// recognition models) and what the user declined, kept in "updates.toml".
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/release/manifest.hpp"
#include "core/tessdata/model_manager.hpp"

namespace core::updates {

struct ReleaseNotes {
    std::string version; // the manifest's text
    std::string text;    // trimmed, never empty
    friend bool operator==(const ReleaseNotes&, const ReleaseNotes&) = default;
};

struct UpdateReport {
    std::optional<release::AppRelease> app;   // none when nothing newer or no manifest
    std::vector<tessdata::UpdateCheck> models; // in the model check's order
    std::optional<std::string> min_supported_version; // as written
    std::optional<ReleaseNotes> notes;
    bool reachable = false; // the manifest read, or some model compared

    // A release on offer or some model that differs.
    bool has_updates() const;
    // The models that differ, in order.
    std::vector<tessdata::UpdateCheck> available() const;
    // The same report with only the models that differ.
    UpdateReport outstanding() const;
    friend bool operator==(const UpdateReport&, const UpdateReport&) = default;
};

// What a declined model copy is known by: the server's digest, else its ETag.
std::optional<std::string> dismissal_marker(const tessdata::UpdateCheck& check);

struct UpdateLedger {
    std::optional<std::uint64_t> last_check; // Unix seconds of the last start
    std::optional<std::string> dismissed_app; // version text as offered
    std::map<std::string, std::string> dismissed_models; // model key → marker

    // The default ledger for a missing or unreadable file.
    static UpdateLedger load(const std::filesystem::path& file);
    // Through a flushed sibling renamed into place, so a crash mid-write
    // leaves the old file or the new one.
    Result<void> save(const std::filesystem::path& file) const;
    // A key of the wrong type (a negative time included), a key given twice
    // or a text that is no TOML document fails the whole text.
    static Result<UpdateLedger> parse(std::string_view text);
    std::string to_text() const;

    // Records the report's offers as declined.
    void dismiss(const UpdateReport& report);
    // The outstanding part of the report less what was declined.
    UpdateReport pending(const UpdateReport& report) const;
    friend bool operator==(const UpdateLedger&, const UpdateLedger&) = default;
};

} // namespace core::updates
