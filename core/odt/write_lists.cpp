// List paragraphs into text:list trees: a group that still matches its
// source list keeps its head; any other gets a list style named after the
// kinds of its levels, shared by every list with the same kinds.
#include "core/odt/writer.hpp"

#include <fmt/format.h>

#include "core/document/heading_outline.hpp"

namespace core::document::odt {
namespace {

using Kinds = std::array<std::optional<ListKind>, list_levels>;

std::size_t slot_of(std::uint8_t level) { return std::min<std::size_t>(level, list_levels - 1); }

bool same_head(const std::optional<xml::Element>& a, const std::optional<xml::Element>& b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

// `inner` (empty unless the source head is kept) gives a nested list at
// depth d the attributes its source list had: those of the first entry
// under it that came from a list that deep.
xml::Element build_list(std::vector<std::pair<std::size_t, xml::Element>>& pairs, const std::vector<bool>& headers,
                        const std::vector<std::vector<xml::Element>>& inner,
                        const std::vector<std::optional<std::uint32_t>>& starts, std::size_t from, std::size_t to,
                        std::size_t depth) {
    xml::Element list("text:list");
    if (depth > 0) {
        for (std::size_t k = from; k < to && k < inner.size(); ++k) {
            if (inner[k].size() >= depth) {
                list.attrs = inner[k][depth - 1].attrs;
                break;
            }
        }
    }
    std::size_t i = from;
    while (i < to) {
        xml::Element item(pairs[i].first == depth && headers[i] ? "text:list-header" : "text:list-item");
        if (pairs[i].first <= depth) {
            if (pairs[i].first == depth && i < starts.size() && starts[i])
                item.set_attr("text:start-value", std::to_string(*starts[i]));
            item.push(std::move(pairs[i].second));
            ++i;
        }
        std::size_t b = i;
        while (b < to && pairs[b].first > depth)
            ++b;
        if (i < b)
            item.push(build_list(pairs, headers, inner, starts, i, b, depth + 1));
        list.push(std::move(item));
        i = b;
    }
    return list;
}

// How a numbered level shows its number where the items say: the number's
// style and the marker around it.
struct Shape {
    std::optional<NumberStyle> style;
    std::optional<std::string> label;
    // Shows other than the level's own "1.", "2.", ...
    bool given(std::size_t q) const {
        return (style && *style != NumberStyle::Decimal) || (label && *label != fmt::format("%{}.", std::min<std::size_t>(q, 8) + 1));
    }
    friend bool operator==(const Shape&, const Shape&) = default;
};
using Shapes = std::array<Shape, list_levels>;

Shape shape_of(const ListEntry& entry) {
    if (!entry.item || entry.item->kind != ListKind::Numbered)
        return {};
    return {entry.item->number_style, entry.item->label ? std::optional<std::string>(*entry.item->label) : std::nullopt};
}

std::string_view num_format(std::optional<NumberStyle> style) {
    switch (style.value_or(NumberStyle::Decimal)) {
    case NumberStyle::LowerLetter: return "a";
    case NumberStyle::UpperLetter: return "A";
    case NumberStyle::LowerRoman: return "i";
    case NumberStyle::UpperRoman: return "I";
    case NumberStyle::None: return "";
    case NumberStyle::FullWidthDecimal: return full_width_format;
    case NumberStyle::Decimal: break;
    }
    return "1";
}

bool is_placeholder(std::string_view label, std::size_t at) {
    return label[at] == '%' && at + 1 < label.size() && label[at + 1] >= '1' && label[at + 1] <= '9';
}

// The marker's text without any placeholder.
std::string bare(std::string_view label) {
    std::string out;
    for (std::size_t at = 0; at < label.size(); ++at) {
        if (is_placeholder(label, at))
            ++at;
        else
            out += label[at];
    }
    return out;
}

// A label in the numbering's own terms: the text before the numbers, how many
// levels' numbers it shows ("%1.%2." at the second level shows two), the text after.
struct Marker {
    std::string prefix;
    std::size_t levels = 1;
    std::string suffix = ".";
};

Marker marker_of(const Shape& shape, std::size_t q) {
    Marker out;
    if (!shape.label)
        return out;
    const std::string& label = *shape.label;
    if (shape.style == NumberStyle::None)
        return {bare(label), 1, ""};
    const char own = static_cast<char>('1' + std::min<std::size_t>(q, 8));
    auto at = label.find(fmt::format("%{}", own));
    if (at == std::string::npos)
        return {bare(label), 1, ""};
    out.suffix = bare(label.substr(at + 2));
    // Upper levels' numbers written "%k." in a row, ending at this level's own.
    std::size_t first = at;
    std::size_t levels = 1;
    while (first >= 3 && label[first - 1] == '.' && is_placeholder(label, first - 3)
           && label[first - 2] == own - static_cast<char>(levels)) {
        first -= 3;
        ++levels;
    }
    out.levels = levels;
    out.prefix = bare(label.substr(0, first));
    return out;
}

xml::Element level_style(std::size_t q, ListKind kind, const Shape& shape) {
    static constexpr std::string_view bullets[] = {"\u2022", "\u25E6", "\u25AA"};
    auto level = std::to_string(q + 1);
    xml::Element element;
    if (kind == ListKind::Numbered) {
        auto marker = marker_of(shape, q);
        element = xml::Element("text:list-level-style-number");
        if (!marker.prefix.empty())
            element.set_attr("style:num-prefix", marker.prefix);
        if (!marker.suffix.empty())
            element.set_attr("style:num-suffix", marker.suffix);
        element.set_attr("style:num-format", num_format(shape.style));
        element.set_attr("text:level", level);
        if (marker.levels > 1)
            element.set_attr("text:display-levels", std::to_string(marker.levels));
    } else {
        element = xml::Element("text:list-level-style-bullet")
                      .with_attr("text:bullet-char", bullets[q % 3])
                      .with_attr("text:level", level);
    }
    auto x = format_number(static_cast<float>(q + 1) * 0.635f) + "cm";
    element.push(xml::Element("style:list-level-properties")
                     .with_attr("text:list-level-position-and-space-mode", "label-alignment")
                     .with_child(xml::Element("style:list-level-label-alignment")
                                     .with_attr("text:label-followed-by", "listtab")
                                     .with_attr("text:list-tab-stop-position", x)
                                     .with_attr("fo:text-indent", "-0.635cm")
                                     .with_attr("fo:margin-left", x)));
    return element;
}

// The generated style's name: by kinds alone where no level's number says
// more, so that every list of the same kinds shares one style.
std::string list_style_name(const ListKinds& kinds, const Shapes& shapes) {
    auto name = generated_list_name(kinds);
    std::string key;
    for (std::size_t q = 0; q < list_levels; ++q) {
        if (kinds[q] != ListKind::Numbered || !shapes[q].given(q))
            continue;
        key += fmt::format("{}:{}:{}\x1f", q, num_format(shapes[q].style), shapes[q].label.value_or(std::string(1, '\x1e')));
    }
    if (key.empty())
        return name;
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : key)
        hash = (hash ^ c) * 16777619u;
    return fmt::format("{}F{:08X}", name, hash);
}

} // namespace

// Headings numbered level by level as one outline ("1", "1.1", "2") are the
// document's chapter numbering: written as text:outline-style, as office
// suites write it, rather than as a list around each heading, which shows the
// same numbers but is not the outline (and a reader's text export runs the
// list's numbers apart from their headings).
std::optional<xml::Element> Writer::outline_numbering(std::span<const Block> blocks) {
    static_assert(outline_levels == list_levels);
    auto given = heading_outline(blocks);
    if (!given)
        return std::nullopt;
    std::array<std::optional<Shape>, list_levels> shapes{};
    std::array<bool, list_levels> plain{};
    for (std::size_t q = 0; q < list_levels; ++q) {
        plain[q] = given->plain[q];
        if (const auto& shape = given->shapes[q])
            shapes[q] = Shape{shape->style, shape->label};
    }
    auto found = std::move(given->headings);
    // A source's own outline style stays where it numbers these headings as they are.
    if (const auto* numbers = sheet.outline_numbers()) {
        for (std::size_t q = 0; q < list_levels; ++q) {
            const auto& number = (*numbers)[q];
            const bool numbered = number.style && *number.style != NumberStyle::None;
            if (shapes[q] ? !numbered || *shapes[q] != Shape{number.style, number.label} : numbered && plain[q])
                return std::nullopt;
        }
        outline_headings = std::move(found);
        return std::nullopt;
    }
    // An ODT that numbered its headings by lists keeps them so.
    if (document.origin == DocFormat::Odt)
        return std::nullopt;
    xml::Element outline("text:outline-style");
    outline.set_attr("style:name", "Outline");
    for (std::size_t q = 0; q < list_levels; ++q) {
        xml::Element level = shapes[q] ? level_style(q, ListKind::Numbered, *shapes[q])
                                       : xml::Element("text:list-level-style-number")
                                             .with_attr("style:num-format", "")
                                             .with_attr("text:level", std::to_string(q + 1));
        level.name = "text:outline-level-style";
        // Headings stand at their own indent: the label only leads the text.
        std::erase_if(level.children, [](const xml::Node& node) {
            const auto* element = node.element();
            return element && element->is("list-level-properties");
        });
        level.push(xml::Element("style:list-level-properties")
                       .with_attr("text:list-level-position-and-space-mode", "label-alignment")
                       .with_child(xml::Element("style:list-level-label-alignment").with_attr("text:label-followed-by", "listtab")));
        outline.push(std::move(level));
    }
    outline_headings = std::move(found);
    return outline;
}

std::vector<xml::Element> Writer::lists(std::vector<ListEntry> entries) {
    std::vector<xml::Element> out;
    std::vector<ListEntry> group;
    Kinds kinds{};
    std::array<std::optional<Shape>, list_levels> shapes{};
    for (auto& entry : entries) {
        auto slot = slot_of(entry.level);
        auto shape = shape_of(entry);
        // A number shown another way at the same level belongs to another list.
        bool other_shape = !entry.head && entry.kind == ListKind::Numbered && shapes[slot] && *shapes[slot] != shape
                        && (shapes[slot]->given(slot) || shape.given(slot));
        bool split = (!entry.header && kinds[slot] && *kinds[slot] != entry.kind) || other_shape
                  || (!group.empty() && !same_head(entry.head, group.front().head));
        if (split) {
            out.push_back(list_group(std::exchange(group, {}), kinds));
            kinds = {};
            shapes = {};
        }
        if (!entry.header)
            kinds[slot] = entry.kind;
        if (entry.kind == ListKind::Numbered && !entry.header && !shapes[slot])
            shapes[slot] = shape;
        group.push_back(std::move(entry));
    }
    if (!group.empty())
        out.push_back(list_group(std::move(group), kinds));
    return out;
}

xml::Element Writer::list_group(std::vector<ListEntry> entries, const Kinds& kinds) {
    std::vector<xml::Attribute> attrs;
    bool reused = false;
    if (!entries.empty() && entries.front().head) {
        const auto& head = *entries.front().head;
        auto style = head.attr("style-name");
        // An entry in a nested list that names its own style counts by that style.
        auto matches = [&](const ListEntry& e) {
            if (e.header)
                return true;
            std::optional<std::string_view> own;
            for (std::size_t d = 0; d < e.inner.size() && d < e.level; ++d) {
                if (auto name = e.inner[d].attr("style-name"))
                    own = name;
            }
            if (own)
                return sheet.nested_kind(*own, slot_of(e.level)) == e.kind;
            const ListKinds* kinds = sheet.list_style(*style);
            return (*kinds)[slot_of(e.level)] == e.kind;
        };
        if (style && sheet.list_style(*style) && std::ranges::all_of(entries, matches)) {
            reused = true;
            attrs = head.attrs;
            auto id = std::ranges::find_if(attrs, [](const xml::Attribute& a) { return a.name == "xml:id"; });
            if (id != attrs.end()) {
                auto value = id->value;
                if (!list_ids.insert(value).second) {
                    std::erase_if(attrs, [](const xml::Attribute& a) { return a.name == "xml:id"; });
                    xml::Element holder;
                    holder.attrs = std::move(attrs);
                    holder.set_attr("text:continue-list", value);
                    attrs = std::move(holder.attrs);
                }
            }
        }
    }
    if (!reused) {
        ListKinds all;
        for (std::size_t q = 0; q < list_levels; ++q)
            all[q] = kinds[q].value_or(ListKind::Bullet);
        Shapes shapes{};
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (!it->header && it->kind == ListKind::Numbered)
                shapes[slot_of(it->level)] = shape_of(*it);
        }
        auto name = list_style_name(all, shapes);
        auto& part = part_in_effect();
        if (!part.lists.contains(name)) {
            xml::Element style("text:list-style");
            style.set_attr("style:name", name);
            for (std::size_t q = 0; q < list_levels; ++q)
                style.push(level_style(q, all[q], shapes[q]));
            sheet.register_style(style, true);
            part.added.push_back(std::move(style));
            part.lists.insert(name);
        }
        attrs = {xml::Attribute{"text:style-name", name}};
    }
    std::vector<std::pair<std::size_t, xml::Element>> pairs;
    std::vector<bool> headers;
    std::vector<std::vector<xml::Element>> inner;
    pairs.reserve(entries.size());
    std::vector<std::optional<std::uint32_t>> starts;
    for (auto& entry : entries) {
        // A source list that is kept counts as its source did.
        starts.push_back(!reused && entry.item && entry.kind == ListKind::Numbered ? entry.item->start : std::nullopt);
        pairs.emplace_back(slot_of(entry.level), std::move(entry.element));
        headers.push_back(entry.header);
        if (reused)
            inner.push_back(std::move(entry.inner));
    }
    auto list = build_list(pairs, headers, inner, starts, 0, pairs.size(), 0);
    list.attrs = std::move(attrs);
    return list;
}

} // namespace core::document::odt
