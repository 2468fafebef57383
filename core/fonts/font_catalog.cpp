/*
 * Resolves a font name and style to a face together with its file bytes. The fontconfig scan
 * yields a list of entries that no lookup changes, and face() tries one family name after another
 * on it, scoring the entries of that family with style_distance. Bytes are read only once an entry
 * is chosen and are then cached under m_mutex, which lets the const lookups run from several
 * threads. A name that is not found or a file that cannot be opened passes the request on to the
 * next source, ending at the faces linked into the program; covering() returns none instead.
 */
#include "core/fonts/font_catalog.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <fstream>
#include <iterator>
#include <set>

#include <fmt/format.h>
#include <fontconfig/fontconfig.h>

extern "C" {
// Declares the two symbols that bracket one embedded font file. There is no stored length: the
// size comes from subtracting the first address from the second, so both must belong to the same
// font.
#define RAVILO_FONT(name) extern const unsigned char ravilo_font_##name[], ravilo_font_##name##_end[];
RAVILO_FONT(sans_regular)
RAVILO_FONT(sans_bold)
RAVILO_FONT(sans_italic)
RAVILO_FONT(sans_bold_italic)
RAVILO_FONT(serif_regular)
RAVILO_FONT(serif_bold)
RAVILO_FONT(serif_italic)
RAVILO_FONT(serif_bold_italic)
RAVILO_FONT(mono_regular)
RAVILO_FONT(mono_bold)
#undef RAVILO_FONT
}

namespace core::fonts {
namespace {

std::span<const std::byte> bytes_between(const unsigned char* begin, const unsigned char* end) {
    return {reinterpret_cast<const std::byte*>(begin), static_cast<std::size_t>(end - begin)};
}

// The order must match the Generic enumerators, because face() casts an index into this array
// straight to Generic: index 1 is Noto Serif and Generic::Serif.
constexpr std::array<std::string_view, 3> builtin_families{"Noto Sans", "Noto Serif", "Noto Sans Mono"};

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> needles) {
    return std::any_of(needles.begin(), needles.end(), [&](auto n) { return text.find(n) != std::string_view::npos; });
}

// Turns a C release function into a stateless deleter. unique_ptr calls its deleter only for a
// non-null pointer, so the function is not called on a handle that was never created.
template <auto Free>
struct CallFree {
    void operator()(auto* handle) const noexcept { Free(handle); }
};
using FcPatternPtr = std::unique_ptr<FcPattern, CallFree<FcPatternDestroy>>;
using FcObjectSetPtr = std::unique_ptr<FcObjectSet, CallFree<FcObjectSetDestroy>>;
using FcFontSetPtr = std::unique_ptr<FcFontSet, CallFree<FcFontSetDestroy>>;

// fontconfig weights: 80 regular, 200 bold; mapped onto the CSS scale.
int css_weight(int fc_weight) { return static_cast<int>(FcWeightToOpenType(fc_weight)); }

// Lists the installed faces as entries without reading any font file itself. When fontconfig
// cannot start or gives no list the result is empty, and the catalog then works from the built-in
// faces alone.
std::vector<FaceEntry> scan_system_fonts() {
    std::vector<FaceEntry> out;
    if (!FcInit())
        return out;
    // An empty pattern matches every font; the object set names the properties each result
    // carries, so a property read in the loop below has to be listed there too.
    FcPatternPtr pattern(FcPatternCreate());
    FcObjectSetPtr objects(
        FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_WIDTH, FC_SLANT, FC_FILE, FC_INDEX, FC_FONTFORMAT, nullptr));
    FcFontSetPtr set(FcFontList(nullptr, pattern.get(), objects.get()));
    if (!set)
        return out;
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        FcChar8* file = nullptr;
        FcChar8* family = nullptr;
        FcChar8* format = nullptr;
        // A face without a file or a family name could be neither loaded nor looked up.
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch)
            continue;
        // PDF embedding and shaping need sfnt fonts; bitmap and Type 1 faces are skipped.
        if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) == FcResultMatch) {
            std::string_view f(reinterpret_cast<const char*>(format));
            if (f != "TrueType" && f != "CFF")
                continue;
        }
        // These defaults stand when the pattern lacks the property, since the results of the calls
        // below are not checked.
        int weight = FC_WEIGHT_REGULAR, width = FC_WIDTH_NORMAL, slant = FC_SLANT_ROMAN, index = 0;
        FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(font, FC_WIDTH, 0, &width);
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        // Variable fonts list their named instances with high indices; the default instance stands for them.
        if (index >> 16)
            continue;
        // The strings belong to the font set, which is freed on return, so the entry takes its own
        // copies. Any slant other than roman, oblique included, counts as italic.
        out.push_back({reinterpret_cast<const char*>(family), css_weight(weight), width, slant != FC_SLANT_ROMAN,
                       static_cast<std::uint32_t>(index & 0xffff), reinterpret_cast<const char*>(file)});
    }
    // A fixed order makes lookups repeatable: system_face keeps the first of equally distant
    // entries, whatever order fontconfig listed them in.
    std::sort(out.begin(), out.end(), [](const FaceEntry& a, const FaceEntry& b) {
        return std::tie(a.family, a.weight, a.width, a.italic, a.file, a.index) <
               std::tie(b.family, b.weight, b.width, b.italic, b.file, b.index);
    });
    return out;
}

