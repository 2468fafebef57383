// The program's navigation vocabulary: the fifteen routes, the eight rail
// sections that group them, their catalog keys and icon glyphs, and which
// route opens a file or keeps one dropped on it. Plain values; nothing here
// fails.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/files/files.hpp"

namespace app::route {

class Route {
public:
    // Stored as one byte; the order is the stored value.
    enum Value : std::uint8_t {
        Home,
        Viewer,
        Editor,
        Ocr,
        Convert,
        Tools,
        TextTranslate,
        Transliterate,
        Papers,
        Ai,
        Ask,
        Models,
        Languages,
        Settings,
        Profile,
    };
    static constexpr std::size_t count = 15;

    constexpr Route(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }
    constexpr std::uint8_t number() const { return m_value; }
    // None for a byte past the last route.
    static constexpr std::optional<Route> from_number(std::uint8_t number) {
        if (number >= count)
            return std::nullopt;
        return Route(static_cast<Value>(number));
    }

    // "text_translate": the catalog keys' stem and the crash centre's screen name.
    std::string_view name() const;
    // "nav.<name>": the page title and the home cards' title.
    std::string title_key() const;
    // "tab.<name>": a section tab's label.
    std::string tab_key() const;
    // "nav.<name>_hint": the one-line description.
    std::string description_key() const;
    // UTF-8 text of the icon font's code point.
    std::string_view glyph() const;
    // The file kinds this route's task accepts; empty for most routes.
    std::span<const files::FileKind> accepted_kinds() const;

    // The route that opens the file, if any. Looks at the file's first bytes.
    static std::optional<Route> opening(const std::filesystem::path& path);
    // Whether a file dropped while `route` is shown goes to its screen.
    static bool keeps_drop(Route route, const std::filesystem::path& path);
    // The task routes accepting the file's kind, in candidate order.
    static std::vector<Route> suggestions_for(const std::filesystem::path& path);


private:
    Value m_value;
};

inline constexpr std::array<Route, Route::count> all_routes = {
    Route::Home,          Route::Viewer, Route::Editor, Route::Ocr,    Route::Convert,
    Route::Tools,         Route::TextTranslate, Route::Transliterate, Route::Papers, Route::Ai,
    Route::Ask,           Route::Models, Route::Languages, Route::Settings, Route::Profile,
};

class Section {
public:
    // Stored as one byte; the order is the rail's order.
    enum Value : std::uint8_t { Home, Translate, Script, Word, Document, Ocr, Assistant, Settings };
    static constexpr std::size_t count = 8;

    constexpr Section(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }
    constexpr std::uint8_t number() const { return m_value; }
    static constexpr std::optional<Section> from_number(std::uint8_t number) {
        if (number >= count)
            return std::nullopt;
        return Section(static_cast<Value>(number));
    }

    static Section of(Route route);

    std::string_view name() const;
    // "section.<name>": the rail label.
    std::string title_key() const;
    std::string_view glyph() const;
    // The routes it holds, in tab order; one route for single-route sections.
    std::span<const Route> routes() const;
    // The route shown when the section is entered for the first time.
    Route first_route() const;
    // Whether the header shows tabs for it (it holds several routes).
    bool has_tabs() const { return routes().size() > 1; }


private:
    Value m_value;
};

inline constexpr std::array<Section, Section::count> all_sections = {
    Section::Home,     Section::Translate, Section::Script,    Section::Word,
    Section::Document, Section::Ocr,       Section::Assistant, Section::Settings,
};

} // namespace app::route
