/*
 * Reads a styles part, resolves its cell formats and writes it back with new entries added.
 * Styles::parse walks the bytes once, noting where the entries of each collection lie and what
 * each cell format refers to, then resolves each distinct combination a single time. Canonical
 * keys are read by a second walk when intern first needs them. An index counts the entries of the
 * part first and the added ones after them, and to_bytes keeps that order by splicing additions in
 * at the end of their collection.
 */
#include "core/workbook/style.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "core/workbook/numfmt.hpp"
#include "core/workbook/unicode.hpp"
#include "core/workbook/workbook.hpp"
#include "core/xlsx/attributes.hpp"
#include "core/xlsx/xlsx.hpp"

namespace core::workbook::style {
namespace {

// read_part creates an entry for each of these names, which is why later lookups by these names
// dereference the result of find unchecked.
constexpr std::string_view collection_names[] = {"numFmts", "fonts", "fills", "borders", "cellXfs"};

// The text must hold at least two characters. Parsing stops at the first character that is no
// digit, so the end check is what refuses "1G" instead of reading it as 1.
std::optional<std::uint8_t> hex_pair(std::string_view text) {
    std::uint8_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + 2, value, 16);
    if (error != std::errc() || end != text.data() + 2 || text[0] == '+' || text[0] == '-')
        return std::nullopt;
    return value;
}

// Clamped before the cast, because converting a double outside the target's range is undefined.
std::uint8_t channel(double value) {
    return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0, 255.0));
}

// An unknown name ranks 0, the lowest place, so to_bytes never takes an unknown section as one
// that must follow a new collection.
std::size_t schema_order(std::string_view name) {
    static constexpr std::string_view order[] = {"numFmts",   "fonts", "fills",       "borders", "cellStyleXfs", "cellXfs",
                                                 "cellStyles", "dxfs", "tableStyles", "colors",  "extLst"};
    for (std::size_t i = 0; i < std::size(order); ++i)
        if (order[i] == name)
            return i;
    return 0;
}

// A missing or unreadable id counts as 0, the first entry.
std::uint32_t id_of(const Fragment& fragment, std::string_view attribute) {
    return number(fragment.attribute(attribute)).value_or(0);
}

// Plain ASCII without references reads the same alone as inside the part.
bool reads_alone(std::string_view xml) {
    return std::ranges::all_of(xml, [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '&'; });
}

// Files with many cell formats repeat few combinations of what they name:
// each format keeps the number of its combination, none when unreadable.
struct Combinations {
    // Numbers run from 0 without gaps, so read_part can use them as indexes into a vector.
    std::map<XfRefs, std::uint32_t> numbers;
    std::vector<std::optional<std::uint32_t>> of_format;

    void add(std::optional<XfRefs> refs) {
        if (!refs) {
            of_format.emplace_back();
            return;
        }
        // The size before insertion is the next free number; a combination already present keeps
        // its own. Formats naming A, B, A get 0, 1, 0.
        const auto next = static_cast<std::uint32_t>(numbers.size());
        of_format.emplace_back(numbers.try_emplace(std::move(*refs), next).first->second);
    }
    void clear() {
        numbers.clear();
        of_format.clear();
    }
};

// One collection entry read from the events of the whole part, so that no
// entry needs a walk of its own; anything else is read alone as before.
class ItemReader {
public:
    explicit ItemReader(bool keys) : m_keys(keys) {}

    void add(const scan::Event& event, std::size_t depth, std::string_view xml, bool cell_format) {
        // The start of an entry clears what the last one left, since finish may have moved the
        // builders' contents away.
        if (depth == 0 && !event.end) {
            m_key = {};
            m_fragment = {};
        }
        if (m_keys)
            m_key.add(event, depth);
        if (cell_format)
            m_fragment.add(event, depth, xml);
    }

