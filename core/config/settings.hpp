// The settings record and its life cycle: the built-in defaults, loading
// settings.toml over them with a key-by-key merge, and saving it whole.
// Loading never writes; saving replaces the file atomically.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/account_settings.hpp"
#include "core/config/ad_settings.hpp"
#include "core/config/ai_settings.hpp"
#include "core/config/crash_settings.hpp"
#include "core/config/feed_settings.hpp"
#include "core/config/ocr_settings.hpp"
#include "core/config/offline_settings.hpp"
#include "core/config/papers_settings.hpp"
#include "core/config/tool_settings.hpp"
#include "core/config/translate_settings.hpp"
#include "core/error/core_error.hpp"
#include "core/paths/app_paths.hpp"

namespace core::config {

struct Settings {
    std::string ui_language; // "uz", "kaa", "ru" or "en"
    OcrSettings ocr;
    ModelSettings models;
    AiSettings ai;
    TranslateSettings translate;
    AccountSettings account;
    ToolSettings tools;
    UpdateSettings updates;
    SpellingSettings spelling;
    OfflineSettings offline;
    AdSettings ads;
    NotificationSettings notifications;
    PanelSettings panel;
    AnalyticsSettings analytics;
    CrashSettings crash;
    PapersSettings papers;

    // The built-in defaults text read into the record. The program stops if
    // that text does not read, which only a broken build can cause.
    static Settings defaults();
    // load_from on the layout's settings file.
    static Result<Settings> load(const paths::AppPaths& paths);
    // The default record when the file does not exist; Io when it exists but
    // cannot be examined or read or is not UTF-8; otherwise from_toml.
    static Result<Settings> load_from(const std::filesystem::path& file);
    // The text merged over the built-in defaults, then read.
    static Result<Settings> from_toml(std::string_view text);

    // The whole record in the written layout.
    std::string to_toml() const;
    // Writes a sibling temporary file, flushes it to disk and renames it over
    // `file`, so a failed write keeps the old file. The folder must exist.
    Result<void> save_to(const std::filesystem::path& file) const;
    // save_to on the layout's settings file; the configuration folder is not created here.
    Result<void> save(const paths::AppPaths& paths) const;

    friend bool operator==(const Settings&, const Settings&) = default;
};

std::string_view defaults_text();

// Reads the record from a table as it stands (no merge with the defaults).
std::expected<Settings, ReadError> read_settings(const Table& root);

// Overlays `overlay` on `base` key by key: where both hold a table at a key,
// the tables are merged the same way; any other value replaces the base's whole.
void merge(Table& base, Table overlay);

CoreError config_error(const ReadError& error);
CoreError config_error(const SyntaxError& error);

// For a broken settings text: the error with the offending place shown in the
// text; none when the text loads.
std::optional<std::string> diagnose(std::string_view text);

// The dotted key of every setting ("ui_language", "ocr.dpi", "models.sources", …).
std::vector<std::string> setting_keys();

// The record with one setting replaced. `value` is a TOML value ("200",
// "[\"uz\"]", "\"ru\""); a text that is not one is taken as a string.
Result<Settings> with_setting(const Settings& settings, std::string_view key, std::string_view value);
// The same edit made on a settings file's own text, before it is merged over
// the defaults: the setting it names takes its place there, so a file whose
// only fault is the value being set loads once set. Whatever else in the
// file does not load still fails, as from_toml fails.
Result<Settings> with_setting_in_text(std::string_view text, std::string_view key, std::string_view value);

} // namespace core::config

CONFIG_RECORD(Settings);
