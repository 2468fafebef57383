/*
 * Keeps a w:numbering tree and an index over it in step: level kinds, starts and shapes by
 * abstract definition, plus the nums sorted by id. New elements go through insert_at, which lets
 * index_appended extend the index and falls back to a full rebuild when it cannot. Nums from
 * add_num mostly wait in m_appended beside the tree, so code that reads or changes m_root's
 * children by position calls place_appended first. SourceNumbers counts the numbers a num's
 * paragraphs show. ListFlow picks the num for the next list and relies on the generation to know
 * when positions it remembers have gone stale.
 */
#include "core/docx/numbering.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <limits>

#include "core/docx/property_readers.hpp"
#include "core/package/xml.hpp"

namespace core::document::docx {
namespace {

// Each full index gets a number no other Numbering had, so that a list flow
// can tell whether the positions it remembers still hold.
std::atomic<std::uint64_t> generations{0};

// Compared with the buffer's size after each waiting num is written, so the buffer can run past
// this by one num before it is drained.
constexpr std::size_t drain_size = std::size_t{1} << 20;

// An id that is not a number sorts after the numeric ones. The sort in index is stable, so several
// such ids keep their document order.
std::uint64_t sort_number(std::string_view id) {
    return parse_u64(id).value_or(std::numeric_limits<std::uint64_t>::max());
}

// One more than the largest numeric id. At the top of the range the smallest
// free number is taken instead of wrapping to 0, which would mean "no list".
std::string next_id(const std::vector<std::string_view>& ids) {
    std::optional<std::uint64_t> largest;
    std::set<std::uint64_t> taken;
    for (auto id : ids) {
        if (auto number = parse_u64(id)) {
            largest = std::max(largest.value_or(0), *number);
            taken.insert(*number);
        }
    }
    if (!largest)
        return "1";
    if (*largest < std::numeric_limits<std::uint64_t>::max())
        return std::to_string(*largest + 1);
    // With ids 1, 2 and the 64-bit maximum this gives 3. The loop ends because the set is finite
    // and 0 is never tried.
    std::uint64_t free = 1;
    while (taken.contains(free))
        ++free;
    return std::to_string(free);
}

// A level the definition does not describe stays Bullet.
std::array<ListKind, 9> abstract_levels(const xml::Element& abstract) {
    std::array<ListKind, 9> kinds;
    kinds.fill(ListKind::Bullet);
    for (const auto& lvl : abstract.elements()) {
        if (!lvl.is("lvl"))
            continue;
        auto [level, kind] = level_kind(lvl);
        // The arrays here have nine entries, for levels 0 to 8. A level number from the document
        // above that is dropped, as it would write past the end.
        if (level <= 8)
            kinds[level] = kind;
    }
    return kinds;
}

// A missing or unparsable w:val counts as 0, and a value beyond 32 bits is cut to the 32-bit
// maximum rather than wrapped by the cast.
std::uint32_t start_value(const xml::Element& element) {
    auto value = element.attr("val").and_then(parse_u64).value_or(0);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

std::array<std::uint32_t, 9> level_starts(const xml::Element& abstract) {
    // A level without w:start begins at 0 (ECMA-376 Part 1, 17.9.26).
    std::array<std::uint32_t, 9> starts;
    starts.fill(0);
    for (const auto& lvl : abstract.elements()) {
        if (!lvl.is("lvl"))
            continue;
        // A w:lvl without a readable w:ilvl is taken as level 0, as in the other readers here.
        auto level = lvl.attr("ilvl").and_then(parse_u8).value_or(0);
        if (const auto* start = lvl.child("start"); start && level <= 8)
            starts[level] = start_value(*start);
    }
    return starts;
}

// Holds just the levels that have a w:startOverride, so a lookup can tell "no override" from
// "restart at 0". When a level is repeated, the last one wins.
std::map<std::uint8_t, std::uint32_t> start_overrides(const xml::Element& num) {
    std::map<std::uint8_t, std::uint32_t> out;
    for (const auto& child : num.elements()) {
        const auto* start = child.is("lvlOverride") ? child.child("startOverride") : nullptr;
        auto level = child.attr("ilvl").and_then(parse_u8).value_or(0);
        if (start && level <= 8)
            out[level] = start_value(*start);
    }
    return out;
}

std::string_view format_name(NumberStyle style) {
    switch (style) {
    case NumberStyle::LowerLetter: return "lowerLetter";
    case NumberStyle::UpperLetter: return "upperLetter";
    case NumberStyle::LowerRoman: return "lowerRoman";
    case NumberStyle::UpperRoman: return "upperRoman";
    case NumberStyle::None: return "none";
    case NumberStyle::FullWidthDecimal: return "decimalFullWidth";
    case NumberStyle::Decimal: break;
    }
    return "decimal";
}

// The indent grows by 720 a level: level 0 gets 720 and level 2 gets 2160. The order of the
// children matters, since add_outline inserts w:pStyle at index 2 and counts on w:start and
// w:numFmt being the first two.
xml::Element level_definition(int level, std::string_view format, std::string_view text, std::uint32_t start) {
    auto indent = xml::Element("w:ind").with_attr("w:left", std::to_string(720 * (level + 1))).with_attr("w:hanging", "360");
    return xml::Element("w:lvl")
        .with_attr("w:ilvl", std::to_string(level))
        .with_child(xml::Element("w:start").with_attr("w:val", std::to_string(start)))
        .with_child(xml::Element("w:numFmt").with_attr("w:val", format))
        .with_child(xml::Element("w:lvlText").with_attr("w:val", text))
        .with_child(xml::Element("w:lvlJc").with_attr("w:val", "left"))
        .with_child(xml::Element("w:pPr").with_child(std::move(indent)));
}

xml::Element level_definition(ListKind kind, int level) {
    // The three marks repeat, so levels 0, 3 and 6 share the first one.
    static constexpr const char* bullets[] = {"\xE2\x80\xA2", "\xE2\x97\xA6", "\xE2\x96\xAA"};
    if (kind == ListKind::Bullet)
        return level_definition(level, "bullet", bullets[level % 3], 1);
    auto shape = default_shape(static_cast<std::uint8_t>(level));
    return level_definition(level, format_name(shape.style), shape.label, 1);
}

// The separator keeps the parts from running together. The label, the one part with free text,
// comes last.
std::string shape_key(std::uint8_t level, const LevelShape& shape) {
    return fmt::format("{}\x1f{}\x1f{}", level, static_cast<int>(shape.style), shape.label);
}

// Without both w:numFmt and w:lvlText there is no shape. A format not named below, "bullet"
// included, comes out as Decimal, so a shape alone does not tell a bullet from a number; kind
// does.
std::optional<LevelShape> level_shape(const xml::Element& lvl) {
    const auto* format = lvl.child("numFmt");
    const auto* text = lvl.child("lvlText");
    if (!format || !text)
        return std::nullopt;
    auto val = format->attr("val").value_or("");
    LevelShape shape;
    shape.style = val == "lowerLetter" ? NumberStyle::LowerLetter
                : val == "upperLetter" ? NumberStyle::UpperLetter
                : val == "lowerRoman"  ? NumberStyle::LowerRoman
                : val == "upperRoman"  ? NumberStyle::UpperRoman
                : val == "none"        ? NumberStyle::None
                : val == "decimalFullWidth" || val == "decimalFullWidth2" ? NumberStyle::FullWidthDecimal
                                       : NumberStyle::Decimal;
    shape.label = std::string(text->attr("val").value_or(""));
    return shape;
}

// The shapes of the w:lvl children, or of those inside w:lvlOverride when `overrides`.
template <typename Shapes>
Shapes level_shapes(const xml::Element& parent, bool overrides) {
    Shapes shapes;
    for (const auto& child : parent.elements()) {
        const auto* lvl = overrides ? (child.is("lvlOverride") ? child.child("lvl") : nullptr) : (child.is("lvl") ? &child : nullptr);
        if (!lvl)
            continue;
        // For an override the level comes from w:lvlOverride, not from the w:lvl inside it.
        auto level = (overrides ? child : *lvl).attr("ilvl").and_then(parse_u8).value_or(0);
        if (level <= 8)
            shapes[level] = level_shape(*lvl);
    }
    return shapes;
}

} // namespace

// Styles repeat every three levels while the label names the level itself, counted from 1: level 4
// gives LowerLetter, as 4 % 3 is 1, and the label "%5.".
LevelShape default_shape(std::uint8_t level) {
    static constexpr NumberStyle styles[] = {NumberStyle::Decimal, NumberStyle::LowerLetter, NumberStyle::LowerRoman};
    level = std::min<std::uint8_t>(level, 8);
    return {styles[level % 3], fmt::format("%{}.", level + 1)};
}

// Without a root an empty w:numbering is made, so the rest of the class can count on having one.
Numbering::Numbering(std::optional<std::string> part, std::optional<xml::Element> root)
    : m_root(root ? std::move(*root) : xml::Element("w:numbering").with_attr("xmlns:w", word_namespace)),
      m_part(std::move(part)) {
    index();
}

// Waiting nums are moved into the tree first, so the caller sees them at their place.
const xml::Element& Numbering::root() {
    place_appended();
    return m_root;
}

// Being const, it cannot place the waiting nums. It writes them out at the position they would
// take and leaves the tree as it is. Whatever remains in `out` after the last drain is left to the
// caller.
std::size_t Numbering::serialize_into(std::string& out, const std::function<void(std::string&)>& drain) const {
    if (m_appended.empty())
        return xml::serialize_into(m_root, out);
    out += xml::declaration;
    out += '\n';
    std::size_t lost = xml::write_start(m_root, out);
    auto write_appended = [&] {
        for (const auto& num : m_appended) {
            lost += num_element(num).write(out);
            if (drain && out.size() >= drain_size)
                drain(out);
        }
    };
    // The waiting nums go in front of the child now at m_appended_at. When that is past the last
    // child, or the root is empty, the loop never meets the position and the check after it writes
    // them.
    for (std::size_t i = 0; i < m_root.children.size(); ++i) {
        if (i == m_appended_at)
            write_appended();
        lost += xml::write_node(m_root.children[i], out);
    }
    if (m_appended_at >= m_root.children.size())
        write_appended();
    out += "</";
    out += m_root.name;
    out += '>';
    return lost;
}

// Serializing, placing and indexing a waiting num all build it here, so the three agree on its
// XML.
xml::Element Numbering::num_element(const Appended& appended) {
    auto num = xml::Element("w:num").with_attr("w:numId", std::to_string(appended.id)).with_child(
        xml::Element("w:abstractNumId").with_attr("w:val", appended.abstract_id));
    if (appended.restart_level) {
        num.push(xml::Element("w:lvlOverride").with_attr("w:ilvl", std::to_string(*appended.restart_level)).with_child(
            xml::Element("w:startOverride").with_attr("w:val", std::to_string(appended.restart_start))));
    }
    return num;
}

// m_cleanup needs no change here: add_num already moved it on for each num it left waiting.
void Numbering::place_appended() {
    if (m_appended.empty())
        return;
    std::vector<xml::Node> nodes;
    nodes.reserve(m_appended.size());
    for (const auto& num : m_appended)
        nodes.emplace_back(num_element(num));
    m_root.children.insert(m_root.children.begin() + static_cast<std::ptrdiff_t>(m_appended_at),
                           std::make_move_iterator(nodes.begin()), std::make_move_iterator(nodes.end()));
    m_appended.clear();
}

// Waiting nums must be placed first, because the index is rebuilt from the tree alone and would
// lose them. m_made and m_by_shape are not cleared, so made definitions and their used levels
// outlive a rebuild.
void Numbering::index() {
    place_appended();
    m_abstracts.clear();
    m_starts.clear();
    m_shapes.clear();
    m_override_shapes.clear();
    m_nums.clear();
    for (const auto& child : m_root.elements())
        index_element(child);
    // Ids compare as numbers, so "9" comes before "10". The lookups store positions in m_nums and
    // can therefore be built only after the sort.
    std::ranges::stable_sort(m_nums, {}, [](const NumDef& def) { return sort_number(def.num_id); });
    index_lookups();
}

// A repeated abstract id replaces what the earlier definition stored. A num is appended to m_nums
// even when its id is already there.
void Numbering::index_element(const xml::Element& child) {
    if (child.is("abstractNum")) {
        if (auto id = child.attr("abstractNumId")) {
            m_abstracts[std::string(*id)] = abstract_levels(child);
            m_starts[std::string(*id)] = level_starts(child);
            m_shapes[std::string(*id)] = level_shapes<Shapes>(child, false);
        }
    } else if (child.is("num")) {
        auto id = child.attr("numId");
        const auto* abstract = child.child("abstractNumId");
        auto abstract_id = abstract ? abstract->attr("val") : std::nullopt;
        if (!id || !abstract_id)
            return;
        NumDef def{std::string(*id), std::string(*abstract_id), level_overrides(child), false, start_overrides(child)};
        // Most nums override no level's shape; an entry for each would cost more than the num.
        auto shapes = level_shapes<Shapes>(child, true);
        if (std::ranges::any_of(shapes, [](const auto& shape) { return shape.has_value(); }))
            m_override_shapes[std::string(*id)] = std::move(shapes);
        else
            m_override_shapes.erase(std::string(*id));
        for (const auto& override_element : child.elements())
            def.restart |= override_element.is("lvlOverride") && override_element.child("startOverride");
        m_nums.push_back(std::move(def));
    }
}

// Taking a new generation tells a ListFlow to drop the positions it remembers, since the sort may
// have moved any num.
void Numbering::index_lookups() {
    m_generation = ++generations;
    m_num_positions.clear();
    m_restarts.clear();
    m_largest_num.reset();
    for (std::size_t position = 0; position < m_nums.size(); ++position) {
        const auto& def = m_nums[position];
        // For a repeated id the first position is kept.
        m_num_positions.try_emplace(def.num_id, position);
        if (def.restart)
            m_restarts[def.abstract_id].push_back(position);
        if (auto number = parse_u64(def.num_id))
            m_largest_num = std::max(m_largest_num.value_or(0), *number);
    }
    m_cleanup.reset();
    // A position among the root's children, text nodes included, as add_num uses it to insert
    // directly.
    for (std::size_t i = 0; i < m_root.children.size() && !m_cleanup; ++i)
        if (const auto* child = m_root.children[i].element(); child && child->is("numIdMacAtCleanup"))
            m_cleanup = i;
    find_firsts();
}

// Looks in id order, not document order, and goes by the kind at level 0. It needs m_num_positions
// to be filled, since kind finds the num through it. Nums of made definitions are passed over, so
// an ordinary list does not join a list built for a special shape.
void Numbering::find_firsts() {
    for (auto wanted : {ListKind::Bullet, ListKind::Numbered}) {
        auto& first = m_firsts[static_cast<std::size_t>(wanted)];
        first.reset();
        for (std::size_t position = 0; position < m_nums.size() && !first; ++position)
            if (kind(m_nums[position].num_id, 0) == wanted && !m_made.contains(m_nums[position].abstract_id))
                first = position;
    }
}

// Returns true when the index holds with the child added, also when the child has nothing to
// index. On false nothing has been changed, so the caller can rebuild, or try again, without
// indexing the child twice.
bool Numbering::index_appended(const xml::Element& child) {
    if (child.is("numIdMacAtCleanup"))
        return false;
    if (child.is("abstractNum")) {
        auto id = child.attr("abstractNumId");
        if (!id)
            return true;
        // Which of two equal ids counts depends on their order in the tree, which only a rebuild
        // follows.
        if (m_abstracts.contains(std::string(*id)))
            return false;
        index_element(child);
        // A num may have named the definition before it existed.
        find_firsts();
        return true;
    }
    if (!child.is("num"))
        return true;
    auto id = child.attr("numId");
    const auto* abstract = child.child("abstractNumId");
    if (!id || !abstract || !abstract->attr("val"))
        return true;
    // Sorting puts it last only when its number is above every other.
    if (m_num_positions.contains(std::string(*id))
        || (!m_nums.empty() && sort_number(*id) <= sort_number(m_nums.back().num_id)))
        return false;
    // With nums 1, 2 and 5, a new 6 goes at the end here, while a 3 was turned away above because
    // it would shift 5. No position changes, so the generation stays and a ListFlow keeps its
    // counts.
    index_element(child);
    const std::size_t position = m_nums.size() - 1;
    const auto& def = m_nums.back();
    m_num_positions.try_emplace(def.num_id, position);
    if (def.restart)
        m_restarts[def.abstract_id].push_back(position);
    if (auto number = parse_u64(def.num_id))
        m_largest_num = std::max(m_largest_num.value_or(0), *number);
    // Fills a first only where there is none: the new num sorts last and cannot come before one
    // already found.
    for (auto wanted : {ListKind::Bullet, ListKind::Numbered})
        if (auto& first = m_firsts[static_cast<std::size_t>(wanted)];
            !first && kind(def.num_id, 0) == wanted && !m_made.contains(def.abstract_id))
            first = position;
    return true;
}

// The num's own override wins over its abstract definition. An unknown num, or one naming a
// definition that is not there, has no kind.
std::optional<ListKind> Numbering::kind(std::string_view num_id, std::uint8_t level) const {
    level = std::min<std::uint8_t>(level, 8);
    const auto* def = num(num_id);
    if (!def)
        return std::nullopt;
    if (auto found = def->overrides.find(level); found != def->overrides.end())
        return found->second;
    auto abstract = m_abstracts.find(def->abstract_id);
    if (abstract == m_abstracts.end())
        return std::nullopt;
    return abstract->second[level];
}

// Points into m_nums, so the pointer must not be held across a call that adds a num or rebuilds
// the index.
const NumDef* Numbering::num(std::string_view num_id) const {
    auto found = m_num_positions.find(std::string(num_id));
    return found == m_num_positions.end() ? nullptr : &m_nums[found->second];
}

std::span<const std::size_t> Numbering::restarts(std::string_view abstract_id) const {
    auto found = m_restarts.find(std::string(abstract_id));
    return found == m_restarts.end() ? std::span<const std::size_t>{} : std::span<const std::size_t>(found->second);
}

std::uint32_t Numbering::level_start(std::string_view abstract_id, std::uint8_t level) const {
    auto found = m_starts.find(std::string(abstract_id));
    return found == m_starts.end() ? 0 : found->second[std::min<std::uint8_t>(level, 8)];
}

// A shape the num overrides wins; otherwise the abstract definition's is used, which may itself be
// absent.
std::optional<LevelShape> Numbering::shape(std::string_view num_id, std::uint8_t level) const {
    level = std::min<std::uint8_t>(level, 8);
    const auto* def = num(num_id);
    if (!def)
        return std::nullopt;
    if (auto own = m_override_shapes.find(def->num_id); own != m_override_shapes.end() && own->second[level])
        return own->second[level];
    auto shapes = m_shapes.find(def->abstract_id);
    return shapes == m_shapes.end() ? std::nullopt : shapes->second[level];
}

// True for style None when the label holds nothing but spaces and placeholders from %1 to %9: "%1
// %2" passes, "%1." fails at the dot. A level without a shape gives false.
bool Numbering::shows_nothing(std::string_view num_id, std::uint8_t level) const {
    auto found = shape(num_id, level);
    if (!found || found->style != NumberStyle::None)
        return false;
    std::string_view label = found->label;
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] == '%' && i + 1 < label.size() && label[i + 1] >= '1' && label[i + 1] <= '9')
            ++i;
        else if (label[i] != ' ')
            return false;
    }
    return true;
}

