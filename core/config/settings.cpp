/*
 * Turns settings text into a Settings record and back. Loading parses the built-in text and the
 * user's text into tables, merges the second over the first and reads the record from the result.
 * Syntax errors and read errors both leave as a CoreError made by config_error. from_toml and
 * diagnose share merged_table and read_settings, so they accept the same texts.
 */
#include "core/config/settings.hpp"

#include <array>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "core/config/settings_file.hpp"
#include "core/error/fatal_check.hpp"

namespace core::config {
namespace {

// The languages the interface has catalogs for.
struct InterfaceLanguages {
    // With folded false the match is exact: "RU" or " ru" is refused.
    static constexpr std::array<std::string_view, 4> values{"uz", "kaa", "ru", "en"};
    static constexpr bool folded = false;
};


Result<Table> parse_or_fail(std::string_view text, Spans spans) {
    auto parsed = parse_document(text, spans);
    if (auto* error = std::get_if<SyntaxError>(&parsed))
        return fail(config_error(*error));
    return std::move(std::get<Table>(parsed));
}

// Only the user's text keeps its spans, so a span in a later read error is an offset into that
// text and not into the defaults.
Result<Table> merged_table(std::string_view text) {
    Table base = TRY(parse_or_fail(defaults_text(), Spans::Drop));
    merge(base, TRY(parse_or_fail(text, Spans::Keep)));
    return base;
}

} // namespace

// Drives both reading and writing: a member without an entry here is neither read nor saved. The
// array is static because the returned span only points to it.
std::span<const Field<Settings>> RecordInfo<Settings>::fields() {
    static const Field<Settings> table[] = {
        choice_field<&Settings::ui_language, InterfaceLanguages>("ui_language"),
        field<&Settings::ocr>("ocr"),
        field<&Settings::models>("models"),
        field<&Settings::ai>("ai"),
        field<&Settings::translate>("translate"),
        field<&Settings::account>("account"),
        field<&Settings::tools>("tools"),
        field<&Settings::updates>("updates"),
        field<&Settings::spelling>("spelling"),
        field<&Settings::offline>("offline"),
        field<&Settings::ads>("ads"),
        field<&Settings::notifications>("notifications"),
        field<&Settings::panel>("panel"),
        field<&Settings::analytics>("analytics"),
        field<&Settings::crash>("crash"),
        field<&Settings::papers>("papers"),
    };
    return table;
}

std::expected<Settings, ReadError> read_settings(const Table& root) {
    Settings settings;
    // The root has no span, so a missing top-level key is reported without a place.
    if (auto error = read_fields(root, std::nullopt, settings))
        return std::unexpected(std::move(*error));
    return settings;
}

// With base a = {x = 1, y = 2} and overlay a = {x = 5} the result is {x = 5, y = 2}. Arrays are
// not joined: the overlay's list replaces the base's.
void merge(Table& base, Table overlay) {
    for (auto& [key, value] : overlay) {
        auto it = base.find(key);
        if (it != base.end() && it->second.table() && value.table()) {
            merge(*it->second.table(), std::move(*value.table()));
            // The default table was parsed without a span; taking the user's lets an error about
            // the whole table, such as a missing field, show where it stands.
            it->second.span = value.span;
        } else {
            base.insert_or_assign(key, std::move(value));
        }
    }
}

CoreError config_error(const ReadError& error) { return CoreError::config(error.text()); }
CoreError config_error(const SyntaxError& error) { return CoreError::config(error.text()); }

Settings Settings::defaults() {
    auto parsed = parse_document(defaults_text(), Spans::Drop);
    std::expected<Settings, ReadError> settings = std::unexpected(ReadError{});
    std::string problem;
    if (auto* error = std::get_if<SyntaxError>(&parsed))
        problem = error->text();
    else if (settings = read_settings(std::get<Table>(parsed)); !settings)
        problem = settings.error().text();
    // ReadError::text ends in a line feed even when the message is empty, so a failed read always
    // leaves problem non-empty and the dereference below needs no check of its own.
    RAVILO_CHECK(problem.empty(), "embedded default settings are valid: " + problem);
    return std::move(*settings);
}

Result<Settings> Settings::from_toml(std::string_view text) {
    Table table = TRY(merged_table(text));
    auto settings = read_settings(table);
    if (!settings)
        return fail(config_error(settings.error()));
    return std::move(*settings);
}

Result<Settings> Settings::load_from(const std::filesystem::path& file) {
    auto text = TRY(read_settings_file(file));
    if (!text)
        return defaults();
    return from_toml(*text);
}

Result<Settings> Settings::load(const paths::AppPaths& paths) { return load_from(paths.settings_file()); }

std::string Settings::to_toml() const {
    std::string out;
    // The empty path leaves out the header for the top level; nested records get theirs from
    // child_path, such as [ocr].
    write_table(*this, "", false, out);
    return out;
}

Result<void> Settings::save_to(const std::filesystem::path& file) const { return replace_file(file, to_toml()); }

Result<void> Settings::save(const paths::AppPaths& paths) const { return save_to(paths.settings_file()); }

std::optional<std::string> diagnose(std::string_view text) {
    auto table = merged_table(text);
    if (!table)
        return *table.error().as_text();
    auto settings = read_settings(*table);
    // The spans are offsets into text, so display must be given the same text that was parsed.
    if (!settings)
        return settings.error().display(text);
    return std::nullopt;
}

} // namespace core::config