// Lower is better: the wanted slant matters most, then the distance from the wanted weight.
int style_distance(const FaceEntry& entry, bool bold, bool italic) {
    // For a bold request a 600 face of normal width scores 100, a condensed one (width 75) 100 +
    // 20 * 25 = 600, and a regular 400 face 300 + 1000 = 1300. So a condensed semibold still beats
    // a regular face of normal width.
    int wanted = bold ? 700 : 400;
    int distance = std::abs(entry.weight - wanted);
    // A bold request must not land on a lighter face than regular, nor regular on a heavy one.
    if (bold && entry.weight < 600)
        distance += 1000;
    if (!bold && entry.weight > 500)
        distance += 1000;
    // Condensed and expanded cuts share the family name: the normal width comes first.
    distance += 20 * std::abs(entry.width - FC_WIDTH_NORMAL);
    // Large enough to outweigh the weight and width terms together, so an upright face is taken
    // for an italic request only when the family has no italic one.
    if (entry.italic != italic)
        distance += 10000;
    return distance;
}

// Faces with the metrics of common office fonts, so lines break where they did.
std::optional<std::string_view> metric_compatible(std::string_view wanted) {
    // The keys are lower case because the caller passes a lowered name, and they match as whole
    // names, so "arial narrow" does not end up at the entry for "arial".
    static constexpr std::pair<std::string_view, std::string_view> table[] = {
        {"calibri", "Carlito"},
        {"cambria", "Caladea"},
        {"arial", "Liberation Sans"},
        {"helvetica", "Liberation Sans"},
        {"arial narrow", "Liberation Sans Narrow"},
        {"times new roman", "Liberation Serif"},
        {"times", "Liberation Serif"},
        {"courier new", "Liberation Mono"},
        {"courier", "Liberation Mono"},
    };
    for (const auto& [name, stand_in] : table)
        if (name == wanted)
            return stand_in;
    return std::nullopt;
}

// The families fontconfig's rules put in a pattern asking for `family`, in order.
std::vector<std::string> substituted_families(const std::string& family) {
    std::vector<std::string> out;
    FcPatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcChar8* value = nullptr;
    // Reading starts at the second value; the first is normally the requested name itself, which
    // the caller has already tried.
    for (int i = 1; FcPatternGetString(pattern.get(), FC_FAMILY, i, &value) == FcResultMatch; ++i)
        out.emplace_back(reinterpret_cast<const char*>(value));
    return out;
}