    void finish(std::string_view text, Collection& collection, bool cell_format,
                Combinations& refs) {
        // What was gathered from the part's events is used only for an entry of plain ASCII
        // without references; any other entry is parsed again from its own text.
        const bool alone = reads_alone(text);
        if (m_keys)
            collection.keys.push_back(alone ? std::move(m_key).take() : canonical(text));
        if (!cell_format)
            return;
        // A plain start tag rebuilt would read the same: no need to rebuild it.
        if (alone && m_fragment.root())
            if (auto plain = XfRefs::plain(*m_fragment.root(), m_fragment.children())) {
                refs.add(std::move(plain));
                return;
            }
        auto fragment = alone ? std::move(m_fragment).finish() : Fragment::parse(text);
        // An unreadable entry still adds an empty slot, which keeps of_format aligned with the
        // collection's items.
        refs.add(fragment ? std::optional(XfRefs::of(*fragment)) : std::nullopt);
    }

private:
    bool m_keys;
    CanonicalKey m_key;
    FragmentBuilder m_fragment;
};

Result<Styles> read_part(std::string bytes, std::vector<Rgb> theme, bool keys);

} // namespace

std::optional<Rgb> Rgb::parse(std::string_view text) {
    text = unicode::trim(text);
    if (text.size() == 8)
        text.remove_prefix(2);
    else if (text.size() != 6)
        return std::nullopt;
    auto r = hex_pair(text.substr(0, 2));
    auto g = hex_pair(text.substr(2, 2));
    auto b = hex_pair(text.substr(4, 2));
    if (!r || !g || !b)
        return std::nullopt;
    return Rgb{*r, *g, *b};
}

// For a channel of 100, a tint of -0.5 gives 100 * 0.5 = 50, and a tint of 0.5 gives 100 + 0.5 *
// 155 = 177.5, rounded to 178.
Rgb Rgb::tinted(double tint) const {
    const auto apply = [tint](std::uint8_t c) {
        return channel(tint < 0 ? c * (1 + tint) : c + tint * (255 - c));
    };
    return {apply(r), apply(g), apply(b)};
}

// Follows which scheme slot the walk is inside and takes the first readable colour found there.
// The result has 12 entries whatever the theme holds; a slot without a colour becomes black.
Result<std::vector<Rgb>> theme_colors(std::string_view theme_part) {
    static constexpr std::pair<std::string_view, std::size_t> slots[] = {
        {"dk1", 0},     {"lt1", 1},     {"dk2", 2},     {"lt2", 3},     {"accent1", 4}, {"accent2", 5},
        {"accent3", 6}, {"accent4", 7}, {"accent5", 8}, {"accent6", 9}, {"hlink", 10},  {"folHlink", 11},
    };
    std::optional<std::size_t> slot;
    std::optional<Rgb> found[12];
    TRY(scan::walk(theme_part, [&](const scan::Event& event) {
        // An end event carries just the local name, while a start event carries the whole tag.
        const std::string_view name = event.end ? event.tag : scan::local_name(scan::tag_qname(event.tag));
        for (const auto& [slot_name, index] : slots) {
            if (name != slot_name)
                continue;
            slot = event.end ? std::nullopt : std::optional(index);
            return;
        }
        if (event.end || !slot)
            return;
        std::optional<std::string> value;
        if (name == "srgbClr")
            value = scan::attr(event.tag, "val");
        else if (name == "sysClr")
            value = scan::attr(event.tag, "lastClr");
        if (!value)
            return;
        // A readable colour closes the slot, so later colours in the same element are ignored; an
        // unreadable one leaves it open for the next. If a slot element is repeated, its first
        // colour stays.
        if (auto rgb = Rgb::parse(*value)) {
            if (!found[*slot])
                found[*slot] = *rgb;
            slot.reset();
        }
    }));
    // SpreadsheetML numbers the scheme light before dark.
    static constexpr std::size_t order[] = {1, 0, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11};
    std::vector<Rgb> colors;
    for (std::size_t index : order)
        colors.push_back(found[index].value_or(Rgb{}));
    return colors;
}

Result<Styles> Styles::parse(std::string bytes, std::vector<Rgb> theme) {
    return read_part(std::move(bytes), std::move(theme), false);
}

