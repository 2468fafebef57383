/*
 * Finds faults in translation catalogs and returns them as text lines, so an empty vector means
 * the catalog passed. The English catalog is held against the tables below, which fix its key
 * counts, the keys built from a prefix and a name, and the allowed placeholder names; another
 * locale's catalog is then held against English, key by key. Both checks go on after a fault, so
 * one run can report several. The helpers judge single texts: placeholder names are compared as
 * sets, and letters are sorted by Unicode range once the placeholders are cut out.
 */
#include "catalog_check.hpp"

#include <algorithm>
#include <set>
#include <string_view>

#include <fmt/format.h>

namespace app::i18n::testing {

namespace {

using namespace std::string_view_literals;

struct Section {
    std::string_view name;
    std::size_t keys;
};

// Adding or removing an English key means changing its section's count here. Some counts follow
// from the lists below: 15 routes give 30 nav keys but 14 tab keys, as home has no tab, and 20
// language codes give 20 language_names keys. The loss keys have no row, since check_english
// counts them from the catalog.
constexpr Section sections[] = {
    {"meta", 1},           {"app", 8},            {"nav", 30},          {"section", 9},
    {"tab", 14},           {"text_translate", 21}, {"home", 38},        {"drop", 3},
    {"welcome", 5},        {"wizard", 7},         {"files", 14},        {"format", 9},
    {"units", 4},          {"job", 16},           {"common", 11},       {"pdf_component", 5},
    {"viewer", 53},        {"ocr", 51},           {"convert", 8},       {"tools", 36},
    {"translate", 1},      {"packs", 3},          {"ai", 13},           {"ask", 6},
    {"models", 31},        {"updates", 12},       {"settings", 29},     {"script", 6},
    {"ocr_start", 12},     {"account", 29},       {"editor", 227},      {"tool", 11},
    {"doc_translate", 24}, {"office", 28},        {"office_editor", 17}, {"office_templates", 27},
    {"spell", 15},         {"ads", 16},           {"offline_model", 37}, {"notifications", 3},
    {"login", 30},         {"panel", 3},          {"fair", 4},          {"hybrid", 6},
    {"languages", 14},     {"language_names", 20}, {"about", 4},        {"papers", 59},
    {"default_apps", 8},   {"recovery", 9},       {"slides_editor", 45}, {"sheet_editor", 55},
    {"assist", 32},        {"deletion", 25},      {"open", 4},          {"devices", 8},
};

// A misspelt name in an English text would otherwise pass unseen, because translations are only
// compared with English and could repeat it.
constexpr std::string_view placeholder_names[] = {
    "bottom", "bytes", "chars", "columns", "company", "count", "current", "date", "day", "done", "error",
    "files", "font", "format", "index", "items", "kinds", "language", "left", "level", "license", "limit", "model",
    "month", "n", "name", "number", "page", "percent", "right", "role", "rows", "seconds",
    "simplified", "size", "skipped", "status", "time", "tool", "top", "total", "translated", "types",
    "used", "version", "words", "year",
};

constexpr std::string_view routes[] = {
    "papers", "transliterate", "profile", "text_translate", "home", "viewer", "ocr", "convert",
    "tools", "ai", "ask", "models", "languages", "settings", "editor",
};
constexpr std::string_view rail_sections[] = {
    "word", "ocr", "script", "home", "document", "tools", "translate", "assistant", "settings",
};
constexpr std::string_view tool_modes[] = {
    "merge", "split", "rotate", "delete", "reorder", "watermark", "compress", "images",
};
constexpr std::string_view save_formats[] = {"docx", "odt", "rtf", "html", "md", "txt", "pdf", "doc"};
constexpr std::string_view conversion_formats[] = {"pdf", "txt", "docx", "doc", "odt", "rtf", "png", "jpeg", "tiff"};
constexpr std::string_view language_codes[] = {
    "arb", "azj", "deu", "en", "fra", "hin", "jpn", "kaa", "kaz", "kir",
    "kor", "pes", "ru", "spa", "tgk", "tuk", "tur", "ukr", "uz", "zho",
};
constexpr std::string_view ocr_codes[] = {"kaa_latn", "kaa_cyrl", "uzb", "uzb_cyrl", "rus", "eng"};

// Names and codes that read the same in every language.
constexpr std::string_view same_everywhere[] = {
    "app.title", "about.company", "about.product", "format.pdf", "format.txt", "format.docx",
    "format.doc", "format.odt", "format.rtf", "format.png", "format.jpeg", "format.tiff",
    "login.google", "login.telegram", "login.email_hint", "slides_editor.color_hex",
    "slides_editor.kind_diagrams", "editor.format_md", "editor.zoom_100",
    "office.filter", "script.latin_short", "script.cyrillic_short",
    // Each document language under its own name, in every catalog alike.
    "papers.language_uz", "papers.language_kaa", "papers.language_ru", "papers.language_en",
};
// Latin-script languages share these abbreviations with English.
constexpr std::string_view same_in_latin_script[] = {
    "units.kb", "units.mb", "units.gb", "editor.unit_pt", "slides_editor.points_suffix",
    "papers.kind_referat", // the same word in Uzbek and Karakalpak
};

template <std::size_t N>
bool listed(const std::string_view (&list)[N], std::string_view key) {
    return std::ranges::find(list, key) != std::end(list);
}

// Returns a set, so order and repetition do not count: "{done} of {total}" and "{total}: {done}"
// give the same names, which lets a translation reorder its words. A name holding a digit, a
// capital or a space is not taken as a placeholder and so is not compared.
std::set<std::string> placeholders(std::string_view text) {
    std::set<std::string> names;
    for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
        const std::size_t close = text.find('}', open);
        if (close == std::string_view::npos)
            break;
        // The next search starts just after this opening brace, not after the closing one: in
        // "{a{b}" the first try yields "a{b", which is refused, and the second yields "b".
        const std::string_view name = text.substr(open + 1, close - open - 1);
        if (!name.empty() && std::ranges::all_of(name, [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; }))
            names.emplace(name);
    }
    return names;
}

// Placeholder names are written in Latin letters, so leaving them in would make a Russian "{done}
// / {total}" look like Latin text. A brace that is never closed stays in the result.
std::string without_placeholders(std::string_view text) {
    std::string rest;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{')
            if (const std::size_t close = text.find('}', i); close != std::string_view::npos) {
                i = close;
                continue;
            }
        rest += text[i];
    }
    return rest;
}

enum class Script { None, Latin, Cyrillic, Other };

// Decodes UTF-8 by hand; the catalogs are checked for validity by the TOML reader.
std::vector<char32_t> code_points(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length, and the shifted mask keeps its payload bits:
        // 0x1F for two bytes, 0x0F for three, 0x07 for four. The letter ё is D1 91: D1 leaves
        // 0x11, which shifted by six is 0x440, and 91 adds 0x11, giving 0x451.
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t value = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < text.size(); ++k)
            value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(value);
        i += length;
    }
    return out;
}