// The families fontconfig's rules offer for a name, in order, up to where the
// list of a generic family begins (that fallback is the catalog's own).
std::vector<std::string> fontconfig_aliases(std::string_view family) {
    if (!FcInit())
        return {};
    // Built on first use and kept for the life of the process. The FcInit check comes before it
    // because building the set already runs fontconfig's substitution. Names are lowered so that
    // the comparison below ignores case.
    static const std::set<std::string> generic_members = [] {
        std::set<std::string> members;
        for (const char* generic : {"sans-serif", "serif", "monospace"}) {
            members.insert(generic);
            for (auto& name : substituted_families(generic))
                members.insert(lower(name));
        }
        return members;
    }();
    std::vector<std::string> out;
    for (auto& alias : substituted_families(std::string(family))) {
        // Stops at the first generic member instead of skipping it: from aliases A, sans-serif, B
        // only A is returned. Going on would let the system's default font win over the generic
        // family that face() picks.
        if (generic_members.contains(lower(alias)))
            break;
        out.push_back(std::move(alias));
    }
    return out;
}

const char* generic_name(Generic generic) {
    return generic == Generic::Serif ? "serif" : generic == Generic::Mono ? "monospace" : "sans-serif";
}

} // namespace

// The returned name and bytes are views of static data, so nothing is allocated or owned here.
// Sans is handled after the switch, which also gives every path a return value.
BundledFace bundled(Generic family, bool bold, bool italic) {
    switch (family) {
    case Generic::Serif:
        if (bold && italic) return {"Noto Serif", bytes_between(ravilo_font_serif_bold_italic, ravilo_font_serif_bold_italic_end)};
        if (bold) return {"Noto Serif", bytes_between(ravilo_font_serif_bold, ravilo_font_serif_bold_end)};
        if (italic) return {"Noto Serif", bytes_between(ravilo_font_serif_italic, ravilo_font_serif_italic_end)};
        return {"Noto Serif", bytes_between(ravilo_font_serif_regular, ravilo_font_serif_regular_end)};
    case Generic::Mono:
        if (bold) return {"Noto Sans Mono", bytes_between(ravilo_font_mono_bold, ravilo_font_mono_bold_end)};
        return {"Noto Sans Mono", bytes_between(ravilo_font_mono_regular, ravilo_font_mono_regular_end)};
    case Generic::Sans:
        break;
    }
    if (bold && italic) return {"Noto Sans", bytes_between(ravilo_font_sans_bold_italic, ravilo_font_sans_bold_italic_end)};
    if (bold) return {"Noto Sans", bytes_between(ravilo_font_sans_bold, ravilo_font_sans_bold_end)};
    if (italic) return {"Noto Sans", bytes_between(ravilo_font_sans_italic, ravilo_font_sans_italic_end)};
    return {"Noto Sans", bytes_between(ravilo_font_sans_regular, ravilo_font_sans_regular_end)};
}

BundledFace bundled(int family, bool bold, bool italic) {
    Generic generic = family == 1 ? Generic::Serif : family == 2 ? Generic::Mono : Generic::Sans;
    return bundled(generic, bold, italic);
}

// The order of the tests decides mixed names. "Noto Sans Mono" is Mono because that test runs
// first, and "MS Sans Serif" is Sans because "sans" rules out the serif test although "serif"
// occurs in the name. A name with no known hint is Sans.
Generic guess_generic(std::string_view family_name) {
    std::string name = lower(family_name);
    if (contains_any(name, {"mono", "courier", "consol", "code", "menlo", "typewriter", "fixed"}))
        return Generic::Mono;
    if (name.find("sans") == std::string::npos &&
        contains_any(name, {"serif", "times", "georgia", "cambria", "caladea", "garamond", "book", "roman", "minion", "palatino",
                            "baskerville", "didot", "bodoni", "century", "charter", "constantia"}))
        return Generic::Serif;
    return Generic::Sans;
}

