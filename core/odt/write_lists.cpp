// List paragraphs into text:list trees: a group that still matches its
// source list keeps its head; any other gets a list style named after the
// kinds of its levels, shared by every list with the same kinds.
#include "core/odt/writer.hpp"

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
                        const std::vector<std::vector<xml::Element>>& inner, std::size_t from, std::size_t to,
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
            item.push(std::move(pairs[i].second));
            ++i;
        }
        std::size_t b = i;
        while (b < to && pairs[b].first > depth)
            ++b;
        if (i < b)
            item.push(build_list(pairs, headers, inner, i, b, depth + 1));
        list.push(std::move(item));
        i = b;
    }
    return list;
}

xml::Element level_style(std::size_t q, ListKind kind) {
    static constexpr std::string_view bullets[] = {"\u2022", "\u25E6", "\u25AA"};
    auto level = std::to_string(q + 1);
    xml::Element element;
    if (kind == ListKind::Numbered) {
        element = xml::Element("text:list-level-style-number")
                      .with_attr("style:num-suffix", ".")
                      .with_attr("style:num-format", "1")
                      .with_attr("text:level", level);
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

} // namespace

std::vector<xml::Element> Writer::lists(std::vector<ListEntry> entries) {
    std::vector<xml::Element> out;
    std::vector<ListEntry> group;
    Kinds kinds{};
    for (auto& entry : entries) {
        auto slot = slot_of(entry.level);
        bool split = (!entry.header && kinds[slot] && *kinds[slot] != entry.kind)
                  || (!group.empty() && !same_head(entry.head, group.front().head));
        if (split) {
            out.push_back(list_group(std::exchange(group, {}), kinds));
            kinds = {};
        }
        if (!entry.header)
            kinds[slot] = entry.kind;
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
        auto name = generated_list_name(all);
        auto& part = part_in_effect();
        if (!part.lists.contains(name)) {
            xml::Element style("text:list-style");
            style.set_attr("style:name", name);
            for (std::size_t q = 0; q < list_levels; ++q)
                style.push(level_style(q, all[q]));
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
    for (auto& entry : entries) {
        pairs.emplace_back(slot_of(entry.level), std::move(entry.element));
        headers.push_back(entry.header);
        if (reused)
            inner.push_back(std::move(entry.inner));
    }
    auto list = build_list(pairs, headers, inner, 0, pairs.size(), 0);
    list.attrs = std::move(attrs);
    return list;
}

} // namespace core::document::odt
