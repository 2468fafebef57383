// Ready-made texts the ribbon inserts: the five forms of the current date
// and time, and the letters and signs of the symbol picker.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/i18n/i18n.hpp"

namespace app::editor::dialogs {

struct LocalDateTime {
    std::int64_t year = 1970;
    unsigned month = 1;    // 1..12
    unsigned day = 1;      // 1..31
    unsigned seconds = 0;  // since midnight
};

// The machine's local date and time now.
LocalDateTime local_now();

// 05.03.2025, 2025-03-05, the catalog's long date, 14:07, 05.03.2025 14:07.
std::array<std::string, 5> date_formats(const i18n::I18n& i18n, const LocalDateTime& at);

struct SymbolGroup {
    std::string_view key;  // the group's heading
    std::span<const std::string_view> symbols;
};

// Letters, letters with ʻ, common symbols: the picker's order.
std::span<const SymbolGroup> symbol_groups();
// The 64 entries: common symbols, then letters, then letters with ʻ.
std::span<const std::string_view> special_characters();

} // namespace app::editor::dialogs