const NumDef* Numbering::first_of_kind(ListKind wanted) const {
    const auto& first = m_firsts[static_cast<std::size_t>(wanted)];
    return first ? &m_nums[*first] : nullptr;
}

// The element goes before the first child named in `before`, or at the end if there is none.
// Waiting nums are placed first so that they count in the search.
void Numbering::insert(xml::Element element, std::initializer_list<std::string_view> before) {
    place_appended();
    auto position = std::ranges::find_if(m_root.children, [&](const xml::Node& node) {
        const auto* child = node.element();
        return child && std::ranges::find(before, child->local()) != before.end();
    });
    insert_at(static_cast<std::size_t>(position - m_root.children.begin()), std::move(element));
}

void Numbering::insert_at(std::size_t position, xml::Element element) {
    place_appended();
    auto inserted = m_root.children.insert(m_root.children.begin() + static_cast<std::ptrdiff_t>(position), std::move(element));
    m_changed = true;
    // The marker moves one on when the element lands at or before it. This has to be done here, as
    // index_appended does not look for it again.
    if (m_cleanup && position <= *m_cleanup)
        ++*m_cleanup;
    if (!index_appended(*inserted->element()))
        index();
}

std::string Numbering::add_num(std::string_view abstract_id, bool restart, std::uint8_t level, std::uint32_t start) {
    std::string id;
    // Adding 1 to the maximum would wrap, so next_id searches the ids for a gap instead.
    if (m_largest_num == std::numeric_limits<std::uint64_t>::max()) {
        std::vector<std::string_view> ids;
        for (const auto& def : m_nums)
            ids.push_back(def.num_id);
        id = next_id(ids);
    } else {
        id = std::to_string(m_largest_num.value_or(0) + 1);
    }
    Appended appended{.id = parse_u64(id).value_or(0), .abstract_id = std::string(abstract_id)};
    if (restart) {
        appended.restart_level = level;
        appended.restart_start = start;
    }
    auto num = num_element(appended);
    // Counted as if the waiting nums were already in the tree. With 10 children, 3 waiting from
    // position 10 and no cleanup marker, this is 13, the end of the waiting run, so the new num
    // can join it.
    const std::size_t position = m_cleanup.value_or(m_root.children.size() + m_appended.size());
    // A num that keeps the index as it is waits beside the root; one that does not goes in as any other child.
    if (m_appended.empty() || position == m_appended_at + m_appended.size()) {
        // Refused when the id does not sort last, for instance when a num with a non-numeric id
        // exists. Then insert_at puts the num in the tree and the index is rebuilt.
        if (index_appended(num)) {
            if (m_appended.empty())
                m_appended_at = position;
            m_appended.push_back(std::move(appended));
            m_changed = true;
            // Keeps m_cleanup counting the waiting nums, which the position above relies on.
            if (m_cleanup)
                ++*m_cleanup;
            return id;
        }
    }
    insert_at(position, std::move(num));
    return id;
}

