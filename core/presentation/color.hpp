// DrawingML colours: scheme, system and RGB colour elements with their
// lightness modifiers resolved to 8-bit triples, per slide master.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/package/xml_element.hpp"

namespace core::document::presentation::color {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Color {
    struct Scheme {
        std::string name;
        friend bool operator==(const Scheme&, const Scheme&) = default;
    };
    std::variant<Scheme, Rgb> value;

    static Color scheme(std::string name) { return Color{Scheme{std::move(name)}}; }
    static Color rgb(Rgb triple) { return Color{triple}; }

    // Six hex digits after any leading '#', white space trimmed.
    static std::optional<Color> parse_hex(std::string_view text);
    // Upper-case RRGGBB.
    static std::string hex(Rgb triple);
    // "<prefix>:srgbClr" or "<prefix>:schemeClr" with its val.
    xml::Element element(std::string_view prefix) const;
    xml::Element solid_fill(std::string_view prefix) const;

    friend bool operator==(const Color&, const Color&) = default;
};

bool is_fill(const xml::Element& element);

// One modifier step ("tint", "shade", "lumMod", "lumOff"; others leave the
// colour as it is), in float32 and quantised back to 8 bits.
Rgb adjust(Rgb colour, std::string_view modifier, float value);

struct NoFill {
    friend bool operator==(const NoFill&, const NoFill&) = default;
};
struct Uncoloured {
    friend bool operator==(const Uncoloured&, const Uncoloured&) = default;
};
// No fill child; a fill that yields no colour; a colour.
using FillResult = std::variant<NoFill, Uncoloured, Rgb>;

class Palette {
public:
    static Palette load(const xml::Element* theme, const xml::Element* colour_map);

    std::optional<Rgb> color(const xml::Element& element) const;
    FillResult fill(const xml::Element& properties) const;
    std::optional<Rgb> get(std::string_view name) const;
    std::optional<Rgb> resolve(const Color& colour) const;
    std::vector<std::pair<Color, Rgb>> swatches() const;

    bool empty() const { return m_map.empty(); }
    const std::map<std::string, Rgb, std::less<>>& entries() const { return m_map; }
    friend bool operator==(const Palette&, const Palette&) = default;

private:
    std::map<std::string, Rgb, std::less<>> m_map;
};

} // namespace core::document::presentation::color