// The synthetic_italic flag is not part of the key: an upright face and the same face standing in
// for a missing italic share one.
std::string Face::key() const {
    return fmt::format("{}|{}|{}|{}", family, bold ? 1 : 0, italic ? 1 : 0, index);
}

FontCatalog::FontCatalog(std::vector<FaceEntry> system) : m_system(std::move(system)) {}

// A mutex cannot be moved, so the new catalog starts with its own and takes over the cache while
// holding the other's.
FontCatalog::FontCatalog(FontCatalog&& other) noexcept : m_system(std::move(other.m_system)) {
    std::lock_guard lock(other.m_mutex);
    m_loaded = std::move(other.m_loaded);
}

FontCatalog FontCatalog::builtin_only() { return FontCatalog({}); }
FontCatalog FontCatalog::with_system_fonts() { return FontCatalog(scan_system_fonts()); }

// The scan runs once, during the thread-safe initialization of the static, so fonts installed
// later are not listed until the program restarts.
const FontCatalog& FontCatalog::shared() {
    static const FontCatalog catalog = with_system_fonts();
    return catalog;
}

Face FontCatalog::builtin_face(Generic generic, bool bold, bool italic) const {
    BundledFace b = bundled(generic, bold, italic);
    bool has_italic = generic != Generic::Mono;
    // The key uses the style actually delivered, so an italic Mono request shares its bytes with
    // the upright one: both become "builtin|2|false|false". Keys made by load() contain a '#',
    // which these never do, so the two kinds cannot collide in m_loaded.
    std::string cache_key = fmt::format("builtin|{}|{}|{}", static_cast<int>(generic), bold, italic && has_italic);
    FontBytes data;
    {
        std::lock_guard lock(m_mutex);
        auto& slot = m_loaded[cache_key];
        if (!slot)
            slot = std::make_shared<const std::vector<std::byte>>(b.bytes.begin(), b.bytes.end());
        data = slot;
    }
    return {std::string(b.family), bold, italic && has_italic, 0, std::move(data), italic && !has_italic};
}

FontBytes FontCatalog::load(const FaceEntry& entry) const {
    std::string cache_key = fmt::format("{}#{}", entry.file.string(), entry.index);
    // The lock is held through the read, so threads asking for the same entry read its file once;
    // the others wait and find the slot filled.
    std::lock_guard lock(m_mutex);
    auto& slot = m_loaded[cache_key];
    if (!slot) {
        std::ifstream in(entry.file, std::ios::binary);
        // The slot stays null when the file cannot be opened, so the next request for this entry
        // tries again.
        if (!in)
            return nullptr;
        // The extra parentheses keep this from being parsed as a function declaration.
        std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto bytes = std::make_shared<std::vector<std::byte>>(raw.size());
        std::memcpy(bytes->data(), raw.data(), raw.size());
        slot = std::move(bytes);
    }
    return slot;
}

// Describes the face by its own style, not the requested one: weights from 600 up count as bold.
// The data is null when load() fails, so callers must check it before handing the face out.
Face FontCatalog::loaded_face(const FaceEntry& entry, bool italic) const {
    return {entry.family, entry.weight >= 600, entry.italic, entry.index, load(entry), italic && !entry.italic};
}

// Matches the family name without regard to case and picks the entry with the lowest style
// distance. If that entry's file cannot be loaded the whole family counts as missing, and face()
// goes on to its next source.
std::optional<Face> FontCatalog::system_face(std::string_view family, bool bold, bool italic) const {
    std::string wanted = lower(family);
    const FaceEntry* best = nullptr;
    int best_distance = 0;
    for (const auto& entry : m_system) {
        if (lower(entry.family) != wanted)
            continue;
        int distance = style_distance(entry, bold, italic);
        if (!best || distance < best_distance) {
            best = &entry;
            best_distance = distance;
        }
    }
    if (!best)
        return std::nullopt;
    Face face = loaded_face(*best, italic);
    if (!face.data)
        return std::nullopt;
    return face;
}