// The second walk meets the entries in the same order as the first, so a key's position is also
// its entry's index, which intern relies on. The name must be one of collection_names.
const std::vector<std::string>& Styles::keys(std::string_view collection) {
    if (!keys_read) {
        // Set before the walk, so a failed read is not tried again and the keys simply stay empty.
        keys_read = true;
        // The same walk of the same part, this time for the keys alone.
        if (auto read = read_part(source, {}, true))
            for (auto& [name, entry] : read->collections)
                if (auto it = collections.find(name); it != collections.end())
                    it->second.keys = std::move(entry.keys);
    }
    return collections.find(collection)->second.keys;
}

namespace {

// With `keys`, the collections' canonical keys and nothing the cells need.
Result<Styles> read_part(std::string bytes, std::vector<Rgb> theme, bool keys) {
    Styles styles;
    styles.keys_read = keys;
    styles.source = std::move(bytes);
    styles.theme = std::move(theme);
    const std::string_view source = styles.source;
    std::optional<std::string> current;
    // The open collection's entry, found once at its start tag.
    Collection* open_collection = nullptr;
    bool cell_formats = false;
    // Start offset of an entry that has content, held until its end tag gives the other end of the
    // range.
    std::optional<std::size_t> pending;
    ItemReader item(keys);
    Combinations refs;
    bool root_closed = false;
    // Text without any tag gets the message for an empty part and is not walked at all.
    if (source.find('<') == std::string_view::npos)
        return fail(CoreError::convert("styles part is empty"));
    TRY(scan::walk(source, [&](const scan::Event& event) {
        if (event.depth == 0) {
            if (event.end) {
                // For a normal root this is the start of its end tag, so text inserted here still
                // falls inside the root. An empty root has no such place; its end lies after the
                // tag.
                styles.root_end = event.start;
                root_closed = true;
            } else {
                styles.prefix = std::string(scan::prefix_of(event.tag));
                if (event.empty) {
                    styles.root_end = event.after;
                    styles.empty_root_start = event.start;
                    root_closed = true;
                }
            }
        } else if (event.depth == 1) {
            if (event.end) {
                // Entries added later go right before the collection's end tag.
                if (current)
                    styles.collections[*current].end_at = event.start;
                current.reset();
                return;
            }
            const std::string_view name = scan::local_name(scan::tag_qname(event.tag));
            // Sections outside the five collections are noted as well, because to_bytes needs
            // their offsets to place a collection the part lacks.
            styles.sections.emplace_back(std::string(name), event.start);
            current.reset();
            if (std::ranges::find(collection_names, name) == std::end(collection_names))
                return;
            Collection collection;
            collection.start_tag = ByteRange{event.start, event.after};
            collection.end_at = event.after;
            collection.self_closing = event.empty;
            // A repeated section replaces the earlier one. The pointer stays valid as other
            // collections are inserted, since a std::map does not move its elements.
            open_collection = &styles.collections.insert_or_assign(std::string(name), std::move(collection)).first->second;
            cell_formats = name == "cellXfs" && !keys;
            // The combinations read from a replaced cellXfs must go with it, or the slots would no
            // longer match the items.
            if (cell_formats)
                refs.clear();
            if (!event.empty)
                current = std::string(name);
        } else if (event.depth >= 2 && current) {
            Collection& collection = *open_collection;
            // Depth is counted from the entry, so the entry's own tags are at 0 and its children
            // at 1.
            item.add(event, event.depth - 2, source, cell_formats);
            if (event.depth > 2)
                return;
            if (event.end) {
                if (pending) {
                    const ByteRange range{*pending, event.after};
                    collection.items.push_back(range);
                    item.finish(source.substr(range.start, range.end - range.start), collection, cell_formats, refs);
                }
                pending.reset();
                return;
            }
            // A numFmt without a readable id or without a code is still counted among the items,
            // but no cell format can find it.
            if (!cell_formats && *current == "numFmts") {
                auto id = scan::number(scan::attr(event.tag, "numFmtId"));
                auto code = scan::attr(event.tag, "formatCode");
                if (id && code)
                    styles.numfmts.emplace_back(*id, std::move(*code));
            }
            if (event.empty) {
                collection.items.push_back({event.start, event.after});
                item.finish(source.substr(event.start, event.after - event.start), collection, cell_formats, refs);
            } else {
                pending = event.start;
            }
        }
    }));
    if (!root_closed)
        return fail(CoreError::convert("styles part is empty"));
    // Adds an empty collection for each name the part lacks and leaves those already read
    // untouched.
    for (std::string_view name : collection_names)
        styles.collections[std::string(name)];
    if (keys)
        return styles;
    // Cells without a style use format 0. Resolving it needs all collections in place, hence after
    // the loop above.
    styles.default_format = styles.resolve_index(0);
    const Collection& xfs = styles.collections.find("cellXfs")->second;
    const std::size_t count = xfs.items.size() + xfs.added.size();
    styles.formats.reserve(count);
    // Resolved once each, now that every number format is known.
    std::vector<CellFormat> combined(refs.numbers.size());
    for (const auto& [combination, number] : refs.numbers)
        combined[number] = styles.resolve(combination);
    // Formats must line up with cellXfs indexes, so an unreadable one gets a default CellFormat
    // instead of being skipped.
    for (std::size_t i = 0; i < count; ++i) {
        if (i >= refs.of_format.size())
            styles.formats.push_back(styles.resolve_index(i));
        else if (const auto number = refs.of_format[i])
            styles.formats.push_back(combined[*number]);
        else
            styles.formats.emplace_back();
    }
    return styles;
}

} // namespace

