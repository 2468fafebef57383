/*
 * Holds the tables behind routes and sections and decides which route a file belongs to. Names,
 * glyphs and sections are looked up by using the stored enum value as an index, so table order and
 * enum order must agree. For files, a kind is matched against what each route accepts to give
 * suggestions; opening checks the document's type first and falls back on suggestions, and
 * keeps_drop builds on both.
 */
#include "app/route/route.hpp"

#include "core/doc_translate/format.hpp"
#include "core/doc_translate/import.hpp"
#include "core/document/kind.hpp"

namespace app::route {
namespace {

using files::FileKind;

struct RouteRow {
    std::string_view name;
    Section::Value section;
    std::string_view glyph;
};

// Indexed by Route::Value, so a new route needs its row at the same position as in the enum. The
// array size catches a row too many, but a missing one would leave an empty last row and shift
// those after the gap. The section given here must also match the *_routes list that holds the
// route.
constexpr std::array<RouteRow, Route::count> route_rows = {{
    {"home", Section::Home, "\uE2C2"},
    {"viewer", Section::Document, "\uE0E6"},
    {"editor", Section::Word, "\uE3B2"},
    {"ocr", Section::Ocr, "\uEBB6"},
    {"convert", Section::Document, "\uE0A0"},
    {"tools", Section::Document, "\uE466"},
    {"text_translate", Section::Translate, "\uE6EE"},
    {"transliterate", Section::Script, "\uE0A0"},
    {"papers", Section::Assistant, "\uE62C"},
    {"ai", Section::Assistant, "\uE6A2"},
    {"ask", Section::Assistant, "\uE16E"},
    {"models", Section::Settings, "\uE20C"},
    {"languages", Section::Settings, "\uE4A2"},
    {"settings", Section::Settings, "\uE270"},
    {"profile", Section::Settings, "\uE4C4"},
}};

struct SectionRow {
    std::string_view name;
    std::string_view glyph;
};

// Indexed by Section::Value, under the same rule of equal order.
constexpr std::array<SectionRow, Section::count> section_rows = {{
    {"home", "\uE2C2"},
    {"translate", "\uE4A2"},
    {"script", "\uE0A0"},
    {"word", "\uEB1E"},
    {"document", "\uE702"},
    {"ocr", "\uEBB6"},
    {"assistant", "\uE6A2"},
    {"settings", "\uE270"},
}};

constexpr std::array<Route, 1> home_routes = {Route::Home};
constexpr std::array<Route, 1> translate_routes = {Route::TextTranslate};
constexpr std::array<Route, 1> script_routes = {Route::Transliterate};
constexpr std::array<Route, 1> word_routes = {Route::Editor};
constexpr std::array<Route, 3> document_routes = {Route::Viewer, Route::Tools, Route::Convert};
constexpr std::array<Route, 1> ocr_routes = {Route::Ocr};
constexpr std::array<Route, 3> assistant_routes = {Route::Papers, Route::Ask, Route::Ai};
constexpr std::array<Route, 4> settings_routes = {Route::Settings, Route::Languages, Route::Models, Route::Profile};

constexpr std::array<FileKind, 2> pdf_image = {FileKind::Pdf, FileKind::Image};
constexpr std::array<FileKind, 2> office_text = {FileKind::Office, FileKind::Text};
constexpr std::array<FileKind, 4> any_document = {FileKind::Pdf, FileKind::Office, FileKind::Text, FileKind::Image};
constexpr std::array<FileKind, 3> readable = {FileKind::Pdf, FileKind::Office, FileKind::Text};
constexpr std::array<FileKind, 1> ocr_model = {FileKind::OcrModel};

// The order here is the order in which suggestions are returned.
constexpr std::array<Route, 11> suggestion_candidates = {
    Route::Viewer,        Route::Editor, Route::Ocr, Route::Convert, Route::Tools,   Route::TextTranslate,
    Route::Ai,            Route::Ask,    Route::Models, Route::Settings, Route::Profile,
};

bool accepts(Route route, FileKind kind) {
    for (FileKind accepted : route.accepted_kinds())
        if (accepted == kind)
            return true;
    return false;
}

bool contains(std::span<const Route> routes, Route route) {
    for (Route r : routes)
        if (r == route)
            return true;
    return false;
}

} // namespace

std::string_view Route::name() const { return route_rows[m_value].name; }
std::string Route::title_key() const { return "nav." + std::string(name()); }
std::string Route::tab_key() const { return "tab." + std::string(name()); }
std::string Route::description_key() const { return "nav." + std::string(name()) + "_hint"; }
std::string_view Route::glyph() const { return route_rows[m_value].glyph; }

// The spans point at constants that live as long as the program, so callers may keep them. A route
// under `default` accepts nothing and so is never suggested.
std::span<const FileKind> Route::accepted_kinds() const {
    switch (m_value) {
    case Viewer:
    case Ocr:
    case Tools: return pdf_image;
    case Editor: return office_text;
    case Convert:
    case TextTranslate: return any_document;
    case Ask: return readable;
    case Models: return ocr_model;
    default: return {};
    }
}

// A PDF yields Viewer, Ocr, Convert, Tools, TextTranslate and Ask; an OCR model yields Models
// alone. A file of no known kind yields an empty list.
std::vector<Route> Route::suggestions_for(const std::filesystem::path& path) {
    std::vector<Route> routes;
    const auto kind = files::kind_of(path);
    if (!kind)
        return routes;
    for (Route route : suggestion_candidates)
        if (accepts(route, *kind))
            routes.push_back(route);
    return routes;
}

std::optional<Route> Route::opening(const std::filesystem::path& path) {
    namespace format = core::doc_translate::format;
    using Kind = core::document::DocumentKind::Kind;
    // Must come before the detection below, which sends workbooks and presentations to the viewer:
    // a deck or workbook in a format other than Odf goes to the editor instead.
    if (const auto package = core::doc_translate::deck_or_workbook(path); package && *package != format::DocFormat::Odf)
        return Route::Editor;
    switch (core::document::DocumentKind::detect(path).kind()) {
    case Kind::Pdf:
    case Kind::Djvu:
    case Kind::Image:
    case Kind::Workbook:
    case Kind::Presentation: return Route::Viewer;
    case Kind::Word:
    case Kind::Text:
    case Kind::LegacyWord: return Route::Editor;
    case Kind::Unknown: break;
    }
    const auto suggestions = suggestions_for(path);
    // A single candidate leaves no choice to make: an OCR model file, unless detected as a
    // document above, opens Models this way. With several or none, the caller gets nothing.
    if (suggestions.size() == 1)
        return suggestions.front();
    return std::nullopt;
}

bool Route::keeps_drop(Route route, const std::filesystem::path& path) {
    switch (route.value()) {
    case Home:
    case Viewer: return false;
    // The second test adds the Odf decks and workbooks that the first check in opening() passes
    // over. An empty result from opening() compares unequal to Editor.
    case Editor: return opening(path) == Route::Editor || core::doc_translate::deck_or_workbook(path).has_value();
    default: return contains(suggestions_for(path), route);
    }
}

Section Section::of(Route route) { return route_rows[route.number()].section; }

std::string_view Section::name() const { return section_rows[m_value].name; }
std::string Section::title_key() const { return "section." + std::string(name()); }
std::string_view Section::glyph() const { return section_rows[m_value].glyph; }

std::span<const Route> Section::routes() const {
    switch (m_value) {
    case Home: return home_routes;
    case Translate: return translate_routes;
    case Script: return script_routes;
    case Word: return word_routes;
    case Document: return document_routes;
    case Ocr: return ocr_routes;
    case Assistant: return assistant_routes;
    case Settings: return settings_routes;
    }
    // Reached only by a value outside the enum. Returning a list that is not empty matters, since
    // first_route takes the front without a check.
    return home_routes;
}

// Each section's tab order starts with the route it opens on.
Route Section::first_route() const { return routes().front(); }

} // namespace app::route
