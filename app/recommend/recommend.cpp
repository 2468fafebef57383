/*
 * Turns language codes into a list of recognition models by way of a TOML table. Each call parses
 * the table text afresh and keeps no state. Parsing is all or nothing, so one malformed row leaves
 * no recommendation at all, not even the models under `always`.
 */
#include "app/recommend/recommend.hpp"

#include <algorithm>

#include <toml++/toml.h>

namespace app::recommend {
namespace {

// `always` has to stay above the [locales] header, or TOML would read it as one more locale.
constexpr std::string_view table_text = R"(always = ["eng"]

[locales]
uz = ["uzb", "uzb_cyrl"]
kaa = ["kaa_Latn", "kaa_cyrl"]
ru = ["rus"]
kk = ["kaz"]
ky = ["kir"]
tg = ["tgk"]
tk = ["tur"]
tr = ["tur"]
az = ["aze"]
uk = ["ukr"]
be = ["bel"]
de = ["deu"]
fr = ["fra"]
es = ["spa"]
it = ["ita"]
pt = ["por"]
pl = ["pol"]
ar = ["ara"]
fa = ["fas"]
zh = ["chi_sim"]
ja = ["jpn"]
ko = ["kor"]
hi = ["hin"]
)";

// Null, a non-array or one non-string item gives none; an empty array gives an empty list, which
// is valid.
std::optional<std::vector<std::string>> strings(const toml::node* node) {
    const toml::array* array = node ? node->as_array() : nullptr;
    if (!array)
        return std::nullopt;
    std::vector<std::string> out;
    for (const toml::node& item : *array) {
        auto text = item.value_exact<std::string>();
        if (!text)
            return std::nullopt;
        out.push_back(std::move(*text));
    }
    return out;
}

} // namespace

std::string_view builtin_table() { return table_text; }

std::optional<LocaleTable> parse_table(std::string_view text) {
    toml::table root;
    try {
        root = toml::parse(text);
    } catch (const toml::parse_error&) {
        return std::nullopt;
    }
    LocaleTable table;
    auto always = strings(root.get("always"));
    const toml::table* locales = root.get("locales") ? root.get("locales")->as_table() : nullptr;
    if (!always || !locales)
        return std::nullopt;
    table.always = std::move(*always);
    for (const auto& [key, node] : *locales) {
        auto models = strings(&node);
        if (!models)
            return std::nullopt;
        table.locales.emplace(std::string(key.str()), std::move(*models));
    }
    return table;
}

// Rows are added in the order of the codes and `always` last, skipping models already in. With the
// built-in table, "uz", "ru", "uz" gives uzb, uzb_cyrl, rus, eng. A code without a row adds
// nothing.
std::vector<std::string> recommended_ocr(std::span<const std::string_view> codes, std::string_view text) {
    auto table = parse_table(text).value_or(LocaleTable{});
    std::vector<std::string> out;
    auto add = [&out](const std::vector<std::string>& models) {
        for (const auto& model : models)
            if (std::find(out.begin(), out.end(), model) == out.end())
                out.push_back(model);
    };
    for (auto code : codes)
        if (auto row = table.locales.find(code); row != table.locales.end())
            add(row->second);
    add(table.always);
    return out;
}

std::vector<std::string> recommended_ocr(std::span<const std::string_view> codes) {
    return recommended_ocr(codes, table_text);
}

} // namespace app::recommend
