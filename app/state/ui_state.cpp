/*
 * Turns a UiState into TOML text and back, and loads and saves that text as one file. Reading is
 * all or nothing: the helpers share one ok flag, and a single bad value makes from_toml reject the
 * whole text. load turns such a failure into defaults with broken_file set, and save uses that
 * flag to move the old file aside before writing. The recent list is kept free of duplicates by
 * comparing paths component by component.
 */
#include "app/state/ui_state.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <toml++/toml.h>

#include "core/config/settings_file.hpp"
#include "core/config/toml_writer.hpp"

namespace app::ui_state {
namespace {

namespace fs = std::filesystem;

// Readers of one key: an absent key gives the default, and a value of the
// wrong type or range clears `ok`, which fails the whole file.
bool read_bool(const toml::table& table, std::string_view key, bool fallback, bool& ok) {
    // A missing key is no error, so a file written before a key existed still loads.
    const toml::node* node = table.get(key);
    if (!node)
        return fallback;
    // value_exact does not convert, so an integer 1 is not accepted as true.
    if (auto value = node->value_exact<bool>())
        return *value;
    ok = false;
    return fallback;
}

template <typename Int>
Int read_int(const toml::table& table, std::string_view key, bool& ok) {
    const toml::node* node = table.get(key);
    if (!node)
        return 0;
    auto value = node->value_exact<std::int64_t>();
    if (!value || !std::in_range<Int>(*value)) {
        ok = false;
        return 0;
    }
    return static_cast<Int>(*value);
}

// One item that is not a string discards the whole list, not just that item. An absent key gives
// an empty list and leaves ok alone.
std::vector<std::string> read_strings(const toml::table& table, std::string_view key, bool& ok) {
    std::vector<std::string> out;
    const toml::node* node = table.get(key);
    if (!node)
        return out;
    const toml::array* array = node->as_array();
    if (!array) {
        ok = false;
        return out;
    }
    for (const toml::node& item : *array) {
        auto text = item.value_exact<std::string>();
        if (!text) {
            ok = false;
            return {};
        }
        out.push_back(std::move(*text));
    }
    return out;
}

// An absent table reads as empty; any other non-table fails.
const toml::table* read_table(const toml::table& root, std::string_view key, bool& ok) {
    // Static, so the pointer stays valid after the return. The function never returns null, which
    // is why from_toml can dereference the result at once.
    static const toml::table empty;
    const toml::node* node = root.get(key);
    if (!node)
        return &empty;
    if (const toml::table* table = node->as_table())
        return table;
    ok = false;
    return &empty;
}

// The items are escaped by toml_string first, so quotes or backslashes in them cannot end the
// literal early.
void write_strings(std::string& out, std::string_view key, const std::vector<std::string>& items) {
    std::vector<std::string> literals;
    for (const auto& item : items)
        literals.push_back(core::config::toml_string(item));
    out += fmt::format("{} = {}\n", key, core::config::toml_array(literals));
}

// Splits at both separators and drops empty parts and ".", so "/a//b/." gives "/", "a", "b". A
// ".." is kept and not resolved. The views point into the path's own string, so the path must
// outlive them.
std::vector<std::string_view> components(const fs::path& path) {
    std::vector<std::string_view> out;
    std::string_view text = path.native();
    // A leading separator becomes a part of its own; without it "/a" and "a" would compare equal.
    if (!text.empty() && (text.front() == '/' || text.front() == '\\'))
        out.push_back("/");
    while (!text.empty()) {
        auto cut = text.find_first_of("/\\");
        auto part = text.substr(0, cut);
        if (!part.empty() && part != ".")
            out.push_back(part);
        // Without a further separator the rest is emptied, which ends the loop.
        text = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
    }
    return out;
}

} // namespace

// Compares against the room left, because the sum itself could wrap. With a count of 4294967290
// and by = 10 the limit is 4294967285, so the result is the maximum, 4294967295.
std::uint32_t saturating_add(std::uint32_t count, std::uint32_t by) {
    return count > std::numeric_limits<std::uint32_t>::max() - by ? std::numeric_limits<std::uint32_t>::max()
                                                                  : count + by;
}

// Leaves out broken_file, which describes the file last loaded and not the state. A new field has
// to be added here by hand, or changes to it go unnoticed by the comparison.
bool UiState::operator==(const UiState& other) const {
    return dark_mode == other.dark_mode && onboarded == other.onboarded && recent == other.recent &&
           ads == other.ads && notifications == other.notifications && panel_collapsed == other.panel_collapsed &&
           model_languages == other.model_languages && recent_languages == other.recent_languages &&
           usage == other.usage;
}

// Works on the text alone: the disk is not consulted, links are not followed and letter case
// counts.
bool same_path(const fs::path& a, const fs::path& b) { return components(a) == components(b); }

core::Result<std::string> to_toml(const UiState& state) {
    std::vector<std::string> recent;
    for (const auto& path : state.recent) {
        // TOML text must be UTF-8, so one unsuitable path fails the whole conversion before any
        // text is built.
        if (!core::config::is_utf8(path.native()))
            return core::fail(core::CoreError::io(path, core::config::invalid_utf8_error()));
        recent.push_back(path.string());
    }
    std::string out;
    out += fmt::format("dark_mode = {}\nonboarded = {}\n", state.dark_mode, state.onboarded);
    write_strings(out, "recent", recent);
    const auto& ads = state.ads;
    // An inline table, which TOML wants on one line, so the hidden list is joined by hand within
    // it.
    out += fmt::format("ads = {{ install_translations = {}, since_last = {}, last_shown = {}, day = {}, "
                       "shown_today = {}, hidden = [",
                       ads.install_translations, ads.since_last, ads.last_shown, ads.day, ads.shown_today);
    const std::vector<std::string>& hidden = ads.hidden.entries;
    for (std::size_t i = 0; i < hidden.size(); ++i)
        out += (i > 0 ? ", " : "") + core::config::toml_string(hidden[i]);
    out += "] }\n";
    out += fmt::format("notifications = {{ last_seen = {}, last_read = {} }}\n", state.notifications.last_seen,
                       state.notifications.last_read);
    out += fmt::format("panel_collapsed = {}\n", state.panel_collapsed);
    write_strings(out, "model_languages", state.model_languages);
    write_strings(out, "recent_languages", state.recent_languages);
    const auto& u = state.usage;
    // Must stay last: after a [usage] header, any plain key that follows would belong to that
    // table and no longer to the root.
    out += fmt::format("\n[usage]\nonlineTranslations = {}\nofflineTranslations = {}\ndocuments = {}\n"
                       "transliterations = {}\nconversions = {}\nsessions = {}\nactiveMinutes = {}\n"
                       "automationSuspected = {}\n",
                       u.online_translations, u.offline_translations, u.documents, u.transliterations,
                       u.conversions, u.sessions, u.active_minutes, u.automation_suspected);
    return out;
}

// Keys that are not asked for are ignored. The key names and integer widths must match to_toml, or
// a saved file would not read back.
core::Result<UiState> from_toml(std::string_view text) {
    toml::table root;
    // toml++ reports bad syntax by throwing here; the exception becomes an ordinary error result.
    try {
        root = toml::parse(text);
    } catch (const toml::parse_error& error) {
        return core::fail(core::CoreError::config(std::string(error.description())));
    }
    // Starts true and is only ever cleared, so one check after all the reads is enough.
    bool ok = true;
    UiState state;
    state.dark_mode = read_bool(root, "dark_mode", false, ok);
    state.onboarded = read_bool(root, "onboarded", false, ok);
    for (auto& path : read_strings(root, "recent", ok))
        state.recent.emplace_back(std::move(path));
    // An absent table reads as an empty one, so its fields take their defaults.
    const toml::table& ads = *read_table(root, "ads", ok);
    state.ads.install_translations = read_int<std::uint32_t>(ads, "install_translations", ok);
    state.ads.since_last = read_int<std::uint32_t>(ads, "since_last", ok);
    state.ads.last_shown = read_int<std::int64_t>(ads, "last_shown", ok);
    state.ads.day = read_int<std::int64_t>(ads, "day", ok);
    state.ads.shown_today = read_int<std::uint32_t>(ads, "shown_today", ok);
    state.ads.hidden.entries = read_strings(ads, "hidden", ok);
    const toml::table& marks = *read_table(root, "notifications", ok);
    state.notifications.last_seen = read_int<std::int64_t>(marks, "last_seen", ok);
    state.notifications.last_read = read_int<std::int64_t>(marks, "last_read", ok);
    state.panel_collapsed = read_bool(root, "panel_collapsed", false, ok);
    state.model_languages = read_strings(root, "model_languages", ok);
    state.recent_languages = read_strings(root, "recent_languages", ok);
    const toml::table& usage = *read_table(root, "usage", ok);
    state.usage.online_translations = read_int<std::uint32_t>(usage, "onlineTranslations", ok);
    state.usage.offline_translations = read_int<std::uint32_t>(usage, "offlineTranslations", ok);
    state.usage.documents = read_int<std::uint32_t>(usage, "documents", ok);
    state.usage.transliterations = read_int<std::uint32_t>(usage, "transliterations", ok);
    state.usage.conversions = read_int<std::uint32_t>(usage, "conversions", ok);
    state.usage.sessions = read_int<std::uint32_t>(usage, "sessions", ok);
    state.usage.active_minutes = read_int<std::uint32_t>(usage, "activeMinutes", ok);
    state.usage.automation_suspected = read_int<std::uint32_t>(usage, "automationSuspected", ok);
    // The partly filled state is dropped here, so callers never see a mix of read and default
    // values.
    if (!ok)
        return core::fail(core::CoreError::config("ui_state.toml holds a value of the wrong type or range"));
    return state;
}

fs::path UiState::file(const fs::path& directory) { return directory / "ui_state.toml"; }

UiState UiState::load(const fs::path& directory) {
    auto text = core::config::read_settings_file(file(directory));
    // The read worked but there is no file, as on a first start: plain defaults, with nothing to
    // set aside.
    if (text && !*text)
        return {};
    if (text)
        if (auto state = from_toml(**text))
            return std::move(*state);
    // Reached when the file could not be read or its text was rejected. The flag makes the next
    // save keep the old file under another name.
    UiState defaults;
    defaults.broken_file = true;
    return defaults;
}

core::Result<void> UiState::save(const fs::path& directory) {
    // Converted before anything on disk is touched, so a failure here leaves the old file in its
    // place.
    auto text = TRY(to_toml(*this));
    auto target = file(directory);
    if (broken_file) {
        std::error_code ec;
        // The file may have gone since the load, and then there is nothing to move. If moving it
        // fails, TRY returns with the flag still set, so the next save tries again.
        if (fs::exists(target, ec))
            TRY(core::config::set_aside(target, std::chrono::system_clock::now()));
        // Cleared so that later saves do not set aside the good file written below.
        broken_file = false;
    }
    return core::config::replace_file(target, text);
}

void UiState::remember(const fs::path& path) {
    // Removing the old entry first makes a repeated path move to the front instead of appearing
    // twice, even when it is spelled with other separators.
    forget(path);
    recent.insert(recent.begin(), path);
    // With 12 entries and a new path the list reaches 13, and the oldest, at the back, is cut off.
    if (recent.size() > max_recent)
        recent.resize(max_recent);
}

// Removes all entries that same_path matches; a path that is not listed changes nothing.
void UiState::forget(const fs::path& path) {
    std::erase_if(recent, [&](const fs::path& listed) { return same_path(listed, path); });
}

} // namespace app::ui_state
