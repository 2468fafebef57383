#include "core/config/settings.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace core::config {
namespace {

// A TOML value text as a value; anything else (ru, a path) as a string.
Value value_of(std::string_view text) {
    auto parsed = parse_document(fmt::format("value = {}\n", text), Spans::Drop);
    if (auto* table = std::get_if<Table>(&parsed); table && table->size() == 1 && table->contains("value"))
        return std::move(table->begin()->second);
    return Value{std::string(text), std::nullopt};
}

} // namespace

std::vector<std::string> setting_keys() {
    std::vector<std::string> keys;
    Codec<Settings>::keys("", keys);
    return keys;
}

Result<Settings> with_setting(const Settings& settings, std::string_view key, std::string_view value) {
    auto keys = setting_keys();
    if (std::find(keys.begin(), keys.end(), key) == keys.end())
        return fail(CoreError::config(fmt::format("unknown setting `{}`\n", key)));
    auto parsed = parse_document(settings.to_toml(), Spans::Drop);
    if (auto* error = std::get_if<SyntaxError>(&parsed))
        return fail(config_error(*error));
    Table& root = std::get<Table>(parsed);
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
    auto changed = read_settings(root);
    if (!changed)
        return fail(config_error(changed.error()));
    return std::move(*changed);
}

} // namespace core::config