Script script_of(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return Script::Latin;
    // Accented Latin letters; the multiplication and division signs sit among them but are not
    // letters.
    if (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7)
        return Script::Latin;
    if (c >= 0x1E00 && c <= 0x1EFF)
        return Script::Latin;
    if (c >= 0x400 && c <= 0x52F)
        return Script::Cyrillic;
    // The gap between 0x1DFF and 0x2E80 leaves dashes, curly quotes and the ellipsis to None, so
    // the mark in Uzbek O‘, which is 0x2018, breaks no script rule.
    if ((c >= 0x370 && c <= 0x3FF) || (c >= 0x530 && c <= 0x1DFF) || (c >= 0x2E80 && c <= 0xFFEF))
        return Script::Other;
    return Script::None;
}

// Returns the end of a sentence that check_translation completes, or an empty string when the
// script is right. Russian may mix in Latin names such as PDF as long as one Cyrillic letter is
// there, and a text without letters passes. In the other locales a single Cyrillic letter is a
// fault.
std::string script_problem(Locale locale, std::string_view text) {
    bool latin = false, cyrillic = false, other = false;
    for (char32_t c : code_points(without_placeholders(text))) {
        const Script script = script_of(c);
        latin |= script == Script::Latin;
        cyrillic |= script == Script::Cyrillic;
        other |= script == Script::Other;
    }
    if (other)
        return "has letters of another script";
    if (locale == Locale::Ru) {
        if (latin && !cyrillic)
            return "is not in Cyrillic";
    } else if (cyrillic) {
        return "has Cyrillic letters";
    }
    return {};
}

// Lets a translation of "{done}/{total}" equal the English text: with the placeholders gone there
// is nothing left to translate.
bool has_letters(std::string_view text) {
    return std::ranges::any_of(code_points(without_placeholders(text)),
                               [](char32_t c) { return script_of(c) != Script::None; });
}

} // namespace