Face FontCatalog::face(std::optional<std::string_view> family, bool bold, bool italic,
                       std::optional<Generic> generic) const {
    // Without a name the `generic` hint is not consulted.
    if (!family || family->empty())
        return builtin_face(Generic::Sans, bold, italic);
    std::string wanted = lower(*family);
    for (std::size_t i = 0; i < builtin_families.size(); ++i)
        if (lower(builtin_families[i]) == wanted)
            return builtin_face(static_cast<Generic>(i), bold, italic);
    if (auto found = system_face(wanted, bold, italic))
        return *found;
    // With no system faces the remaining steps could find nothing; returning here also keeps a
    // built-in-only catalog from calling fontconfig.
    if (m_system.empty())
        return builtin_face(generic.value_or(guess_generic(*family)), bold, italic);
    if (auto stand_in = metric_compatible(wanted))
        if (auto found = system_face(*stand_in, bold, italic))
            return *found;
    for (const auto& alias : fontconfig_aliases(*family))
        if (auto found = system_face(alias, bold, italic))
            return *found;
    return builtin_face(generic.value_or(guess_generic(*family)), bold, italic);
}

std::optional<Face> FontCatalog::covering(std::u32string_view chars, Generic generic, bool bold, bool italic) const {
    if (m_system.empty() || chars.empty() || !FcInit())
        return std::nullopt;
    using FcCharSetPtr = std::unique_ptr<FcCharSet, CallFree<FcCharSetDestroy>>;
    FcCharSetPtr wanted(FcCharSetCreate());
    for (char32_t c : chars)
        FcCharSetAddChar(wanted.get(), static_cast<FcChar32>(c));
    FcPatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(generic_name(generic)));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern.get(), FC_WIDTH, FC_WIDTH_NORMAL);
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
    // FcFontSort expects a pattern that has been through both substitutions, in this order.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    // FcFalse turns trimming off. Trimming drops fonts that add no characters beyond those ranked
    // before them, which could remove the one face that holds all of `chars` when earlier faces
    // cover them only between them.
    FcFontSetPtr sorted(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
    if (!sorted)
        return std::nullopt;
    for (int i = 0; i < sorted->nfont; ++i) {
        FcPattern* font = sorted->fonts[i];
        FcCharSet* has = nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch ||
            FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
            continue;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        // Sorting ranks by closeness and does not guarantee coverage, so each candidate is tested
        // for every character.
        if (!std::all_of(chars.begin(), chars.end(),
                         [&](char32_t c) { return FcCharSetHasChar(has, static_cast<FcChar32>(c)); }))
            continue;
        // Only faces the catalog lists (sfnt outlines) can be shaped and embedded.
        std::filesystem::path path(reinterpret_cast<const char*>(file));
        // The index must match too, as faces of a collection share a path. Named instances of
        // variable fonts carry high index bits, which no scanned entry has, so they are passed
        // over here.
        auto entry = std::find_if(m_system.begin(), m_system.end(), [&](const FaceEntry& e) {
            return e.file == path && e.index == static_cast<std::uint32_t>(index);
        });
        if (entry == m_system.end())
            continue;
        Face face = loaded_face(*entry, italic);
        // An unreadable file moves on to the next ranked candidate.
        if (face.data)
            return face;
    }
    return std::nullopt;
}

std::vector<std::string> FontCatalog::families() const {
    std::vector<std::string> out(builtin_families.begin(), builtin_families.end());
    // The set gives both the sorting and the single mention of a family that has many faces.
    std::set<std::string> rest;
    for (const auto& entry : m_system)
        if (std::find(builtin_families.begin(), builtin_families.end(), entry.family) == builtin_families.end())
            rest.insert(entry.family);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

} // namespace core::fonts
