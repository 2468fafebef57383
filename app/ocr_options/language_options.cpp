/*
 * Builds the list of OCR languages behind the pickers and answers their questions about it.
 * list_options puts the codes asked for first ahead of the catalog's rest and asks the model
 * manager whether data for the variant is installed; the other functions work on that list and on
 * the chosen codes. No state is kept between calls. Codes are compared exactly, while the search
 * ignores ASCII case.
 */
#include "app/ocr_options/language_options.hpp"

#include <algorithm>
#include <unordered_set>

namespace app::widgets::ocr_options {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Bytes outside A to Z pass unchanged, so UTF-8 names stay intact but non-ASCII letters keep their
// case.
std::string lowered(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), ascii_lower);
    return out;
}

bool blank(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::string quick_pick_key(std::string_view code) { return "ocr_start." + lowered(code); }

// Empty codes are skipped as well as repeats: {rus, eng} and {eng, uzb} give rus, eng, uzb.
std::vector<std::string> merged_codes(std::span<const std::string> a, std::span<const std::string> b) {
    std::vector<std::string> out;
    for (auto list : {a, b})
        for (const auto& code : list)
            if (!code.empty() && !contains(out, code))
                out.push_back(code);
    return out;
}

core::Result<std::vector<LanguageOption>> list_options(const core::tessdata::ModelManager& manager,
                                                       std::string_view variant,
                                                       std::span<const std::string> first) {
    auto catalog = TRY(manager.catalog());
    auto installed = [&](std::string_view code) { return manager.find(code, variant).has_value(); };
    std::vector<LanguageOption> options;
    std::unordered_set<std::string> listed;
    auto wanted = merged_codes(first, {});
    for (const auto& code : wanted) {
        auto row = std::ranges::find(catalog, code, &core::tessdata::CatalogEntry::code);
        if (row != catalog.end())
            options.push_back({row->code, row->name, row->script, installed(code), true});
        else if (installed(code))
            options.push_back({code, code, "", true, true});
        else
            continue;
        listed.insert(code);
    }
    for (const auto& row : catalog) {
        // The insert fails for a code placed above or met earlier in the catalog, which keeps
        // codes unique in the list.
        if (!listed.insert(row.code).second)
            continue;
        options.push_back({row.code, row.name, row.script, installed(row.code), false});
    }
    return options;
}

bool matches(const LanguageOption& option, std::string_view query) {
    // Tested before trimming, because a lone newline counts as blank although trimmed would keep
    // it and search for it.
    if (blank(query))
        return true;
    auto needle = lowered(trimmed(query));
    return lowered(option.code).find(needle) != std::string::npos ||
           lowered(option.name).find(needle) != std::string::npos;
}

bool contains(std::span<const std::string> selected, std::string_view code) {
    return std::ranges::find(selected, code) != selected.end();
}

void toggle(std::vector<std::string>& selected, std::string_view code) {
    if (auto found = std::ranges::find(selected, code); found != selected.end())
        selected.erase(found);
    else
        selected.emplace_back(code);
}

std::vector<std::string> to_download(std::span<const LanguageOption> options, std::span<const std::string> selected) {
    std::vector<std::string> out;
    for (const auto& code : selected) {
        auto option = std::ranges::find(options, code, &LanguageOption::code);
        // A code the options lack counts as missing too, so an empty option list gives back the
        // whole selection.
        if (option == options.end() || !option->installed)
            out.push_back(code);
    }
    return out;
}

} // namespace app::widgets::ocr_options