// The views in `ids` point at keys of m_abstracts and are used up before insert changes the map.
// The definition goes ahead of the first w:num.
std::string Numbering::add_abstract(std::vector<xml::Element> levels) {
    std::vector<std::string_view> ids;
    for (const auto& [id, kinds] : m_abstracts)
        ids.push_back(id);
    auto abstract_id = next_id(ids);
    auto abstract = xml::Element("w:abstractNum").with_attr("w:abstractNumId", abstract_id).with_child(
        xml::Element("w:multiLevelType").with_attr("w:val", "hybridMultilevel"));
    for (auto& level : levels)
        abstract.push(std::move(level));
    insert(std::move(abstract), {"num", "numIdMacAtCleanup"});
    return abstract_id;
}

// Reuses the first num of that kind if there is one; otherwise it adds a definition with nine
// default levels and a num for it.
std::string Numbering::ensure(ListKind wanted) {
    if (const auto* def = first_of_kind(wanted))
        return def->num_id;
    std::vector<xml::Element> levels;
    for (int level = 0; level < 9; ++level)
        levels.push_back(level_definition(wanted, level));
    return add_num(add_abstract(std::move(levels)), false);
}

// Adds a definition but no num, so the caller still has to add one with add_num. Only `level`
// takes the given shape and start; the others get default numbered shapes, which reshape may
// replace until use marks them.
std::string Numbering::add_shaped(std::uint8_t level, const LevelShape& shape, std::uint32_t start) {
    level = std::min<std::uint8_t>(level, 8);
    std::vector<xml::Element> levels;
    for (int at = 0; at < 9; ++at) {
        levels.push_back(at == level ? level_definition(at, format_name(shape.style), shape.label, start)
                                     : level_definition(ListKind::Numbered, at));
    }
    auto abstract_id = add_abstract(std::move(levels));
    // insert picks the place itself, so the definition is looked up again to remember its position
    // for reshape.
    auto placed = std::ranges::find_if(m_root.children, [&](const xml::Node& node) {
        const auto* child = node.element();
        return child && child->is("abstractNum") && child->attr("abstractNumId") == abstract_id;
    });
    m_made[abstract_id].position = static_cast<std::size_t>(placed - m_root.children.begin());
    m_by_shape.insert_or_assign(shape_key(level, shape), abstract_id);
    return abstract_id;
}