// Looks at the first tag only. An explicit rgb wins over a theme index, an index outside the theme
// gives no colour, and the tint is applied to whichever was found.
std::optional<Rgb> Styles::color(std::string_view element_xml) const {
    std::string_view tag = element_xml;
    if (auto close = tag.find('>'); close != std::string_view::npos)
        tag = tag.substr(0, close + 1);
    double tint = 0;
    if (auto text = scan::attr(tag, "tint")) {
        const std::string_view trimmed = unicode::trim(*text);
        double value = 0;
        // The whole text must be one finite number; otherwise the tint stays 0 and the colour is
        // used as it is.
        auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
        if (error == std::errc() && end == trimmed.data() + trimmed.size() && std::isfinite(value))
            tint = value;
    }
    std::optional<Rgb> rgb;
    if (auto text = scan::attr(tag, "rgb"))
        rgb = Rgb::parse(*text);
    if (!rgb)
        if (auto index = number(scan::attr(tag, "theme")); index && *index < theme.size())
            rgb = theme[*index];
    if (rgb && tint != 0)
        return rgb->tinted(tint);
    return rgb;
}

// Written with an opaque alpha in front: 255, 0, 128 becomes FFFF0080.
std::string Styles::color_element(std::string_view name, Rgb rgb) const {
    return fmt::format("<{}{} rgb=\"FF{:02X}{:02X}{:02X}\"/>", prefix, name, rgb.r, rgb.g, rgb.b);
}

// The attributes are appended directly after the name, so they must bring their own leading space.
std::string Styles::element(std::string_view name, std::string_view attributes) const {
    return fmt::format("<{}{}{}/>", prefix, name, attributes);
}

// One index spans both lists: with 10 entries in the part, index 9 is the last of those and index
// 12 is added[2]. An index past both, or an entry that does not parse, gives none.
std::optional<Fragment> Styles::fragment(std::string_view collection, std::size_t index) const {
    auto it = collections.find(collection);
    if (it == collections.end())
        return std::nullopt;
    const Collection& c = it->second;
    std::string_view text;
    if (index < c.items.size()) {
        const ByteRange& range = c.items[index];
        if (range.start > range.end || range.end > source.size())
            return std::nullopt;
        text = std::string_view(source).substr(range.start, range.end - range.start);
    } else if (index - c.items.size() < c.added.size()) {
        text = c.added[index - c.items.size()];
    } else {
        return std::nullopt;
    }
    auto parsed = Fragment::parse(text);
    if (!parsed)
        return std::nullopt;
    return std::move(*parsed);
}

namespace {

std::optional<std::string> horizontal_of(const std::vector<std::pair<std::string, std::string>>& children) {
    const auto alignment = Fragment::child(children, "alignment");
    // Only the child's start tag is searched. Without a ">" the sum wraps to 0 and the tag is
    // empty.
    return alignment ? scan::attr(alignment->substr(0, alignment->find('>') + 1), "horizontal") : std::nullopt;
}

} // namespace

