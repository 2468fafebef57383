// The numbering part of a DOCX package: its root kept for writing back, an
// index of list definitions telling bullet from numbered lists, the definitions
// made for number shapes the default ones do not show, and ListFlow,
// the list continuity of one story (body, note, header).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/document/model.hpp"
#include "core/package/xml_element.hpp"

namespace core::document::docx {

struct NumDef {
    std::string num_id;
    std::string abstract_id;
    std::map<std::uint8_t, ListKind> overrides;
    bool restart = false; // some lvlOverride carries a startOverride
    std::map<std::uint8_t, std::uint32_t> start_overrides; // by level: the number a startOverride gives
    friend bool operator==(const NumDef&, const NumDef&) = default;
};

// How a numbered level shows its number: w:numFmt and w:lvlText.
struct LevelShape {
    NumberStyle style = NumberStyle::Decimal;
    std::string label;
    friend bool operator==(const LevelShape&, const LevelShape&) = default;
};

// How the definitions written here show a numbered level unless told otherwise:
// 1. a. i. by depth.
LevelShape default_shape(std::uint8_t level);

class Numbering {
public:
    // Without a root (no numbering part) an empty w:numbering is built.
    Numbering(std::optional<std::string> part, std::optional<xml::Element> root);

    // Rebuilds nums (sorted by numeric id, others last) and abstracts from the root.
    void index();
    // Levels above 8 count as 8; none for an unknown num or abstract definition.
    std::optional<ListKind> kind(std::string_view num_id, std::uint8_t level) const;
    // The first num of that kind at level 0 (first_of_kind), creating a definition when none exists.
    std::string ensure(ListKind kind);
    // A restarting num begins the level at `start`.
    std::string add_num(std::string_view abstract_id, bool restart, std::uint8_t level = 0, std::uint32_t start = 1);
    // A definition of numbered levels whose `level` shows `shape` and begins at
    // `start`, the other levels as default_shape shows them. Its id.
    std::string add_shaped(std::uint8_t level, const LevelShape& shape, std::uint32_t start);
    // A definition add_shaped made that shows `shape` at `level`.
    std::optional<std::string> shaped(std::uint8_t level, const LevelShape& shape) const;
    // Gives a level of a definition add_shaped made another shape and start,
    // unless an item has used that level (use); false then and for any other definition.
    bool reshape(std::string_view abstract_id, std::uint8_t level, const LevelShape& shape, std::uint32_t start);
    // Records that an item was numbered at the num's level.
    void use(std::string_view num_id, std::uint8_t level);
    std::size_t shaped_count() const { return m_made.size(); }
    // A definition numbering headings as one outline, as Word's heading
    // numbering does: each level shown as `shapes` says (nothing where none)
    // and tied to its style (`styles`, by level); its num. No list item is
    // numbered with it.
    std::string add_outline(const std::array<std::optional<LevelShape>, 9>& shapes, const std::array<std::string, 9>& styles);
    // Puts `element` before the first child whose local name is in `before`.
    void insert(xml::Element element, std::initializer_list<std::string_view> before);

    const NumDef* num(std::string_view num_id) const;
    // The first num whose level 0 is of that kind, shaped definitions left out:
    // what an item that asks for no shape of its own is numbered with.
    const NumDef* first_of_kind(ListKind kind) const;
    // Positions in nums() of the restarting nums of an abstract definition, in order.
    std::span<const std::size_t> restarts(std::string_view abstract_id) const;
    // Changes whenever nums() changes other than by an append.
    std::uint64_t generation() const { return m_generation; }
    // The first number of a level of an abstract definition (its w:start); 0 when unstated.
    std::uint32_t level_start(std::string_view abstract_id, std::uint8_t level) const;
    // The shape of a level, a num's own level override first; none for an unknown level.
    std::optional<LevelShape> shape(std::string_view num_id, std::uint8_t level) const;
    // Whether the level numbers nothing: no number and a label that is only
    // placeholders (a heading outline's "none" level). Such an item is no list item.
    bool shows_nothing(std::string_view num_id, std::uint8_t level) const;