std::string Numbering::add_outline(const std::array<std::optional<LevelShape>, 9>& shapes, const std::array<std::string, 9>& styles) {
    std::vector<xml::Element> levels;
    for (int at = 0; at < 9; ++at) {
        const auto& shape = shapes[static_cast<std::size_t>(at)];
        // A level without a shape gets style "none" and an empty label, so it shows no number.
        auto level = shape ? level_definition(at, format_name(shape->style), shape->label, 1) : level_definition(at, "none", "", 1);
        const auto& style = styles[static_cast<std::size_t>(at)];
        // After w:numFmt, as the schema orders a level.
        if (!style.empty())
            level.children.insert(level.children.begin() + 2, xml::Element("w:pStyle").with_attr("w:val", style));
        // Word's own heading numbering: the number hangs at the margin, the text after it.
        auto indent = std::to_string(432 + 144 * at);
        // Replaces the indent from level_definition: level 0 gets 432 for both values and level 2
        // gets 720.
        if (auto* properties = level.child("pPr")) {
            if (auto* ind = properties->child("ind")) {
                ind->set_attr("w:left", indent);
                ind->set_attr("w:hanging", indent);
            }
        }
        levels.push_back(std::move(level));
    }
    auto abstract_id = add_abstract(std::move(levels));
    auto placed = std::ranges::find_if(m_root.children, [&](const xml::Node& node) {
        const auto* child = node.element();
        return child && child->is("abstractNum") && child->attr("abstractNumId") == abstract_id;
    });
    // add_abstract writes "hybridMultilevel". The type is not part of the index, so it can be
    // changed in the tree alone.
    if (auto* abstract = placed != m_root.children.end() ? placed->element() : nullptr) {
        if (auto* type = abstract->child("multiLevelType"))
            type->set_attr("w:val", "multilevel");
    }
    // Counted among the made definitions, every level used: no list takes it
    // as its kind's first, nor reshapes it.
    auto& made = m_made[abstract_id];
    made.position = static_cast<std::size_t>(placed - m_root.children.begin());
    made.used.fill(true);
    // Must follow the m_made entry: index_appended checks m_made, and without the entry this num
    // could become the first of its kind.
    return add_num(abstract_id, false);
}

