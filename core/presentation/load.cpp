/*
 * Turns the bytes of a presentation package into a Presentation and answers questions about it.
 * Data flows from bytes through the zip package to the main part, then to masters with their
 * layouts and palettes, and last to the slides with their notes; relationships link each step to
 * the next. Failures of the lower layers are reworded on the way out so they read as presentation
 * errors. The file also holds the small attribute and prefix helpers the editing code shares, and
 * checks the package for missing types and targets.
 */
#include <algorithm>
#include <deque>
#include <limits>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "core/document/encrypted_package.hpp"
#include "core/document/io.hpp"
#include "core/package/part_names.hpp"
#include "core/package/xml.hpp"
#include "core/presentation/presentation.hpp"
#include "core/text/ascii.hpp"

namespace core::document::presentation {

namespace {

constexpr std::string_view transitional_r = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view drawing_ns = "http://schemas.openxmlformats.org/drawingml/2006/main";

// The order the schema demands for the children of the presentation element; the index of a name
// is its rank in ensure_ordered_child.
constexpr std::array<std::string_view, 15> root_order = {
    "sldMasterIdLst", "notesMasterIdLst", "handoutMasterIdLst", "sldIdLst",  "sldSz",
    "notesSz",        "smartTags",        "embeddedFontLst",    "custShowLst", "photoAlbum",
    "custDataLst",    "kinsoku",          "defaultTextStyle",   "modifyVerifier", "extLst"};

std::optional<std::size_t> rank_of(std::string_view local_name) {
    auto found = std::ranges::find(root_order, local_name);
    if (found == root_order.end()) return std::nullopt;
    return static_cast<std::size_t>(found - root_order.begin());
}

// Relationship ids in document order. A missing list gives none, and entries without an id are
// skipped.
std::vector<std::string> ids_of_list(const xml::Element* list) {
    std::vector<std::string> ids;
    if (list == nullptr) return ids;
    for (const xml::Element& child : list->elements())
        if (auto id = r_id(child)) ids.push_back(*id);
    return ids;
}

} // namespace

CoreError error(std::string_view message) { return CoreError::convert(fmt::format("presentation: {}", message)); }

CoreError owned(CoreError failure) {
    // A broken package or part reads as this module's failure, whichever
    // layer found it.
    const std::string* text = failure.as_text();
    // Other kinds of error keep their kind and text. The test for the prefix stops it from being
    // added twice, since most failures from load_package come out of error() already.
    if (!failure.is(ErrorKind::Convert) || text == nullptr || text->starts_with("presentation: ")) return failure;
    return error(*text);
}

// Reads a whole-number attribute leniently: absent, empty, malformed or overflowing values all
// give 0, so "+12" is 12 and "12pt" is 0. Callers cannot tell a bad value from a true zero.
std::int64_t emu(const xml::Element& element, std::string_view name) {
    auto value = element.attr(name);
    if (!value || value->empty()) return 0;
    std::string_view text = *value;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return 0;
    // Accumulate negatively so the smallest value stays representable.
    std::int64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        const int digit = c - '0';
        // Tests before multiplying, as signed overflow is undefined. With the digit 8 the bound is
        // -922337203685477580, so that result may still take it and reach the minimum exactly;
        // with 9 the bound is one higher and the number is refused.
        if (result < (std::numeric_limits<std::int64_t>::min() + digit) / 10) return 0;
        result = result * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so 9223372036854775808 without a minus sign
        // counts as overflow.
        if (result == std::numeric_limits<std::int64_t>::min()) return 0;
        return -result;
    }
    return result;
}

