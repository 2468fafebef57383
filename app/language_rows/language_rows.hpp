// The rows of the offline-language list: one per translation pack with its
// state, size and progress, in the order the user sees them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace app::language_rows {

struct PackEntry {
    std::string code;
    std::string label;
    std::uint64_t size = 0;
    bool installed = false;
    friend bool operator==(const PackEntry&, const PackEntry&) = default;
};

struct Preparing {
    friend bool operator==(const Preparing&, const Preparing&) = default;
};
struct Downloading {
    float fraction = 0; // bytes done / bytes total
    friend bool operator==(const Downloading&, const Downloading&) = default;
};
struct Installed {
    friend bool operator==(const Installed&, const Installed&) = default;
};
struct Available {
    friend bool operator==(const Available&, const Available&) = default;
};
using RowState = std::variant<Preparing, Downloading, Installed, Available>;

struct LanguageRow {
    std::string code;
    std::string label;
    RowState state;
    std::uint64_t size = 0;
    friend bool operator==(const LanguageRow&, const LanguageRow&) = default;
};

// The pack job in progress.
struct ActivePack {
    std::string code;
    std::variant<Preparing, Downloading> state;
};

struct RowRules {
    std::vector<std::string> recent; // most recent first
    std::optional<ActivePack> active;

    LanguageRow row(const PackEntry& entry) const;
};

// Installed rows first, then by how recently the language was used, then by label.
std::vector<LanguageRow> rows(std::span<const PackEntry> entries, const RowRules& rules);
// Where the code's language stands in `recent`; none when it is not there.
std::optional<std::size_t> usage_rank(std::span<const std::string> recent, std::string_view code);
// The rows whose label, else code, holds the trimmed text, ASCII case ignored.
std::vector<std::reference_wrapper<const LanguageRow>> search(std::span<const LanguageRow> rows, std::string_view text);
std::uint64_t installed_size(std::span<const LanguageRow> rows);

} // namespace app::language_rows