// A reshape leaves the old key in m_by_shape. If a level went from "%1." to "%1)", looking up
// "%1." still finds the definition, and the comparison with its present shape rejects it.
std::optional<std::string> Numbering::shaped(std::uint8_t level, const LevelShape& shape) const {
    level = std::min<std::uint8_t>(level, 8);
    auto found = m_by_shape.find(shape_key(level, shape));
    if (found == m_by_shape.end())
        return std::nullopt;
    // A later reshape may have given that level another shape.
    auto shapes = m_shapes.find(found->second);
    if (shapes == m_shapes.end() || shapes->second[level] != shape)
        return std::nullopt;
    return found->second;
}

// Changes a level in place, so every num of the definition gets the new shape. That is allowed
// only for a made definition whose level is not yet marked used; on false nothing has been
// reshaped.
bool Numbering::reshape(std::string_view abstract_id, std::uint8_t level, const LevelShape& shape, std::uint32_t start) {
    level = std::min<std::uint8_t>(level, 8);
    auto made = m_made.find(std::string(abstract_id));
    if (made == m_made.end() || made->second.used[level])
        return false;
    // Comes before the pointer below is taken, since inserting into the children could move the
    // elements.
    place_appended();
    auto* abstract = made->second.position < m_root.children.size() ? m_root.children[made->second.position].element() : nullptr;
    // The stored position is not updated by later insertions, so the id is checked before anything
    // is overwritten.
    if (!abstract || !abstract->is("abstractNum") || abstract->attr("abstractNumId") != abstract_id)
        return false;
    for (auto& child : abstract->children) {
        auto* lvl = child.element();
        if (lvl && lvl->is("lvl") && lvl->attr("ilvl") == std::to_string(level))
            *lvl = level_definition(level, format_name(shape.style), shape.label, start);
    }
    m_changed = true;
    // The index is updated by hand to match the tree. Nums and their positions are untouched, so
    // no rebuild or new generation is needed.
    m_starts[made->first][level] = start;
    m_shapes[made->first][level] = shape;
    m_by_shape.insert_or_assign(shape_key(level, shape), made->first);
    return true;
}

