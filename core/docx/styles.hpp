// The style table of a DOCX package: the styles part's root kept for writing
// back, and one StyleDef per paragraph or character style. Styles are matched
// by meaning (their name key), so localised style ids keep working.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/docx/property_readers.hpp"
#include "core/document/model.hpp"
#include "core/package/xml_element.hpp"

namespace core::document::docx {

// A style the program knows by meaning: the roles, then three character styles.
struct Preset {
    enum class Kind : std::uint8_t { Normal, Title, Heading, Quote, Code, Hyperlink, FootnoteReference, CodeCharacter };
    Kind kind = Kind::Normal;
    std::uint8_t level = 0; // 1..3 for Heading

    static Preset of_role(Role role);
    static std::optional<Preset> of_key(std::string_view key);
    // The style's w:name ("heading 2", "HTML Preformatted", …).
    std::string name() const;
    // The id used when the package has no style of that meaning ("Heading2").
    std::string plain_id() const;
    bool is_role() const { return kind <= Kind::Code; }
    std::optional<Role> role() const;

    friend bool operator==(const Preset&, const Preset&) = default;
};

class Styles {
public:
    // Without a root (no style part) a minimal table holding "Normal" is built.
    Styles(std::optional<std::string> part, std::optional<xml::Element> root);

    // The style and its based-on ancestors, at most 16 (ends cycles).
    std::vector<const StyleDef*> chain(std::string_view id) const;
    // The numbering (numId, level) of the first style in the chain that has one.
    std::optional<std::pair<std::string, std::uint8_t>> list(std::string_view id) const;
    std::optional<Role> role(std::string_view id) const;
    // The id to refer to the preset's style in this package; may name a style
    // that does not exist yet.
    std::string canonical(Preset preset) const;
    // The id of the preset's style, adding a built-in definition when the
    // table has no style of that id. Never asked for Normal.
    std::string ensure(Preset preset);
    // Gives the paragraph style `id` the numbering (numId, and ilvl past the
    // first level) in place of any it had; nothing for an unknown style.
    void number(std::string_view id, std::string_view num_id, std::uint8_t level);

    const xml::Element& root() const { return m_root; }
    const std::vector<StyleDef>& defs() const { return m_defs; }
    const std::optional<std::string>& part() const { return m_part; }
    bool changed() const { return m_changed; }

private:
    const StyleDef* by_id(std::string_view id) const;

    xml::Element m_root;
    std::vector<StyleDef> m_defs;
    std::optional<std::string> m_part;
    bool m_changed = false;
};

} // namespace core::document::docx