    const std::vector<NumDef>& nums() const { return m_nums; }
    // The whole part's root, the nums add_num keeps apart placed in it.
    const xml::Element& root();
    // As xml::serialize_into(root()), without making elements of the nums kept
    // apart. `drain`, when given, is handed `out` whenever it has grown past
    // 1 MiB, to take what is in it and clear it.
    std::size_t serialize_into(std::string& out, const std::function<void(std::string&)>& drain = {}) const;
    const std::optional<std::string>& part() const { return m_part; }
    bool changed() const { return m_changed; }

private:
    // Indexes one child of the root; false when only a full index() keeps the order and "last wins" rules.
    bool index_appended(const xml::Element& child);
    void index_element(const xml::Element& child);
    void index_lookups();
    void find_firsts();
    void insert_at(std::size_t position, xml::Element element);
    // A new abstract definition of these levels; its id.
    std::string add_abstract(std::vector<xml::Element> levels);

    // A num add_num made, kept out of the root until the root is asked for: a
    // document of many lists has one per list, and as markup each costs
    // several times more.
    struct Appended {
        std::uint64_t id = 0;
        std::string abstract_id;
        std::optional<std::uint8_t> restart_level; // with a startOverride of restart_start
        std::uint32_t restart_start = 0;
    };
    static xml::Element num_element(const Appended& num);
    // Puts the nums kept apart into the root, where add_num would have put them.
    void place_appended();

    xml::Element m_root;
    // In the root's order from m_appended_at, which counts them as placed; m_cleanup counts them too.
    std::vector<Appended> m_appended;
    std::size_t m_appended_at = 0;
    std::vector<NumDef> m_nums;
    std::optional<std::string> m_part;
    std::unordered_map<std::string, std::array<ListKind, 9>> m_abstracts;
    std::unordered_map<std::string, std::array<std::uint32_t, 9>> m_starts;
    using Shapes = std::array<std::optional<LevelShape>, 9>;
    std::unordered_map<std::string, Shapes> m_shapes;           // by abstract id
    std::unordered_map<std::string, Shapes> m_override_shapes;  // by num id
    // Lookups over m_nums, so that a document with many lists costs the same per list.
    std::unordered_map<std::string, std::size_t> m_num_positions;         // first position of each num id
    std::unordered_map<std::string, std::vector<std::size_t>> m_restarts; // by abstract id
    std::array<std::optional<std::size_t>, 2> m_firsts;                   // by ListKind
    std::optional<std::uint64_t> m_largest_num;
    // Definitions add_shaped made: where each stands among the root's children
    // and which of its levels items have used; and each by the shapes it shows.
    struct Made {
        std::size_t position = 0;
        std::array<bool, 9> used{};
    };
    std::unordered_map<std::string, Made> m_made;
    std::unordered_map<std::string, std::string> m_by_shape;
    std::optional<std::size_t> m_cleanup; // position of the first w:numIdMacAtCleanup among the root's children
    std::uint64_t m_generation = 0;
    bool m_changed = false;
};

// The numbers the source gives the list paragraphs of one story: a count per
// abstract definition and level, begun at the level's start, begun again where
// a num with a start override is first used at that level, and begun anew
// below a level each time that level counts.
class SourceNumbers {
public:
    // None for a bullet level or an unknown num.
    std::optional<std::uint32_t> next(const Numbering& numbering, std::string_view num_id, std::uint8_t level);

private:
    std::unordered_map<std::string, std::array<std::optional<std::uint32_t>, 9>> m_counts;
    std::set<std::pair<std::string, std::uint8_t>> m_overridden;
};

struct ListPlan {
    struct Continue {
        std::string num_id;
        friend bool operator==(const Continue&, const Continue&) = default;
    };
    struct Restart {
        friend bool operator==(const Restart&, const Restart&) = default;
    };
    struct Missing {
        friend bool operator==(const Missing&, const Missing&) = default;
    };
    std::variant<Continue, Restart, Missing> value;
    friend bool operator==(const ListPlan&, const ListPlan&) = default;
};

struct ListFlow {
    std::optional<std::string> current;
    std::array<std::optional<std::string>, 2> last; // by ListKind: Bullet, Numbered
    std::set<std::string> used;
    // By abstract id: how many of its first restarting nums are known to be in
    // `used`, as of the numbering's generation `seen`. `used` only grows.
    std::unordered_map<std::string, std::size_t> restarts_used;
    std::uint64_t seen = 0;

    ListPlan plan(ListKind kind, std::uint8_t level, const Numbering& numbering) const;
    // An unused restarting num of the kind's abstract definition.
    std::optional<std::string> restart_candidate(ListKind kind, const Numbering& numbering);
    void commit(ListKind kind, const std::string& num_id);
    // Forgets the current list; `used` stays so a later numbered list restarts.
    void reset();
};

} // namespace core::document::docx