// Marks the level for the whole definition, so a use through one num also stops reshape for the
// others that share it.
void Numbering::use(std::string_view num_id, std::uint8_t level) {
    if (m_made.empty())
        return;
    if (const auto* def = num(num_id)) {
        if (auto made = m_made.find(def->abstract_id); made != m_made.end())
            made->second.used[std::min<std::uint8_t>(level, 8)] = true;
    }
}

// Counts are kept per abstract definition, so nums sharing one continue each other. With starts of
// 1, levels 0, 0, 1, 0, 1 give 1, 2, 1, 3, 1: going back to level 0 clears the deeper count.
std::optional<std::uint32_t> SourceNumbers::next(const Numbering& numbering, std::string_view num_id, std::uint8_t level) {
    level = std::min<std::uint8_t>(level, 8);
    const auto* def = numbering.num(num_id);
    if (!def)
        return std::nullopt;
    auto& counts = m_counts[def->abstract_id];
    for (std::size_t deeper = level + 1u; deeper < counts.size(); ++deeper)
        counts[deeper].reset();
    auto& count = counts[level];
    auto start = def->start_overrides.find(level);
    // An override applies once per num and level. If num A has reached 3 and num B of the same
    // definition overrides the start with 5, B gives 5, then 6, and A goes on with 7.
    if (start != def->start_overrides.end() && m_overridden.emplace(def->num_id, level).second)
        count = start->second;
    else if (!count)
        count = numbering.level_start(def->abstract_id, level);
    else if (*count < std::numeric_limits<std::uint32_t>::max())
        ++*count;
    // Checked after counting, so a level that is not numbered still advances its count but returns
    // no number.
    if (numbering.kind(num_id, level) != ListKind::Numbered)
        return std::nullopt;
    return count;
}

