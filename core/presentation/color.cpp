/*
 * Turns DrawingML colour elements into 8-bit triples and writes colours back as elements. A
 * palette is loaded once from a theme's colour scheme, then extended with the aliases of a colour
 * map. Its lookups by name serve the scheme colours met later, in fills as well as alone.
 * Modifiers are applied one at a time to the triple found. Input that cannot be read gives no
 * colour rather than an error.
 */
#include "core/presentation/color.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/text/ascii.hpp"

namespace core::document::presentation::color {

namespace {

constexpr std::array<std::string_view, 12> slots = {"dk1", "lt1", "dk2", "lt2", "accent1", "accent2",
                                                    "accent3", "accent4", "accent5", "accent6", "hlink", "folHlink"};
// Alias and theme slot, used when there is no colour map.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> default_map = {
    {{"bg1", "lt1"}, {"tx1", "dk1"}, {"bg2", "lt2"}, {"tx2", "dk2"}}};
constexpr std::array<std::string_view, 8> swatch_names = {"tx1",     "bg1",     "accent1", "accent2",
                                                          "accent3", "accent4", "accent5", "accent6"};
constexpr std::array<std::string_view, 6> fill_names = {"noFill",   "solidFill", "gradFill",
                                                        "blipFill", "pattFill",  "grpFill"};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view text) {
    // Unicode white space beyond ASCII: NBSP and the U+2000 block are rare in
    // hex input; ASCII covers what the editor's field produces.
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// "#1F497D" gives 31, 73, 125. Any length but six, or a character that is no hex digit, gives
// nothing; so does the three-digit short form.
std::optional<Rgb> parse_triple(std::string_view text) {
    text = trim(text);
    while (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    std::array<std::uint8_t, 3> channels{};
    for (std::size_t i = 0; i < 3; ++i) {
        const int high = core::text::hex_digit(text[2 * i]);
        const int low = core::text::hex_digit(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        channels[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return Rgb{channels[0], channels[1], channels[2]};
}

std::optional<float> parse_float(std::string_view text) {
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "60000" passes, "60%" does not.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Rounds halves up, so 0.5 (127.5) becomes 128; values outside 0 to 1 are clamped first.
std::uint8_t quantise(float channel) {
    const float clamped = std::clamp(channel, 0.0f, 1.0f) * 255.0f;
    const float rounded = std::clamp(std::round(clamped), 0.0f, 255.0f);
    return static_cast<std::uint8_t>(rounded);
}

// fmod keeps the sign of its first argument; this brings -1 over 6 to 5, as a hue needs.
float positive_remainder(float value, float divisor) {
    float r = std::fmod(value, divisor);
    if (r < 0) r += divisor;
    return r;
}

} // namespace

std::optional<Color> Color::parse_hex(std::string_view text) {
    auto triple = parse_triple(text);
    if (!triple) return std::nullopt;
    return Color::rgb(*triple);
}

std::string Color::hex(Rgb triple) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    // The high four bits give the first digit and the low four the second: 200 becomes C8.
    for (std::uint8_t c : {triple.red, triple.green, triple.blue}) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

xml::Element Color::element(std::string_view prefix) const {
    // Prefix "a" gives "a:srgbClr"; an empty one gives the bare name without a colon.
    const auto name = [&](std::string_view local) {
        return prefix.empty() ? std::string(local) : std::string(prefix) + ":" + std::string(local);
    };
    if (const auto* rgb = std::get_if<Rgb>(&value)) return xml::Element(name("srgbClr")).with_attr("val", hex(*rgb));
    return xml::Element(name("schemeClr")).with_attr("val", std::get<Scheme>(value).name);
}

xml::Element Color::solid_fill(std::string_view prefix) const {
    const std::string name = prefix.empty() ? std::string("solidFill") : std::string(prefix) + ":solidFill";
    return xml::Element(name).with_child(element(prefix));
}

bool is_fill(const xml::Element& element) {
    return std::ranges::find(fill_names, element.local()) != fill_names.end();
}

Rgb adjust(Rgb colour, std::string_view modifier, float value) {
    // Modifier values count thousandths of a percent, so 100000 is 1.
    const float t = value / 100000.0f;
    float r = static_cast<float>(colour.red) / 255.0f;
    float g = static_cast<float>(colour.green) / 255.0f;
    float b = static_cast<float>(colour.blue) / 255.0f;
    if (modifier == "tint") {
        // Moves each channel towards white by what `t` lacks of 1: black with tint 40000 becomes
        // 0.6, or 153. Shade below scales towards black instead.
        for (float* c : {&r, &g, &b}) *c = *c + (1.0f - *c) * (1.0f - t);
    } else if (modifier == "shade") {
        for (float* c : {&r, &g, &b}) *c = *c * t;
    } else if (modifier == "lumMod" || modifier == "lumOff") {
        // Goes through hue, saturation and lightness, changing lightness alone. Pure red with
        // lumMod 50000 has l 0.5 and s 1; l2 is 0.25, chroma 0.5, x and m 0, which gives 128, 0,
        // 0.
        const float max = std::max({r, g, b});
        const float min = std::min({r, g, b});
        const float l = (max + min) * 0.5f;
        const float d = max - min;
        float h = 0;
        float s = 0;
        // A grey has no hue, and for black or white the division for `s` would be by zero; h and s
        // stay 0.
        if (d > 1.1920929e-7f) {
            if (max == r)
                h = positive_remainder((g - b) / d, 6.0f);
            else if (max == g)
                h = (b - r) / d + 2.0f;
            else
                h = (r - g) / d + 4.0f;
            s = d / (1.0f - std::fabs(2.0f * l - 1.0f));
            h = (h / 6.0f) * 6.0f;
        }
        const float l2 = std::clamp(modifier == "lumMod" ? l * t : l + t, 0.0f, 1.0f);
        const float chroma = (1.0f - std::fabs(2.0f * l2 - 1.0f)) * s;
        // The middle channel: it rises from 0 to `chroma` over one sixth and falls back over the
        // next.
        const float x = chroma * (1.0f - std::fabs(positive_remainder(h, 2.0f) - 1.0f));
        const int k = static_cast<int>(std::clamp(h, 0.0f, 255.0f));
        switch (k) {
        case 0: r = chroma, g = x, b = 0; break;
        case 1: r = x, g = chroma, b = 0; break;
        case 2: r = 0, g = chroma, b = x; break;
        case 3: r = 0, g = x, b = chroma; break;
        case 4: r = x, g = 0, b = chroma; break;
        default: r = chroma, g = 0, b = x; break;
        }
        // Shifts the channels so that the largest and the smallest average to l2.
        const float m = l2 + chroma * -0.5f;
        r += m, g += m, b += m;
    }
    return Rgb{quantise(r), quantise(g), quantise(b)};
}

// Without a theme or a colour scheme the palette is empty. The slots must be filled before the
// aliases, which copy their triples.
Palette Palette::load(const xml::Element* theme, const xml::Element* colour_map) {
    Palette palette;
    if (theme == nullptr) return palette;
    const xml::Element* scheme = theme->find("clrScheme");
    if (scheme == nullptr) return palette;
    for (std::string_view slot : slots) {
        const xml::Element* entry = scheme->child(slot);
        if (entry == nullptr) continue;
        // Only the entry's first child element is read; if it gives no colour the slot stays
        // absent.
        for (const xml::Element& first : entry->elements()) {
            if (auto rgb = palette.color(first)) palette.m_map.insert_or_assign(std::string(slot), *rgb);
            break;
        }
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    if (colour_map != nullptr) {
        // Names with a colon are namespace declarations or prefixed attributes, not aliases.
        for (const auto& attribute : colour_map->attrs)
            if (attribute.name.find(':') == std::string::npos) pairs.emplace_back(attribute.name, attribute.value);
    } else {
        for (const auto& [alias, target] : default_map) pairs.emplace_back(alias, target);
    }
    // bg1="lt1" stores lt1's triple under bg1 too. An alias whose target has no colour is skipped.
    for (const auto& [alias, target] : pairs) {
        auto found = palette.m_map.find(target);
        if (found == palette.m_map.end()) continue;
        const Rgb rgb = found->second;
        palette.m_map.insert_or_assign(alias, rgb);
    }
    return palette;
}

std::optional<Rgb> Palette::color(const xml::Element& element) const {
    std::optional<Rgb> base;
    const std::string_view name = element.local();
    if (name == "srgbClr") {
        if (auto val = element.attr("val")) base = parse_triple(*val);
    } else if (name == "sysClr") {
        // A system colour depends on the machine, so the value saved in the file stands in for it.
        if (auto last = element.attr("lastClr")) base = parse_triple(*last);
    } else if (name == "schemeClr") {
        if (auto val = element.attr("val")) base = get(*val);
    }
    if (!base) return std::nullopt;
    Rgb current = *base;
    // Order matters, since each step starts from the last one's rounded result: black with lumMod
    // 50000 stays black, and lumOff 50000 then makes it 128, 128, 128. Modifiers without a
    // readable number are skipped.
    for (const xml::Element& modifier : element.elements()) {
        auto val = modifier.attr("val");
        if (!val) continue;
        auto number = parse_float(*val);
        if (!number) continue;
        current = adjust(current, modifier.local(), *number);
    }
    return current;
}

// The first fill child decides. An explicit noFill is a fill child too and so gives Uncoloured;
// NoFill means that there was none.
FillResult Palette::fill(const xml::Element& properties) const {
    for (const xml::Element& child : properties.elements()) {
        if (!is_fill(child)) continue;
        if (child.is("solidFill")) {
            for (const xml::Element& first : child.elements()) {
                if (auto rgb = color(first)) return *rgb;
                break;
            }
            return Uncoloured{};
        }
        if (child.is("gradFill")) {
            // The first stop found stands for the whole gradient.
            if (const xml::Element* stop = child.find("gs"))
                for (const xml::Element& first : stop->elements()) {
                    if (auto rgb = color(first)) return *rgb;
                    break;
                }
            return Uncoloured{};
        }
        return Uncoloured{};
    }
    return NoFill{};
}

std::optional<Rgb> Palette::get(std::string_view name) const {
    // The map's transparent comparison finds a string_view without building a string.
    auto found = m_map.find(name);
    if (found == m_map.end()) return std::nullopt;
    return found->second;
}

// An RGB colour needs no palette; a scheme name that the palette lacks gives nothing.
std::optional<Rgb> Palette::resolve(const Color& colour) const {
    if (const auto* rgb = std::get_if<Rgb>(&colour.value)) return *rgb;
    return get(std::get<Color::Scheme>(colour.value).name);
}

std::vector<std::pair<Color, Rgb>> Palette::swatches() const {
    std::vector<std::pair<Color, Rgb>> out;
    // Keeps the order of the list and leaves out names without a colour, so an empty palette gives
    // no swatches.
    for (std::string_view name : swatch_names)
        if (auto rgb = get(name)) out.emplace_back(Color::scheme(std::string(name)), *rgb);
    return out;
}

} // namespace core::document::presentation::color
