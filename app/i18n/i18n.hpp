// Interface texts: the four built-in catalogs, flattened into dotted keys, and
// the current interface language. A missing text falls back to English, then
// to the key; nothing here ever fails.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "app/i18n/locale.hpp"
#include "core/error/core_error.hpp"

namespace toml {
inline namespace v3 {
class table;
}
} // namespace toml

namespace app::i18n {

// Key to text; transparent so lookups by view allocate nothing.
using Catalog = std::map<std::string, std::string, std::less<>>;

// One named value for a `{name}` placeholder.
using Arg = std::pair<std::string_view, std::string_view>;

// The built-in TOML text of a locale's catalog (empty when none was built in).
std::string_view builtin_catalog(Locale locale);

// A catalog text as a flat catalog, or the TOML reader's failure.
core::Result<Catalog> parse_catalog(std::string_view text);

// Adds `table` to `out`, its keys under `prefix` when one is given.
void flatten(std::optional<std::string_view> prefix, const toml::table& table, Catalog& out);

struct I18n {
    // Builds the four catalogs; a code that names no locale gives Uzbek.
    explicit I18n(std::string_view locale_code);

    // Views stay valid while this object lives. Neither allocates.
    std::string_view t(std::string_view key) const;
    std::optional<std::string_view> get(std::string_view key) const;

    std::string tf(std::string_view key, std::span<const Arg> args) const;
    std::string tf(std::string_view key, std::initializer_list<Arg> args) const {
        return tf(key, std::span<const Arg>(args.begin(), args.size()));
    }
    // The key's "_one" text when n is 1 and one exists, else the key's.
    std::string plural(std::string_view key, std::int64_t n, std::span<const Arg> args) const;
    std::string plural(std::string_view key, std::int64_t n, std::initializer_list<Arg> args) const {
        return plural(key, n, std::span<const Arg>(args.begin(), args.size()));
    }

    // A language's own name for itself, whatever the current language is.
    std::string_view native_name(Locale of) const;
    const Catalog& catalog(Locale of) const;

    std::map<Locale, Catalog> catalogs;
    // Switched in place by the language choosers; the next frame follows it.
    Locale locale = Locale::Uz;

private:
    const std::string* find(std::string_view key) const;
};

// Replaces every `{name}` of each argument in turn, left to right.
std::string fill_placeholders(std::string_view text, std::span<const Arg> args);

} // namespace app::i18n