// Strict where emu is lenient: anything but digits after an optional plus gives nullopt, as does a
// value past 32 bits.
std::optional<std::uint32_t> parse_u32(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so the 64-bit value stays far from its own overflow however
        // long the text is.
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// The colon is required because a slide entry carries both a plain id, its number, and a prefixed
// one, its relationship. Any prefix will do; the first match wins.
std::optional<std::string> r_id(const xml::Element& element) {
    for (const auto& attribute : element.attrs)
        if (attribute.name.find(':') != std::string::npos && xml::local(attribute.name) == "id") return attribute.value;
    return std::nullopt;
}

// A default namespace does not count, since it does not apply to attributes; a prefix is needed to
// write r:id. The 6 is the length of "xmlns:".
std::optional<std::string> r_prefix(const std::vector<xml::Attribute>& attrs) {
    for (const auto& attribute : attrs)
        if (attribute.name.starts_with("xmlns:") && opc::same_name(attribute.value, transitional_r))
            return attribute.name.substr(6);
    return std::nullopt;
}

// "a:p" gives "a" and "p" gives an empty prefix. The view points into the argument, which must
// outlive it.
std::string_view prefix_of(std::string_view qualified_name) {
    const auto colon = qualified_name.find(':');
    return colon == std::string_view::npos ? std::string_view{} : qualified_name.substr(0, colon);
}

std::string qualified(std::string_view prefix, std::string_view local_name) {
    if (prefix.empty()) return std::string(local_name);
    return fmt::format("{}:{}", prefix, local_name);
}

// Three outcomes: an empty optional when the part is absent, an error naming the part when it does
// not parse, otherwise its root. Callers decide whether absence matters.
Result<std::optional<xml::Element>> read_xml(const package::Package& package, std::string_view part) {
    auto bytes = TRY(package.read(part));
    if (!bytes) return std::optional<xml::Element>{};
    auto root = xml::parse(*bytes);
    if (!root) return fail(error(fmt::format("{}: {}", part, root.error().as_text() ? *root.error().as_text() : root.error().text())));
    return std::optional<xml::Element>{std::move(*root)};
}

// Returns the child, creating it at its place in root_order if needed. Adding sldSz (rank 4)
// between sldMasterIdLst (0) and notesSz (5) puts it right before notesSz.
xml::Element& ensure_ordered_child(xml::Element& parent, std::string_view prefix, std::string_view local_name) {
    if (xml::Element* existing = parent.child(local_name)) return *existing;
    // A name not in the table ranks past all others and goes to the end; existing children with
    // unknown names are passed over.
    const auto wanted = rank_of(local_name).value_or(root_order.size());
    auto position = parent.children.size();
    for (std::size_t i = 0; i < parent.children.size(); ++i) {
        const xml::Element* child = parent.children[i].element();
        if (child == nullptr) continue;
        if (auto rank = rank_of(child->local()); rank && *rank > wanted) {
            position = i;
            break;
        }
    }
    auto inserted = parent.children.insert(parent.children.begin() + static_cast<std::ptrdiff_t>(position),
                                           xml::Node(xml::Element(qualified(prefix, local_name))));
    return *inserted->element();
}

namespace {

// The content types of "[Content_Types].xml" by key without ASCII case: the
// first Override of each part name and the first Default of each extension,
// as ContentTypes finds them, so that checking every part costs one look-up
// each. Views into the root, which outlives it.
struct TypeIndex {
    // An entry without a ContentType is kept with an empty value, so it still blocks later
    // duplicates and counts as untyped.
    std::unordered_map<std::string, std::optional<std::string_view>> overrides;
    std::unordered_map<std::string, std::optional<std::string_view>> defaults;

    explicit TypeIndex(const xml::Element& root) {
        for (const xml::Element& entry : root.elements()) {
            auto* keyed = entry.is("Override") ? &overrides : entry.is("Default") ? &defaults : nullptr;
            auto key = keyed ? entry.attr(keyed == &overrides ? "PartName" : "Extension") : std::nullopt;
            // try_emplace leaves an existing key alone, which is what makes the first entry win.
            if (key) keyed->try_emplace(text::ascii_lower(*key), entry.attr("ContentType"));
        }
    }

    static bool typed(const std::unordered_map<std::string, std::optional<std::string_view>>& by_key, std::string key) {
        auto found = by_key.find(text::ascii_lower(key));
        return found != by_key.end() && found->second.has_value();
    }
};

} // namespace

// Collects faults as sorted texts without repeats instead of stopping at the first. A
// relationships part that does not parse is one more entry; a failing package read ends the check
// with an error.
Result<std::set<std::string, std::less<>>> issues(const package::Package& package) {
    std::set<std::string, std::less<>> found;
    auto types = TRY(opc::ContentTypes::load(package));
    if (!types) {
        found.insert("missing content types");
        return found;
    }
    const TypeIndex index(types->root());
    std::vector<std::string> names;
    // Names ending in a slash are folder entries of the zip, not parts.
    for (auto& name : package.names())
        if (!name.ends_with('/')) names.push_back(std::move(name));
    std::unordered_set<std::string> lowered_names;
    for (const std::string& name : names) {
        lowered_names.insert(text::ascii_lower(name));
        if (name == opc::content_types_part) continue;
        // An Override for the part goes before a Default for its extension. Part names in content
        // types start with a slash and zip names do not: "ppt/slides/slide1.xml" is looked up as
        // "/ppt/slides/slide1.xml", then as "xml".
        if (!TypeIndex::typed(index.overrides, "/" + name)) {
            const auto dot = name.rfind('.');
            if (dot == std::string::npos || !TypeIndex::typed(index.defaults, name.substr(dot + 1)))
                found.insert(fmt::format("no content type for {}", name));
        }
        if (!name.ends_with(".rels")) continue;
        auto source = opc::source_of_relationships(name);
        if (!source) continue;
        auto bytes = TRY(package.read(name));
        if (!bytes) {
            found.insert(fmt::format("unreadable {}", name));
            continue;
        }
        auto parsed = xml::parse(*bytes);
        if (!parsed) {
            found.insert(fmt::format("unreadable {}", name));
            continue;
        }
        // Targets are relative to the folder of the part that owns the relationships, not to the
        // folder of the .rels file.
        const std::string_view dir = opc::directory(*source);
        for (const xml::Element& entry : parsed->elements()) {
            // External targets lie outside the package, so there is nothing to look for.
            if (!opc::is_internal(entry)) continue;
            const std::string target = opc::resolve_target(dir, entry.attr("Target").value_or(""));
            if (!package.contains(target)) found.insert(fmt::format("{} points to missing {}", name, target));
        }
    }
    // The opposite check: an Override whose part is not there. It runs last because it needs
    // lowered_names complete.
    for (const xml::Element& entry : types->root().elements()) {
        if (!entry.is("Override")) continue;
        std::string_view part = entry.attr("PartName").value_or("");
        while (part.starts_with('/')) part.remove_prefix(1);
        if (!lowered_names.contains(text::ascii_lower(part))) found.insert(fmt::format("content type for missing {}", part));
    }
    return found;
}

// Searches breadth first along internal relationships, starting from the empty name that stands
// for the package itself. That name is not in the result.
Result<std::set<std::string, std::less<>>> reachable(const package::Package& package) {
    std::set<std::string, std::less<>> visited;
    std::deque<std::string> queue{std::string()};
    while (!queue.empty()) {
        const std::string name = std::move(queue.front());
        queue.pop_front();
        // A part without a relationships part is a leaf; it was recorded when it was queued.
        if (!package.contains(opc::relationships_path(name))) continue;
        auto rels = TRY(opc::Relationships::load(package, name));
        for (auto& target : rels.internal_targets()) {
            // Parts often point at each other, as a slide and its notes do; without the visited
            // test the loop would not end.
            if (!package.contains(target.part) || visited.contains(target.part)) continue;
            visited.insert(target.part);
            queue.push_back(target.part);
        }
    }
    return visited;
}

Presentation::Presentation(const Presentation& other)
    : content_types(other.content_types), main_part(other.main_part), root(other.root),
      relationships(other.relationships), slides(other.slides), layout_entries(other.layout_entries),
      masters(other.masters), palettes(other.palettes), views(other.views), reachable(other.reachable),
      slide_size(other.slide_size), issues(other.issues), changed(other.changed) {
    // The archive bytes opened once already with the same limits, so
    // opening them again does not fail.
    if (auto copied = other.package.copy()) package = std::move(*copied);
}

Presentation& Presentation::operator=(const Presentation& other) {
    // The copy is finished before it is moved in, so an exception while copying leaves this object
    // as it was.
    if (this != &other) *this = Presentation(other);
    return *this;
}

Result<Presentation> Presentation::open(const std::filesystem::path& path) {
    auto bytes = TRY(document::read_file(path));
    return from_bytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Result<Presentation> Presentation::from_bytes(std::string_view bytes) {
    // Comes before the zip test because an encrypted Office file is a compound file, not a zip,
    // and would otherwise get the less helpful message below.
    if (document::is_encrypted_package(std::as_bytes(std::span(bytes.data(), bytes.size()))))
        return fail(error("the presentation is password-protected (encrypted); remove the password in the program that set it"));
    if (bytes.size() < 2 || !bytes.starts_with("PK")) return fail(error("not a zip package"));
    auto package = package::Package::open(bytes);
    if (!package) return fail(owned(package.error()));
    return load(std::move(*package));
}

// Passes any failure of load_package through owned, so its many early returns need not care about
// the wording.
Result<Presentation> Presentation::load(package::Package package) {
    auto loaded = load_package(std::move(package));
    if (!loaded) return fail(owned(loaded.error()));
    return loaded;
}

Result<Presentation> Presentation::load_package(package::Package package) {
    Presentation p;
    auto types = TRY(opc::ContentTypes::load(package));
    if (!types) return fail(error("missing content types"));
    p.content_types = std::move(*types);
    auto package_rels = TRY(opc::Relationships::load(package, ""));
    std::optional<std::string> main;
    // The first relationship of the office document kind names the main part.
    for (const auto& target : package_rels.internal_targets())
        if (opc::kind_of(target.type) == "officeDocument") {
            main = target.part;
            break;
        }
    if (!main) return fail(error("missing main part"));
    auto main_root = TRY(read_xml(package, *main));
    if (!main_root) return fail(error("missing main part"));
    // A document or workbook package names its main part the same way.
    if (!main_root->is("presentation"))
        return fail(error(fmt::format("not a presentation: its main part is <{}>", main_root->local())));
    p.main_part = *main;
    p.root = std::move(*main_root);
    p.relationships = TRY(opc::Relationships::load(package, p.main_part));
    if (const xml::Element* size = p.root.child("sldSz")) p.slide_size = {emu(*size, "cx"), emu(*size, "cy")};

    // A master or layout that is missing from the package is skipped, so the file still opens; one
    // that is there but does not parse fails the load.
    for (const std::string& id : ids_of_list(p.root.child("sldMasterIdLst"))) {
        auto master_part = p.relationships.target(id);
        if (!master_part) continue;
        auto master = TRY(read_xml(package, *master_part));
        if (!master) continue;
        auto master_rels = TRY(opc::Relationships::load(package, *master_part));
        for (const std::string& layout_id : ids_of_list(master->child("sldLayoutIdLst"))) {
            // Layout ids belong to the master's own relationships; the same id in the
            // presentation's would mean another part.
            auto layout_part = master_rels.target(layout_id);
            if (!layout_part) continue;
            auto layout = TRY(read_xml(package, *layout_part));
            if (!layout) continue;
            LayoutEntry entry;
            entry.part = *layout_part;
            if (const xml::Element* c_sld = layout->child("cSld")) entry.name = c_sld->attr("name").value_or("");
            entry.type = layout->attr("type").value_or("");
            // Moved just after name and type have been read from it.
            entry.root = std::move(*layout);
            entry.master = *master_part;
            p.layout_entries.push_back(std::move(entry));
        }
        std::optional<xml::Element> theme;
        if (auto theme_part = master_rels.by_kind("theme")) theme = TRY(read_xml(package, *theme_part));
        // The palette is built while master still owns its clrMap; the move into masters below has
        // to come after.
        p.palettes.insert_or_assign(*master_part,
                                    color::Palette::load(theme ? &*theme : nullptr, master->child("clrMap")));
        p.masters.insert_or_assign(*master_part, std::move(*master));
    }
    // From here on the steps read p.package, so it must be in place first; the local package is
    // spent.
    p.package = std::move(package);
    TRY(p.load_slides());
    // The namespace is spelled out because the members reachable and issues hide the free
    // functions of the same names.
    p.reachable = TRY(presentation::reachable(p.package));
    p.issues = TRY(presentation::issues(p.package));
    p.refresh_all();
    return p;
}

// A presentation without a slide list is valid and has no slides. A listed slide must resolve,
// exist and parse, or the load fails, unlike masters and layouts.
Result<void> Presentation::load_slides() {
    const xml::Element* list = root.child("sldIdLst");
    if (list == nullptr) return {};
    std::vector<std::pair<std::uint32_t, std::string>> listed;
    for (const xml::Element& child : list->elements()) {
        std::optional<std::uint32_t> id;
        // Looks for the plain id by its exact name, so r:id is not taken for it.
        for (const auto& attribute : child.attrs)
            if (attribute.name == "id") {
                id = parse_u32(attribute.value);
                break;
            }
        auto rel = r_id(child);
        // Entries lacking a readable number or a relationship id are left out without an error.
        if (id && rel) listed.emplace_back(*id, *rel);
    }
    // Edits, notes and saving go by part, so two entries on one part could
    // never be saved; and each repeat would parse the part again, which lets
    // a tiny file list one slide until memory runs out.
    std::set<std::string> seen;
    // The part of each Id as Relationships::target finds it (the first
    // internal entry with the Id), found once for the whole list.
    std::unordered_map<std::string_view, std::optional<std::string>> targets;
    for (const xml::Element& entry : relationships.root().elements()) {
        auto entry_id = entry.is("Relationship") && opc::is_internal(entry) ? entry.attr("Id") : std::nullopt;
        // Repeated ids are skipped so that the first one holds. The keys can be views because the
        // relationships tree is not changed in this function.
        if (!entry_id || targets.contains(*entry_id)) continue;
        auto target = entry.attr("Target");
        // An entry without a Target is stored as having none, so a later duplicate cannot stand in
        // for it.
        targets.emplace(*entry_id, target ? std::optional(opc::resolve_target(relationships.dir(), *target)) : std::nullopt);
    }
    for (auto& [id, rel] : listed) {
        auto found = targets.find(rel);
        const auto part = found == targets.end() ? std::nullopt : found->second;
        if (!part) return fail(error(fmt::format("slide relationship {} has no target", rel)));
        if (!seen.insert(*part).second) return fail(error(fmt::format("slide part {} is listed twice", *part)));
        auto slide_root = TRY(read_xml(package, *part));
        if (!slide_root) return fail(error(fmt::format("missing slide part {}", *part)));
        auto slide_rels = TRY(opc::Relationships::load(package, *part));
        std::optional<Notes> notes;
        // Notes are optional: a missing notes part leaves the slide without them, but one that
        // does not parse fails the load.
        if (auto notes_part = slide_rels.by_kind("notesSlide")) {
            auto notes_root = TRY(read_xml(package, *notes_part));
            if (notes_root) {
                auto notes_rels = TRY(opc::Relationships::load(package, *notes_part));
                notes = Notes{*notes_part, std::move(*notes_root), std::move(notes_rels), false};
            }
        }
        slides.push_back(SlideEntry{rel, *part, std::move(*slide_root), std::move(slide_rels), std::move(notes), id,
                                    false, false});
    }
    return {};
}

std::vector<Layout> Presentation::layouts() const {
    // Masters in the presentation's own order; one it does not list goes last.
    std::vector<std::string> order;
    for (const std::string& id : ids_of_list(root.child("sldMasterIdLst")))
        if (auto part = relationships.target(id)) order.push_back(*part);
    std::vector<Layout> out;
    for (const auto& entry : layout_entries) {
        // The index starts as the number of listed masters, one past the last valid one: with two
        // listed, a layout of an unlisted master gets 2.
        Layout layout{entry.part, entry.name, entry.type, entry.master, {}, order.size()};
        if (auto at = std::ranges::find(order, entry.master); at != order.end())
            layout.master_index = std::size_t(at - order.begin());
        if (auto master = masters.find(entry.master); master != masters.end())
            if (const xml::Element* c_sld = master->second.child("cSld"))
                layout.master_name = std::string(c_sld->attr("name").value_or(""));
        out.push_back(std::move(layout));
    }
    return out;
}

// The pointer goes into layout_entries and holds until that list changes. Null means the slide
// names no layout or its layout was not loaded.
const LayoutEntry* Presentation::layout_of(const SlideEntry& entry) const {
    auto target = entry.relationships.by_kind("slideLayout");
    if (!target) return nullptr;
    auto found = std::ranges::find_if(layout_entries, [&](const LayoutEntry& l) { return l.part == *target; });
    return found == layout_entries.end() ? nullptr : &*found;
}

color::Palette Presentation::palette(std::size_t index) const {
    if (index >= slides.size()) return {};
    return palette_of(slides[index]);
}

// Tries the master behind the slide's layout, then the first listed master that has a palette,
// then any palette, and last an empty one, so a slide with broken links still gets colours where
// it can.
color::Palette Presentation::palette_of(const SlideEntry& entry) const {
    if (const LayoutEntry* layout = layout_of(entry))
        if (auto found = palettes.find(layout->master); found != palettes.end()) return found->second;
    // The first master in the presentation's own order, so the choice does
    // not depend on how part names sort.
    for (const std::string& id : ids_of_list(root.child("sldMasterIdLst")))
        if (auto part = relationships.target(id))
            if (auto found = palettes.find(*part); found != palettes.end()) return found->second;
    if (!palettes.empty()) return palettes.begin()->second;
    return {};
}

// Both a read error and an absent part come back as nullopt.
std::optional<std::string> Presentation::part_bytes(std::string_view part) const {
    auto bytes = package.read(part);
    if (!bytes) return std::nullopt;
    return *bytes;
}

// Takes the item from the views and returns it by value, so it stays usable after later edits.
Result<edit::SlideItem> Presentation::item(std::size_t slide, std::size_t index) const {
    if (slide >= views.size()) return fail(error(fmt::format("no slide {}", slide)));
    if (index >= views[slide].items.size()) return fail(error(fmt::format("no item {} on slide {}", index, slide)));
    return views[slide].items[index];
}

// Finds the prefixes the slide root uses for the drawing and relationship namespaces and binds
// those it lacks, so the call can change the slide's XML. Code that inserts elements with these
// prefixes has to call it first.
Prefixes Presentation::prefixes(std::vector<SlideEntry>& slides, std::size_t index) {
    xml::Element& slide_root = slides[index].root;
    Prefixes out;
    std::optional<std::string> drawing;
    for (const auto& attribute : slide_root.attrs)
        if (attribute.name.starts_with("xmlns:") && opc::same_name(attribute.value, drawing_ns)) {
            drawing = attribute.name.substr(6);
            break;
        }
    if (!drawing) {
        // The namespace is given in the form of the slide's own conformance, since strict and
        // transitional files use different names for it.
        xml::ensure_namespace(slide_root, "a", opc::in_terms(drawing_ns, slides[index].relationships.conformance()));
        drawing = "a";
    }
    out.drawing = *drawing;
    if (auto r = r_prefix(slide_root.attrs)) {
        out.relationships = *r;
    } else {
        xml::ensure_namespace(slide_root, "r", opc::in_terms(transitional_r, slides[index].relationships.conformance()));
        out.relationships = "r";
    }
    // Empty when the slide uses a default namespace; qualified then writes names without a colon.
    out.presentation = std::string(prefix_of(slide_root.name));
    return out;
}

UnsupportedContent Presentation::unsupported() const {
    UnsupportedContent out;
    for (const auto& target : relationships.internal_targets())
        if (opc::kind_of(target.type) == "vbaProject") out.macros = true;
    std::set<std::string, std::less<>> seen;
    for (const SlideEntry& entry : slides)
        for (const auto& target : entry.relationships.internal_targets()) {
            // A part counts once however many slides or relationships lead to it. A movie with
            // both a video and a media relationship is one item of media.
            if (!seen.insert(target.part).second) continue;
            // The kinds starting with "chart" are counted together. Of the several parts that make
            // up a diagram just the data part is counted, so one diagram adds one.
            const std::string_view kind = opc::kind_of(target.type);
            if (kind.starts_with("chart"))
                ++out.charts;
            else if (kind == "video" || kind == "audio" || kind == "media")
                ++out.media;
            else if (kind == "oleObject" || kind == "package")
                ++out.embedded;
            else if (kind == "diagramData")
                ++out.diagrams;
        }
    return out;
}

} // namespace core::document::presentation