// Fast path that takes raw attribute values without decoding them. One value with a character that
// might need decoding makes the whole result none, and the caller must then take the slower way.
std::optional<XfRefs> XfRefs::plain(std::string_view tag, const std::vector<std::pair<std::string, std::string>>& children) {
    static constexpr std::string_view names[] = {"numFmtId", "fontId", "fillId", "borderId", "quotePrefix"};
    std::optional<std::string_view> raw[5];
    // Names are compared as written, so a prefixed attribute does not match, and the first of
    // several equal names is kept.
    attributes::for_each(attributes::of_tag(tag), [&](std::string_view name, std::string_view value) {
        for (std::size_t i = 0; i < 5; ++i)
            if (!raw[i] && name == names[i])
                raw[i] = value;
    });
    XfRefs refs;
    std::uint32_t* ids[4] = {&refs.numfmt, &refs.font, &refs.fill, &refs.border};
    for (std::size_t i = 0; i < 5; ++i) {
        if (!raw[i])
            continue;
        // Printable ASCII other than quotes and references is read as written.
        if (!std::ranges::all_of(*raw[i], [](char c) { return c >= 0x20 && c < 0x7F && c != '&' && c != '"'; }))
            return std::nullopt;
        if (i < 4)
            *ids[i] = number(*raw[i]).value_or(0);
        else
            refs.quote_prefix = flag(*raw[i]);
    }
    refs.horizontal = horizontal_of(children);
    return refs;
}

XfRefs XfRefs::of(const Fragment& xf) {
    // The fragment's open text lacks its closing ">", which is put back so that it reads as a tag.
    if (auto refs = plain(xf.open + ">", xf.children))
        return *refs;
    const auto quote = xf.attribute("quotePrefix");
    // The presence test is needed because flag() takes an absent value as true, while a format
    // without quotePrefix has none.
    return {id_of(xf, "numFmtId"), id_of(xf, "fontId"), id_of(xf, "fillId"), id_of(xf, "borderId"),
            horizontal_of(xf.children), quote && flag(*quote)};
}

CellFormat Styles::resolve_index(std::size_t index) const {
    const auto xf = fragment("cellXfs", index);
    return xf ? resolve(XfRefs::of(*xf)) : CellFormat();
}

// Follows the ids into their collections. An id that leads nowhere leaves its part of the format
// at the default instead of failing.
CellFormat Styles::resolve(const XfRefs& xf) const {
    CellFormat format;
    format.quote_prefix = xf.quote_prefix;
    const std::uint32_t numfmt = xf.numfmt;
    const auto code_of = [numfmt](const auto& list) -> std::optional<std::string> {
        for (const auto& [id, code] : list)
            if (id == numfmt)
                return code;
        return std::nullopt;
    };
    // Codes the part defines come first, then those added since, then the built-in ones, so a file
    // that redefines a built-in id is respected.
    format.number_format = code_of(numfmts);
    if (!format.number_format)
        format.number_format = code_of(added_numfmts);
    if (!format.number_format)
        if (auto builtin = numfmt::builtin(numfmt))
            format.number_format = std::string(*builtin);
    if (const auto font = fragment("fonts", xf.font)) {
        // All children are visited, so of two equal ones the last decides. A bare "b" or "i"
        // without val means on.
        for (const auto& [name, text] : font->children) {
            if (name == "b" || name == "i") {
                const bool on = flag(scan::attr(text.substr(0, text.find('>') + 1), "val"));
                (name == "b" ? format.bold : format.italic) = on;
            } else if (name == "color") {
                format.font_color = color(text);
            }
        }
    }
    if (const auto fill = fragment("fills", xf.fill)) {
        if (auto pattern_text = Fragment::child(fill->children, "patternFill")) {
            auto pattern = Fragment::parse(*pattern_text);
            // Only a solid pattern with a foreground colour counts as a fill; any other pattern
            // shows none.
            if (pattern && pattern->attribute("patternType") == "solid")
                if (auto foreground = Fragment::child(pattern->children, "fgColor"))
                    format.fill = color(*foreground);
        }
    }
    if (const auto border = fragment("borders", xf.border)) {
        // Same order as CellFormat::borders, which is filled by this index.
        static constexpr std::string_view sides[] = {"left", "right", "top", "bottom"};
        for (std::size_t s = 0; s < 4; ++s) {
            auto side = Fragment::child(border->children, sides[s]);
            if (!side)
                continue;
            // A side that is present but has no style, as in the default border, draws nothing.
            auto style = scan::attr(side->substr(0, side->find('>') + 1), "style");
            format.borders[s] = style && *style != "none";
        }
    }
    if (const auto& horizontal = xf.horizontal) {
        // Four values are shown as left. A value not listed here, such as "general", leaves the
        // alignment unset.
        if (horizontal == "left" || horizontal == "justify" || horizontal == "distributed" || horizontal == "fill")
            format.align = CellAlign::Left;
        else if (horizontal == "center" || horizontal == "centerContinuous")
            format.align = CellAlign::Center;
        else if (horizontal == "right")
            format.align = CellAlign::Right;
    }
    return format;
}

