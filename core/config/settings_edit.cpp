#include "core/config/settings.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace core::config {
namespace {

// A number typed as the commands take one: decimal digits, a sign, no spaces.
bool plain_number(std::string_view text) {
    if (text.starts_with('-') || text.starts_with('+'))
        text.remove_prefix(1);
    return !text.empty() && std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'; });
}

// A TOML value text as a value; anything else (ru, a path) as a string. A
// number in another spelling TOML also reads ("0x10", "3 ", "1_000") stays
// text, which a number setting then refuses, as the commands refuse it.
Value value_of(std::string_view text) {
    auto parsed = parse_document(fmt::format("value = {}\n", text), Spans::Drop);
    if (auto* table = std::get_if<Table>(&parsed); table && table->size() == 1 && table->contains("value")) {
        Value& value = table->begin()->second;
        const bool number = std::holds_alternative<std::int64_t>(value.data) || std::holds_alternative<double>(value.data);
        if (!number || plain_number(text))
            return std::move(value);
    }
    return Value{std::string(text), std::nullopt};
}

} // namespace

std::vector<std::string> setting_keys() {
    std::vector<std::string> keys;
    Codec<Settings>::keys("", keys);
    return keys;
}

namespace {

Result<void> known_key(std::string_view key) {
    auto keys = setting_keys();
    if (std::find(keys.begin(), keys.end(), key) == keys.end())
        return fail(CoreError::config(fmt::format("unknown setting `{}`\n", key)));
    return {};
}

// The dotted key's value in `root`, its tables made where missing.
void put(Table& root, std::string_view key, std::string_view value) {
    Table* table = &root;
    std::string_view rest = key;
    for (std::size_t dot = rest.find('.'); dot != std::string_view::npos; dot = rest.find('.')) {
        Value& child = (*table)[std::string(rest.substr(0, dot))];
        if (!child.table())
            child.data = Table{};
        table = child.table();
        rest.remove_prefix(dot + 1);
    }
    (*table)[std::string(rest)] = value_of(value);
}

} // namespace

Result<Settings> with_setting(const Settings& settings, std::string_view key, std::string_view value) {
    TRY(known_key(key));
    auto parsed = parse_document(settings.to_toml(), Spans::Drop);
    if (auto* error = std::get_if<SyntaxError>(&parsed))
        return fail(config_error(*error));
    Table& root = std::get<Table>(parsed);
    put(root, key, value);
    auto changed = read_settings(root);
    if (!changed)
        return fail(config_error(changed.error()));
    return std::move(*changed);
}

Result<Settings> with_setting_in_text(std::string_view text, std::string_view key, std::string_view value) {
    TRY(known_key(key));
    auto parsed = parse_document(text, Spans::Drop);
    if (auto* error = std::get_if<SyntaxError>(&parsed))
        return fail(config_error(*error));
    Table& user = std::get<Table>(parsed);
    put(user, key, value);
    auto merged = parse_document(defaults_text(), Spans::Drop);
    if (auto* error = std::get_if<SyntaxError>(&merged))
        return fail(config_error(*error));
    Table& root = std::get<Table>(merged);
    merge(root, std::move(user));
    auto changed = read_settings(root);
    if (!changed)
        return fail(config_error(changed.error()));
    return std::move(*changed);
}

} // namespace core::config