// The counts notice a key added or dropped. A rename inside a section leaves its count as it was,
// so the composed keys are also looked up one by one, and the last loop examines the texts.
std::vector<std::string> check_english(const Catalog& english) {
    std::vector<std::string> problems;
    std::size_t total = 0;
    for (const auto& [name, keys] : sections) {
        // The dot keeps office from also counting the keys of office_editor and office_templates.
        const std::string prefix = std::string(name) + ".";
        const auto count = static_cast<std::size_t>(std::ranges::count_if(
            english, [&](const auto& entry) { return entry.first.starts_with(prefix); }));
        if (count != keys)
            problems.push_back(fmt::format("section {} has {} keys, not {}", name, count, keys));
        total += keys;
    }
    // What a save can lose grows with the formats' readers: counted, not fixed.
    total += static_cast<std::size_t>(
        std::ranges::count_if(english, [](const auto& entry) { return entry.first.starts_with("loss."); }));
    // Catches keys whose section is not in the table, which the counts above cannot see.
    if (english.size() != total)
        problems.push_back(fmt::format("the catalog has {} keys, not {}", english.size(), total));

    std::vector<std::string> composed;
    for (std::string_view route : routes) {
        composed.push_back(fmt::format("nav.{}", route));
        composed.push_back(fmt::format("nav.{}_hint", route));
        // Home is a section of its own and never shows as a tab.
        if (route != "home")
            composed.push_back(fmt::format("tab.{}", route));
    }
    for (std::string_view section : rail_sections)
        composed.push_back(fmt::format("section.{}", section));
    for (std::string_view mode : tool_modes) {
        composed.push_back(fmt::format("tools.{}", mode));
        composed.push_back(fmt::format("tools.{}_hint", mode));
    }
    for (std::string_view format : save_formats)
        composed.push_back(fmt::format("editor.format_{}", format));
    for (std::string_view format : conversion_formats)
        composed.push_back(fmt::format("format.{}", format));
    for (int month = 1; month <= 12; ++month)
        composed.push_back(fmt::format("editor.month_{}", month));
    for (std::string_view code : language_codes)
        composed.push_back(fmt::format("language_names.{}", code));
    for (std::string_view code : ocr_codes)
        composed.push_back(fmt::format("ocr_start.{}", code));
    for (const std::string& key : composed)
        if (!english.contains(key))
            problems.push_back(fmt::format("{}: missing composed key", key));

    for (const auto& [key, text] : english) {
        if (text.empty())
            problems.push_back(fmt::format("{}: empty text", key));
        for (const std::string& name : placeholders(text))
            if (!listed(placeholder_names, name))
                problems.push_back(fmt::format("{}: unknown placeholder {{{}}}", key, name));
        // The singular rule applies only if the key without its last four characters exists too:
        // office.slides_one is held against office.slides, while a key that merely ends in _one
        // and has no such partner is ordinary text.
        if (key.ends_with("_one") && english.contains(key.substr(0, key.size() - 4)) &&
            placeholders(text) != placeholders(english.at(key.substr(0, key.size() - 4))))
            problems.push_back(fmt::format("{}: singular and general texts differ in placeholders", key));
    }
    return problems;
}

std::vector<std::string> check_translation(Locale locale, const Catalog& catalog, const Catalog& english) {
    std::vector<std::string> problems;
    const std::string_view code = locale_code(locale);
    for (const auto& [key, english_text] : english) {
        const auto found = catalog.find(key);
        if (found == catalog.end()) {
            problems.push_back(fmt::format("{}: missing in {}", key, code));
            continue;
        }
        const std::string& text = found->second;
        if (text.empty()) {
            problems.push_back(fmt::format("{}: empty in {}", key, code));
            continue;
        }
        if (placeholders(text) != placeholders(english_text))
            problems.push_back(fmt::format("{}: placeholders in {} differ from English", key, code));
        // Placeholders are compared before this exemption, so listed keys must still keep theirs;
        // only the checks for an English copy and for the script are skipped.
        const bool name_or_code = listed(same_everywhere, key) ||
                                  (locale != Locale::Ru && listed(same_in_latin_script, key));
        if (name_or_code)
            continue;
        if (text == english_text && has_letters(text))
            problems.push_back(fmt::format("{}: {} text is the English one", key, code));
        if (const std::string problem = script_problem(locale, text); !problem.empty())
            problems.push_back(fmt::format("{}: {} text {}", key, code, problem));
    }
    // The loop above walks the English keys, so keys that only this catalog has need a pass of
    // their own.
    for (const auto& [key, text] : catalog)
        if (!english.contains(key))
            problems.push_back(fmt::format("{}: in {} but not in English", key, code));
    return problems;
}

} // namespace app::i18n::testing
