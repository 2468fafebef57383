/*
 * Keeps the list of recent translations in memory and converts it to and from TOML. load reads the
 * file and hands its text to from_toml, which builds each entry through entry_of and direction_of;
 * save writes what to_toml produces. record is where new entries come in, and it keeps the list
 * newest first, free of repeats and within its limit. The writer and the reader share the key
 * names and the table layout, so a change to one needs the same change in the other.
 */
#include "app/history/history.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <toml++/toml.h>

#include "core/config/toml_writer.hpp"
#include "core/config/settings_file.hpp"
#include "core/text/utf8.hpp"

namespace app::history {
namespace {

namespace fs = std::filesystem;
namespace utf8 = core::text::utf8;
using core::translate::Transliteration;

// The limit counts characters as utf8::length does, not bytes, so a text in a multi-byte script
// gets the same room as an ASCII one.
bool acceptable(std::string_view text) {
    return utf8::length(text) <= max_text_chars && !utf8::trim_white_space(text).empty();
}

// Drops white space at the end only. The trimmed view lies inside `text`, so its offset plus its
// length is the end to keep: for "  ab  " that is 2 + 2, which leaves "  ab".
std::string_view trim_end(std::string_view text) {
    const auto trimmed = utf8::trim_white_space(text);
    if (trimmed.empty())
        return {};
    return text.substr(0, static_cast<std::size_t>(trimmed.data() - text.data()) + trimmed.size());
}

// One input grows or shrinks into the other while the user types.
bool same_run(std::string_view newest, std::string_view input) {
    // Trailing blanks of the shorter text are ignored, so "good " and "goodbye" count as one run,
    // while leading blanks must agree. Both directions are tested because the user may also
    // delete: "hello" followed by "hel" is still the same run.
    return input.starts_with(trim_end(newest)) || newest.starts_with(trim_end(input));
}

// value_exact does not convert, so a number under `key` counts as missing and is not turned into
// text.
std::optional<std::string> text_of(const toml::table& table, std::string_view key) {
    const toml::node* node = table.get(key);
    return node ? node->value_exact<std::string>() : std::nullopt;
}

std::optional<Direction> direction_of(const toml::node* node) {
    const toml::table* table = node ? node->as_table() : nullptr;
    // A direction is a table with exactly one key, which names the variant. The size test also
    // guarantees that begin() below points at an element.
    if (!table || table->size() != 1)
        return std::nullopt;
    const auto first = table->begin();
    const std::string_view name = first->first.str();
    const toml::table* variant = first->second.as_table();
    if (!variant)
        return std::nullopt;
    if (name == "Translate") {
        auto source = text_of(*variant, "source");
        auto target = text_of(*variant, "target");
        if (!source || !target)
            return std::nullopt;
        return TranslateDirection{std::move(*source), std::move(*target)};
    }
    if (name == "Transliterate") {
        const auto language = text_of(*variant, "language");
        const auto from = text_of(*variant, "from");
        const auto parsed_language = language ? core::translate::script_language_from_name(*language) : std::nullopt;
        const auto parsed_from = from ? core::translate::script_from_name(*from) : std::nullopt;
        if (!parsed_language || !parsed_from)
            return std::nullopt;
        return Transliteration{*parsed_language, *parsed_from};
    }
    return std::nullopt;
}

std::optional<HistoryEntry> entry_of(const toml::node& node) {
    const toml::table* table = node.as_table();
    if (!table)
        return std::nullopt;
    auto direction = direction_of(table->get("direction"));
    auto input = text_of(*table, "input");
    auto output = text_of(*table, "output");
    const toml::node* at_node = table->get("at");
    // A missing, mistyped or negative time ends up below zero and is refused below, so the cast to
    // unsigned never wraps.
    const std::int64_t at = at_node ? at_node->value_exact<std::int64_t>().value_or(-1) : -1;
    if (!direction || !input || !output || at < 0)
        return std::nullopt;
    return HistoryEntry{std::move(*direction), std::move(*input), std::move(*output), static_cast<std::uint64_t>(at)};
}

// The table name under entries.direction is the tag that direction_of compares, including its
// case.
std::string direction_toml(const Direction& direction) {
    using core::config::toml_string;
    if (const auto* translate = std::get_if<TranslateDirection>(&direction))
        return fmt::format("\n[entries.direction.Translate]\nsource = {}\ntarget = {}\n",
                           toml_string(translate->source), toml_string(translate->target));
    const auto& transliteration = std::get<Transliteration>(direction);
    return fmt::format("\n[entries.direction.Transliterate]\nlanguage = {}\nfrom = {}\n",
                       toml_string(core::translate::script_language_name(transliteration.language)),
                       toml_string(core::translate::script_name(transliteration.from)));
}

} // namespace

fs::path History::file(const fs::path& directory) { return directory / "translate_history.toml"; }

History History::load(const fs::path& directory) {
    const auto text = core::config::read_settings_file(file(directory));
    // Two layers are checked: whether reading succeeded, and whether it yielded a text at all.
    if (!text || !*text)
        return {};
    auto history = from_toml(**text);
    return history ? std::move(*history) : History{};
}

core::Result<void> History::save(const fs::path& directory) const {
    return core::config::replace_file(file(directory), to_toml());
}

bool History::record(HistoryEntry entry) {
    if (!acceptable(entry.input) || !acceptable(entry.output))
        return false;
    // Only the newest entry can belong to the current typing run. With "hel" in front, recording
    // "hello" in the same direction replaces it; in another direction both stay.
    if (!m_entries.empty() && m_entries.front().direction == entry.direction &&
        same_run(m_entries.front().input, entry.input))
        m_entries.erase(m_entries.begin());
    // Removes an older entry with identical input, so repeating a translation moves it to the
    // front with its new output and time. This must come before the insertion, which moves from
    // `entry`.
    std::erase_if(m_entries, [&](const HistoryEntry& old) {
        return old.direction == entry.direction && old.input == entry.input;
    });
    m_entries.insert(m_entries.begin(), std::move(entry));
    // The oldest entries stand at the end, so shrinking drops those.
    if (m_entries.size() > max_entries)
        m_entries.resize(max_entries);
    return true;
}

std::string History::to_toml() const {
    using core::config::toml_string;
    if (m_entries.empty())
        return "entries = []\n";
    std::string out;
    for (const auto& entry : m_entries) {
        if (!out.empty())
            out += '\n';
        out += fmt::format("[[entries]]\ninput = {}\noutput = {}\nat = {}\n", toml_string(entry.input),
                           toml_string(entry.output), core::config::toml_integer(entry.at));
        // The direction has to come last: its header opens a subtable of the latest [[entries]],
        // and any key written after it would belong to that subtable.
        out += direction_toml(entry.direction);
    }
    return out;
}

core::Result<History> History::from_toml(std::string_view text) {
    toml::table root;
    try {
        root = toml::parse(text);
    } catch (const toml::parse_error& error) {
        return core::fail(core::CoreError::config(std::string(error.description())));
    }
    History history;
    const toml::node* entries = root.get("entries");
    // A document without the key is a valid empty list, whereas a key of another type is an error.
    if (!entries)
        return history;
    const toml::array* array = entries->as_array();
    if (!array)
        return core::fail(core::CoreError::config("`entries` is not an array of tables"));
    for (const toml::node& node : *array) {
        auto entry = entry_of(node);
        // One bad entry rejects the whole text, so callers never get a partial list. The number of
        // entries is not limited here; the next record cuts a longer list.
        if (!entry)
            return core::fail(core::CoreError::config("an entry of translate_history.toml is malformed"));
        history.m_entries.push_back(std::move(*entry));
    }
    return history;
}

} // namespace app::history