// Decides without recording anything; the choice takes effect through commit. The current num
// comes first if it has this kind at this level, then the last num of the kind.
ListPlan ListFlow::plan(ListKind kind, std::uint8_t level, const Numbering& numbering) const {
    if (current && numbering.kind(*current, level) == kind)
        return {ListPlan::Continue{*current}};
    if (const auto& previous = last[static_cast<std::size_t>(kind)])
        return {ListPlan::Continue{*previous}};
    const auto* first = numbering.first_of_kind(kind);
    if (!first)
        return {ListPlan::Missing{}};
    // Only numbered lists restart, as a second list on the same num would continue its count.
    // Bullets can share one.
    if (kind == ListKind::Numbered && used.contains(first->num_id))
        return {ListPlan::Restart{}};
    return {ListPlan::Continue{first->num_id}};
}

// Looks for an unused num that restarts the definition of the kind's first num. An empty result
// means there is none to reuse.
std::optional<std::string> ListFlow::restart_candidate(ListKind kind, const Numbering& numbering) {
    const auto* first = numbering.first_of_kind(kind);
    if (!first)
        return std::nullopt;
    if (seen != numbering.generation()) {
        restarts_used.clear();
        seen = numbering.generation();
    }
    // The ones counted stay used, so each call goes on from where the last stopped.
    const auto positions = numbering.restarts(first->abstract_id);
    auto& known = restarts_used[first->abstract_id];
    // With restart positions 4, 7 and 9 and the num at 4 used, `known` stops at 1 and the num at 7
    // is returned. Until that num is committed, another call returns it again.
    while (known < positions.size() && used.contains(numbering.nums()[positions[known]].num_id))
        ++known;
    if (known == positions.size())
        return std::nullopt;
    return numbering.nums()[positions[known]].num_id;
}

void ListFlow::commit(ListKind kind, const std::string& num_id) {
    current = num_id;
    last[static_cast<std::size_t>(kind)] = num_id;
    used.insert(num_id);
}

// `used` is kept on purpose: with `last` cleared, the next numbered list finds the first num
// already used and restarts instead of continuing it.
void ListFlow::reset() {
    current.reset();
    last = {};
}

} // namespace core::document::docx
