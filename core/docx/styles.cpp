/*
 * Translates between the styles of a package and the meanings the program knows, and finds the
 * role or numbering behind a style id. The constructor parses the root's styles into m_defs, and
 * lookups run on that list while the root is kept for writing back. Reading goes from an id
 * through chain to a name key, a Preset and a Role; writing goes from a Preset through canonical
 * to an id. Code that changes a style has to update the root and m_defs together, or lookups and
 * the written part disagree.
 */
#include "core/docx/styles.hpp"

#include <fmt/format.h>

namespace core::document::docx {
namespace {

// Declares the w namespace itself, since this root is not taken from a part that would bring it
// along.
xml::Element built_in_root() {
    auto normal = xml::Element("w:style")
                      .with_attr("w:type", "paragraph")
                      .with_attr("w:default", "1")
                      .with_attr("w:styleId", "Normal")
                      .with_child(xml::Element("w:name").with_attr("w:val", "Normal"))
                      .with_child(xml::Element("w:qFormat"));
    return xml::Element("w:styles").with_attr("xmlns:w", word_namespace).with_child(std::move(normal));
}

constexpr std::size_t max_chain = 16;

} // namespace

Preset Preset::of_role(Role role) {
    switch (role.kind) {
    case Role::Kind::Normal: return {Kind::Normal, 0};
    case Role::Kind::Title: return {Kind::Title, 0};
    case Role::Kind::Heading: return {Kind::Heading, role.level};
    case Role::Kind::Quote: return {Kind::Quote, 0};
    case Role::Kind::Code: return {Kind::Code, 0};
    }
    return {};
}

// Expects a key in the form style_key gives: lower case, no spaces. Normal has no key here, so a
// style named that way yields nothing.
std::optional<Preset> Preset::of_key(std::string_view key) {
    if (key == "title")
        return Preset{Kind::Title, 0};
    // Other makers name their quotation style otherwise: "Quotations" for
    // one office suite, "Block Text" for a converter's block quotes.
    if (key == "quote" || key == "intensequote" || key == "quotations" || key == "blocktext")
        return Preset{Kind::Quote, 0};
    if (key == "code" || key == "sourcecode" || key == "htmlpreformatted")
        return Preset{Kind::Code, 0};
    if (key == "hyperlink")
        return Preset{Kind::Hyperlink, 0};
    if (key == "footnotereference")
        return Preset{Kind::FootnoteReference, 0};
    // Inline code, as a converter names it.
    if (key == "verbatimchar")
        return Preset{Kind::CodeCharacter, 0};
    if (key.starts_with("heading")) {
        // Deeper headings fold into the third level: "heading7" gives level 3, while "heading0"
        // gives nothing.
        auto level = parse_u8(key.substr(7));
        if (level && *level > 0)
            return Preset{Kind::Heading, static_cast<std::uint8_t>(std::min<int>(*level, 3))};
    }
    return std::nullopt;
}

// canonical compares keys made from these names, and of_key has to recognise the same keys; change
// a name in both places.
std::string Preset::name() const {
    switch (kind) {
    case Kind::Normal: return "Normal";
    case Kind::Title: return "Title";
    case Kind::Heading: return fmt::format("heading {}", level);
    case Kind::Quote: return "Quote";
    case Kind::Code: return "HTML Preformatted";
    case Kind::Hyperlink: return "Hyperlink";
    case Kind::FootnoteReference: return "footnote reference";
    case Kind::CodeCharacter: return "Verbatim Char";
    }
    return {};
}

std::string Preset::plain_id() const {
    switch (kind) {
    case Kind::Normal: return "Normal";
    case Kind::Title: return "Title";
    case Kind::Heading: return fmt::format("Heading{}", level);
    case Kind::Quote: return "Quote";
    case Kind::Code: return "HTMLPreformatted";
    case Kind::Hyperlink: return "Hyperlink";
    case Kind::FootnoteReference: return "FootnoteReference";
    case Kind::CodeCharacter: return "VerbatimChar";
    }
    return {};
}

std::optional<Role> Preset::role() const {
    switch (kind) {
    case Kind::Normal: return Role::normal();
    case Kind::Title: return Role::title();
    case Kind::Heading: return Role::heading(level);
    case Kind::Quote: return Role::quote();
    case Kind::Code: return Role::code();
    default: return std::nullopt;
    }
}

// m_defs keeps the order of the table, which decides between duplicates: by_id and canonical take
// the first match.
Styles::Styles(std::optional<std::string> part, std::optional<xml::Element> root)
    : m_root(root ? std::move(*root) : built_in_root()), m_part(std::move(part)) {
    for (const auto& child : m_root.elements()) {
        if (!child.is("style"))
            continue;
        if (auto def = StyleDef::parse(child))
            m_defs.push_back(std::move(*def));
    }
}

// The pointer leads into m_defs and holds only until an entry is added.
const StyleDef* Styles::by_id(std::string_view id) const {
    for (const auto& def : m_defs) {
        if (def.style_id == id)
            return &def;
    }
    return nullptr;
}

std::vector<const StyleDef*> Styles::chain(std::string_view id) const {
    std::vector<const StyleDef*> out;
    // An unknown id gives an empty chain, and a parent missing from the table ends it. A style
    // based on itself is listed 16 times, which callers searching for a first match do not notice.
    for (const auto* current = by_id(id); current && out.size() < max_chain;) {
        out.push_back(current);
        if (!current->based_on)
            break;
        current = by_id(*current->based_on);
    }
    return out;
}

std::optional<std::pair<std::string, std::uint8_t>> Styles::list(std::string_view id) const {
    // The nearest style wins, so a style's own numbering hides its parent's.
    for (const auto* def : chain(id)) {
        if (def->numbering)
            return def->numbering;
    }
    return std::nullopt;
}

std::optional<Role> Styles::role(std::string_view id) const {
    // An id the table lacks is judged as if it were a name: one with the key "heading2" still
    // reads as a level 2 heading.
    if (!by_id(id)) {
        auto preset = Preset::of_key(style_key(id));
        return preset && preset->is_role() ? preset->role() : std::nullopt;
    }
    for (const auto* def : chain(id)) {
        if (def->character)
            continue;
        // At each style the name is asked before the outline level, so a "heading 2" with outline
        // level 0 is still level 2.
        if (auto preset = Preset::of_key(def->name_key); preset && preset->is_role())
            return preset->role();
        // Outline levels count from zero: 0 gives heading 1, 1 gives 2, and 2 to 8 give 3. Level 9
        // is body text, so the search goes on to the parent.
        if (def->outline_level && *def->outline_level < 9)
            return Role::heading(static_cast<std::uint8_t>(*def->outline_level == 0 ? 1 : *def->outline_level == 1 ? 2 : 3));
    }
    return std::nullopt;
}

// An existing style of the same name and type wins whatever its id: if "heading 1" has the id
// "Titre1", that is returned.
std::string Styles::canonical(Preset preset) const {
    auto key = style_key(preset.name());
    bool wants_character = !preset.is_role();
    for (const auto& def : m_defs) {
        if (def.name_key == key && def.character == wants_character)
            return def.style_id;
    }
    auto plain = preset.plain_id();
    // The plain id serves if it is free or its style has the same role. If "Heading2" belongs to a
    // style of another meaning, the result is "RvHeading2", so that style is not taken for a
    // heading.
    if (preset.is_role())
        return role(plain) == preset.role() ? plain : "Rv" + plain;
    const auto* existing = by_id(plain);
    if (!existing)
        return plain;
    // A character preset has no role to compare, so both the type and the meaning of the name must
    // match before the id is shared.
    if (existing->character && Preset::of_key(existing->name_key) == preset)
        return plain;
    return "Rv" + plain;
}

} // namespace core::document::docx
