/*
 * Supplies text to insert: five renderings of a moment and a fixed table of symbols. local_now
 * reads the clock, while date_formats works only from the time and catalog it is given, so it can
 * be run for a chosen date. The symbols live in one array that three spans cut into groups; what
 * symbol_groups and special_characters return are views of static storage, so callers need not
 * copy them.
 */
#include "app/editor/dialogs/insert_texts.hpp"

#include <ctime>

#include <fmt/format.h>

namespace app::editor::dialogs {

namespace {

// One array in the order special_characters gives; the groups are views into it.
constexpr std::array<std::string_view, 64> all_symbols{
    // Common symbols.
    "\u00A9", "\u00AE", "\u2122", "\u00A7", "\u00B6", "\u2014", "\u2013", "\u00AB", "\u00BB", "\u201E",
    "\u201C", "\u201D", "\u20AC", "\u00A3", "\u20BD", "$", "so\u02BBm", "\u00B1", "\u00D7", "\u00F7",
    "\u2264", "\u2265", "\u2260", "\u2248", "\u221E", "\u00B0", "\u2026", "\u2022", "\u00BD", "\u2030",
    // Uzbek and Karakalpak letters.
    "\u04D9", "\u04D8", "\u0493", "\u0492", "\u049B", "\u049A", "\u04A3", "\u04A2", "\u04E9", "\u04E8",
    "\u04AF", "\u04AE", "\u045E", "\u040E", "\u04B3", "\u04B2", "\u00E1", "\u00C1", "\u01F5", "\u01F4",
    "\u0131", "\u0144", "\u0143", "\u00F3", "\u00D3", "\u00FA", "\u00DA", "\u02BB", "\u02BC", "\u2116",
    // Letters with the turned comma.
    "o\u02BB", "g\u02BB", "O\u02BB", "G\u02BB"};

// The offsets are counted by hand, 30 + 30 + 4 = 64, so adding or removing a symbol means
// adjusting the spans as well as the array size.
const std::span<const std::string_view> common{all_symbols.data(), 30};
const std::span<const std::string_view> letters{all_symbols.data() + 30, 30};
const std::span<const std::string_view> digraphs{all_symbols.data() + 60, 4};

} // namespace

LocalDateTime local_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0. 14:07:30 becomes 50400 + 420 + 30 = 50850
    // seconds.
    return {local.tm_year + 1900LL, static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday),
            static_cast<unsigned>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec)};
}

std::array<std::string, 5> date_formats(const i18n::I18n& i18n, const LocalDateTime& at) {
    const std::string numeric = fmt::format("{:02}.{:02}.{}", at.day, at.month, at.year);
    const std::string month_key = fmt::format("editor.month_{}", at.month);
    const std::string day = fmt::format("{}", at.day), year = fmt::format("{}", at.year);
    // 50850 / 3600 gives 14, and 50850 / 60 = 847, modulo 60, gives 7: "14:07".
    std::string time = fmt::format("{:02}:{:02}", at.seconds / 3600, at.seconds / 60 % 60);
    return {numeric, fmt::format("{}-{:02}-{:02}", at.year, at.month, at.day),
            i18n.tf("editor.date_long", {{"month", i18n.t(month_key)}, {"day", day}, {"year", year}}), time,
            numeric + " " + time};
}

std::span<const SymbolGroup> symbol_groups() {
    static const std::array<SymbolGroup, 3> groups{{{"editor.symbols_letters", letters},
                                                    {"editor.symbols_digraphs", digraphs},
                                                    {"editor.symbols_common", common}}};
    return groups;
}

std::span<const std::string_view> special_characters() { return all_symbols; }

} // namespace app::editor::dialogs