// A cell without a style, or with an index past the resolved formats, gets the number format of
// cell format 0.
std::optional<std::string> Styles::number_format(std::optional<std::uint32_t> index) const {
    if (index && *index < formats.size())
        return formats[*index].number_format;
    return default_format.number_format;
}

// Acts only when the part lacks the collection and nothing has been added to it yet. A collection
// that is present, even an empty one, is left alone, and numFmts has no defaults.
void Styles::ensure_defaults(std::string_view collection) {
    auto it = collections.find(collection);
    if (it == collections.end() || it->second.start_tag || !it->second.added.empty())
        return;
    // The defaults take the first indexes, so ids of 0 keep their plain meaning. With the two
    // default fills at 0 and 1, the first new fill gets index 2.
    std::vector<std::string_view> defaults;
    if (collection == "fonts")
        defaults = {R"(<{p}font><{p}sz val="11"/><{p}name val="Calibri"/><{p}family val="2"/></{p}font>)"};
    else if (collection == "fills")
        defaults = {R"(<{p}fill><{p}patternFill patternType="none"/></{p}fill>)",
                    R"(<{p}fill><{p}patternFill patternType="gray125"/></{p}fill>)"};
    else if (collection == "borders")
        defaults = {"<{p}border><{p}left/><{p}right/><{p}top/><{p}bottom/><{p}diagonal/></{p}border>"};
    else if (collection == "cellXfs")
        defaults = {R"(<{p}xf numFmtId="0" fontId="0" fillId="0" borderId="0"/>)"};
    for (std::string_view pattern : defaults) {
        std::string text = with_prefix(pattern, prefix);
        it->second.added_keys.push_back(canonical(text));
        it->second.added.push_back(std::move(text));
    }
}

// Searches the part's entries, then the added ones, and appends only if neither has the key. With
// 3 entries in the part and 2 added, a new one becomes the third added and gets index 3 + 3 - 1 =
// 5.
std::size_t Styles::intern(std::string_view collection, std::string_view xml) {
    ensure_defaults(collection);
    Collection& c = collections.find(collection)->second;
    const std::string key = canonical(xml);
    // This call may fill c.keys through the map; the reference c stays good because the
    // collections themselves do not move.
    const auto& read = keys(collection);
    if (auto it = std::ranges::find(read, key); it != read.end())
        return static_cast<std::size_t>(it - read.begin());
    if (auto it = std::ranges::find(c.added_keys, key); it != c.added_keys.end())
        return c.items.size() + static_cast<std::size_t>(it - c.added_keys.begin());
    c.added.emplace_back(xml);
    // The two added lists grow together: a position in added_keys must name the same entry in
    // added.
    c.added_keys.push_back(key);
    return c.items.size() + c.added.size() - 1;
}

// Number formats are asked for separately, since to_bytes writes them from added_numfmts and not
// from a collection's added list.
bool Styles::is_changed() const {
    return !added_numfmts.empty() ||
           std::ranges::any_of(collections, [](const auto& entry) { return !entry.second.added.empty(); });
}

