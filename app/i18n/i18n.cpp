/*
 * Turns the built-in TOML catalogs into flat maps and answers text lookups in the current
 * language. The constructor parses every catalog once; after that t, get, tf and plural all go
 * through find, which holds the fallback to English. Changing `locale` therefore takes effect at
 * the next lookup without any reloading.
 */
#include "app/i18n/i18n.hpp"

#include <sstream>

#include <fmt/format.h>
#include <toml++/toml.h>

namespace app::i18n {

namespace {

std::string full_key(std::optional<std::string_view> prefix, std::string_view key) {
    if (!prefix)
        return std::string(key);
    std::string full;
    full.reserve(prefix->size() + 1 + key.size());
    full.append(*prefix).append(".").append(key);
    return full;
}

// A value that is neither a string nor a table keeps its TOML spelling.
std::string toml_text(const toml::node& node) {
    std::ostringstream out;
    node.visit([&out](const auto& value) {
        if constexpr (toml::is_array<decltype(value)>)
            out << toml::toml_formatter(value, toml::format_flags::none);
        else
            out << value;
    });
    return std::move(out).str();
}

} // namespace

// Nested tables become dotted keys: not_found inside [open] is stored as "open.not_found". All
// levels write into the same `out`, and a key that already exists there is overwritten.
void flatten(std::optional<std::string_view> prefix, const toml::table& table, Catalog& out) {
    for (const auto& [key, node] : table) {
        std::string name = full_key(prefix, key.str());
        if (const auto* text = node.as_string())
            out.insert_or_assign(std::move(name), text->get());
        else if (const auto* inner = node.as_table())
            flatten(name, *inner, out);
        else
            out.insert_or_assign(std::move(name), toml_text(node));
    }
}

core::Result<Catalog> parse_catalog(std::string_view text) {
    try {
        const toml::table document = toml::parse(text);
        Catalog catalog;
        flatten(std::nullopt, document, catalog);
        return catalog;
    } catch (const toml::parse_error& failure) {
        return std::unexpected(core::CoreError::config(
            fmt::format("line {}: {}", failure.source().begin.line, failure.description())));
    }
}

I18n::I18n(std::string_view code) : locale(locale_from_code(code).value_or(Locale::Uz)) {
    for (Locale each : all_locales) {
        auto parsed = parse_catalog(builtin_catalog(each));
        // A catalog that does not parse is stored empty and not left out, because catalog() uses
        // at(), which throws for a missing locale. Its texts then come from English or appear as
        // keys.
        catalogs.emplace(each, parsed ? std::move(*parsed) : Catalog{});
    }
}

const Catalog& I18n::catalog(Locale of) const {
    return catalogs.at(of);
}

const std::string* I18n::find(std::string_view key) const {
    for (Locale each : {locale, Locale::En}) {
        const Catalog& texts = catalog(each);
        if (auto found = texts.find(key); found != texts.end())
            return &found->second;
    }
    return nullptr;
}

// For a missing text the result views the caller's own `key`, so that key must outlive the result.
std::string_view I18n::t(std::string_view key) const {
    const std::string* text = find(key);
    return text ? std::string_view(*text) : key;
}

std::optional<std::string_view> I18n::get(std::string_view key) const {
    if (const std::string* text = find(key))
        return std::string_view(*text);
    return std::nullopt;
}

std::string fill_placeholders(std::string_view text, std::span<const Arg> args) {
    std::string result(text);
    std::string pattern;
    for (const auto& [name, value] : args) {
        pattern.assign("{").append(name).append("}");
        // The search resumes behind the inserted value, so a value that contains its own
        // placeholder cannot loop forever. Later arguments do see earlier values: "{a}" with a =
        // "{b}" and b = "x" ends as "x". Placeholders without an argument stay as they are.
        for (std::size_t at = result.find(pattern); at != std::string::npos;
             at = result.find(pattern, at + value.size()))
            result.replace(at, pattern.size(), value);
    }
    return result;
}

std::string I18n::tf(std::string_view key, std::span<const Arg> args) const {
    return fill_placeholders(t(key), args);
}

// `n` only selects the text; to show the number, the caller must also pass it in `args`.
std::string I18n::plural(std::string_view key, std::int64_t n, std::span<const Arg> args) const {
    if (n == 1) {
        std::string singular = std::string(key) + "_one";
        if (find(singular))
            return tf(singular, args);
    }
    return tf(key, args);
}

std::string_view I18n::native_name(Locale of) const {
    // Bypasses find on purpose: its English fallback would give the English name for a different
    // language. The code stands in instead.
    const Catalog& own = catalog(of);
    if (auto found = own.find(std::string_view("meta.native_name")); found != own.end())
        return found->second;
    return locale_code(of);
}

} // namespace app::i18n