// Gathers replacements as offsets into the unchanged source and applies them together at the end,
// so no offset has to be corrected for text inserted before it.
Result<std::string> Styles::to_bytes() const {
    std::vector<patch::Replacement> replacements;
    std::vector<std::tuple<std::size_t, std::size_t, std::string>> insertions; // offset, order, text
    for (std::string_view name : collection_names) {
        const Collection& c = collections.find(name)->second;
        std::string added;
        std::size_t added_count = 0;
        if (name == "numFmts") {
            // Format codes are kept unescaped, so they must be escaped on their way into an
            // attribute.
            for (const auto& [id, code] : added_numfmts)
                added += fmt::format("<{}numFmt numFmtId=\"{}\" formatCode=\"{}\"/>", prefix, id, xmltext::attribute(code));
            added_count = added_numfmts.size();
        } else {
            for (const std::string& text : c.added)
                added += text;
            added_count = c.added.size();
        }
        if (added.empty())
            continue;
        const std::size_t total = c.items.size() + added_count;
        if (c.start_tag) {
            const std::string_view tag =
                std::string_view(source).substr(c.start_tag->start, c.start_tag->end - c.start_tag->start);
            patch::AttributeEdits edits;
            // The count is updated only where the tag already has one; a tag without it does not
            // gain one.
            if (scan::attr(tag, "count"))
                edits.emplace_back("count", std::to_string(total));
            std::string rebuilt = TRY(patch::rebuild_tag(tag, edits, patch::TagForm::Open));
            if (c.self_closing) {
                // The collection's own name closes it: its prefix may not be the root's.
                const std::string end_tag = fmt::format("</{}>", scan::tag_qname(tag));
                // A self-closing collection has no inside, so its single tag is replaced by an
                // open tag, the entries and an end tag.
                replacements.push_back({c.start_tag->start, c.start_tag->end, rebuilt + added + end_tag});
            } else {
                replacements.push_back({c.start_tag->start, c.start_tag->end, std::move(rebuilt)});
                replacements.push_back({c.end_at, c.end_at, std::move(added)});
            }
            continue;
        }
        const std::size_t order = schema_order(name);
        // A missing collection goes before the first section that must follow it, or at the root's
        // end if there is none. In a part with fonts and cellXfs, new fills and borders both land
        // right before cellXfs.
        std::size_t offset = root_end;
        for (const auto& [section, start] : sections)
            if (schema_order(section) > order) {
                offset = start;
                break;
            }
        insertions.emplace_back(offset, order,
                                fmt::format("<{0}{1} count=\"{2}\">{3}</{0}{1}>", prefix, name, total, added));
    }
    // Sorts by offset and then by schema order, so collections that share an offset come out in
    // the order the schema wants.
    std::ranges::sort(insertions);
    if (empty_root_start && !insertions.empty()) {
        // Nothing sits inside an empty root, so every insertion is at its end.
        const std::string_view tag = std::string_view(source).substr(*empty_root_start, root_end - *empty_root_start);
        std::string text = TRY(patch::rebuild_tag(tag, {}, patch::TagForm::Open));
        for (const auto& insertion : insertions)
            text += std::get<2>(insertion);
        // The search starts at 1 to skip the "<", and the name is cut as written, so the end tag
        // keeps the root's prefix.
        const std::size_t name_end = tag.find_first_of(" \t\r\n/>", 1);
        text += fmt::format("</{}>", tag.substr(1, name_end - 1));
        replacements.push_back({*empty_root_start, root_end, std::move(text)});
        // Their text is already in the replacement above; left in place, they would be written
        // twice.
        insertions.clear();
    }
    for (std::size_t i = 0; i < insertions.size();) {
        const std::size_t offset = std::get<0>(insertions[i]);
        std::string text;
        // Insertions at one offset are joined into a single replacement, so their order does not
        // rest on how splice treats equal offsets.
        for (; i < insertions.size() && std::get<0>(insertions[i]) == offset; ++i)
            text += std::get<2>(insertions[i]);
        replacements.push_back({offset, offset, std::move(text)});
    }
    return patch::splice(source, std::move(replacements));
}

} // namespace core::workbook::style
