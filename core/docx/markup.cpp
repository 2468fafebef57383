/*
 * Builds, edits and searches WordprocessingML elements, changing stored markup as little as it
 * can. Editing helpers put properties in schema order, adjust toggles, lengths and revision heads,
 * and mostly leave an element alone when it already says what is wanted. Wrapper helpers look
 * through content controls to the children inside and can rebuild the same controls round new
 * children. Reading helpers gather visible text and link anchors, and FieldLinks follows field
 * characters run child by run child to the hyperlink in force. Comparison helpers tell whether
 * paragraphs match.
 */
#include "core/docx/markup.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "core/docx/property_readers.hpp"
#include "core/package/xml.hpp"
#include "core/text/ascii.hpp"

namespace core::document::docx {
namespace {

// The position in each of these lists is the sort key order_key returns, so moving a name moves
// the element in sorted markup.
constexpr std::string_view run_order[] = {
    "rStyle", "rFonts", "b", "bCs", "i", "iCs", "caps", "smallCaps", "strike", "dstrike", "outline", "shadow", "emboss",
    "imprint", "noProof", "snapToGrid", "vanish", "webHidden", "color", "spacing", "w", "kern", "position", "sz",
    "szCs", "highlight", "u", "effect", "bdr", "shd", "fitText", "vertAlign", "rtl", "cs", "em", "lang",
    "eastAsianLayout", "specVanish", "oMath", "rPrChange"};
constexpr std::string_view paragraph_order[] = {
    "pStyle", "keepNext", "keepLines", "pageBreakBefore", "framePr", "widowControl", "numPr", "suppressLineNumbers",
    "pBdr", "shd", "tabs", "suppressAutoHyphens", "kinsoku", "wordWrap", "overflowPunct", "topLinePunct",
    "autoSpaceDE", "autoSpaceDN", "bidi", "adjustRightInd", "snapToGrid", "spacing", "ind", "contextualSpacing",
    "mirrorIndents", "suppressOverlap", "jc", "textDirection", "textAlignment", "textboxTightWrap", "outlineLvl",
    "divId", "cnfStyle", "rPr", "sectPr", "pPrChange"};
constexpr std::string_view cell_order[] = {
    "cnfStyle", "tcW", "gridSpan", "hMerge", "vMerge", "tcBorders", "shd", "noWrap", "tcMar", "textDirection",
    "tcFitText", "vAlign", "hideMark", "headers", "cellIns", "cellDel", "cellMerge", "tcPrChange"};
constexpr std::string_view section_order[] = {
    "headerReference", "footerReference", "footnotePr", "endnotePr", "type", "pgSz", "pgMar", "paperSrc",
    "pgBorders", "lnNumType", "pgNumType", "cols", "formProt", "vAlign", "noEndnote", "titlePg", "textDirection",
    "bidi", "rtlGutter", "docGrid", "printerSettings", "sectPrChange"};

constexpr std::string_view relationships_namespace = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view drawing_namespace = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";

// Text nodes and names missing from the list both get the list's size as key and so sort behind
// the known elements.
std::size_t order_key(const xml::Node& node, std::span<const std::string_view> order) {
    const auto* element = node.element();
    if (!element)
        return order.size();
    // Header and footer references are one choice in the schema, in any order among themselves.
    auto name = element->local() == "footerReference" ? std::string_view("headerReference") : element->local();
    auto found = std::ranges::find(order, name);
    return static_cast<std::size_t>(found - order.begin());
}

bool same_native(const Box<Native>& a, const Box<Native>& b) { return a == b; }

bool same_format(const ParagraphFormat& a, const ParagraphFormat& b) {
    // Float fields compare as floats, so NaN never equals itself.
    return a == b;
}

// Runs refer to pictures by index into their own document's list, so the pictures are compared,
// not the indexes: image 0 on one side equals image 3 on the other if the two pictures are equal.
bool same_runs(const Run& a, std::span<const Image> a_images, const Run& b, std::span<const Image> b_images) {
    auto image_of = [](const Run& run, std::span<const Image> images) -> const Image* {
        // An index past the list counts as no picture.
        return run.image && *run.image < images.size() ? &images[*run.image] : nullptr;
    };
    const auto* a_image = image_of(a, a_images);
    const auto* b_image = image_of(b, b_images);
    if (a_image || b_image) {
        if (!a_image || !b_image || !(*a_image == *b_image))
            return false;
    }
    // The indexes are cleared on copies, or equal pictures at different places would make the runs
    // differ.
    auto a_rest = a;
    auto b_rest = b;
    a_rest.image.reset();
    b_rest.image.reset();
    return a_rest == b_rest;
}

} // namespace

const std::span<const std::string_view> run_property_order = run_order;
const std::span<const std::string_view> paragraph_property_order = paragraph_order;
const std::span<const std::string_view> cell_property_order = cell_order;
const std::span<const std::string_view> section_property_order = section_order;

// Children already in order are not moved. The sort is stable, so elements with the same key, such
// as several header and footer references, keep their order.
void sort_by_schema(std::vector<xml::Node>& children, std::span<const std::string_view> order) {
    bool sorted = std::ranges::is_sorted(children, {}, [&](const xml::Node& node) { return order_key(node, order); });
    if (!sorted)
        std::ranges::stable_sort(children, {}, [&](const xml::Node& node) { return order_key(node, order); });
}

void remove_children(std::vector<xml::Node>& children, const std::function<bool(const xml::Element&)>& remove) {
    // Looks at direct children only, and text nodes stay whatever the predicate says.
    std::erase_if(children, [&](const xml::Node& node) { return node.element() && remove(*node.element()); });
}

// Matches by local name, so an attribute goes whatever prefix it was written with.
void remove_attrs(std::vector<xml::Attribute>& attrs, std::initializer_list<std::string_view> local_names) {
    std::erase_if(attrs, [&](const xml::Attribute& attribute) {
        return std::ranges::find(local_names, xml::local(attribute.name)) != local_names.end();
    });
}

// Drops a child that edits have left without attributes and content; one that still holds either
// stays.
void prune(xml::Element& element, std::string_view local_name) {
    remove_children(element.children, [&](const xml::Element& child) {
        return child.is(local_name) && child.attrs.empty() && child.children.empty();
    });
}

std::vector<float> grid_widths(const xml::Element& grid) {
    std::vector<float> out;
    for (const auto& column : grid.elements()) {
        if (column.is("gridCol"))
            out.push_back(twips(column, "w").value_or(0.0f));
    }
    return out;
}

// The element without its content, but with the children whose names end in "Pr", such as sdtPr or
// rPr, so that it can later be put round other content.
xml::Element wrapper_head(const xml::Element& element) {
    auto head = element.shallow();
    for (const auto& child : element.elements()) {
        auto name = child.local();
        if (name.size() >= 2 && name.ends_with("Pr"))
            head.children.emplace_back(child);
    }
    return head;
}

// The heads run from the outermost to the innermost. Wrapping starts from the last, so heads ins
// and hyperlink with an inner rPr give ins holding hyperlink holding w:r holding rPr.
std::optional<Native> run_native(std::span<const xml::Element> heads, const std::optional<xml::Element>& inner) {
    if (heads.empty() && !inner)
        return std::nullopt;
    xml::Element current("w:r");
    if (inner)
        current.push(*inner);
    for (auto head = heads.rbegin(); head != heads.rend(); ++head) {
        auto wrapped = *head;
        wrapped.push(std::move(current));
        current = std::move(wrapped);
    }
    return Native{.xml = current.to_xml(), .text = {}, .format = DocFormat::Docx};
}

xml::Element properties_only(const xml::Element& element, std::initializer_list<std::string_view> local_names) {
    auto out = element.shallow();
    for (const auto& child : element.elements()) {
        if (std::ranges::find(local_names, child.local()) != local_names.end())
            out.children.emplace_back(child);
    }
    return out;
}

// Looks through content controls and custom XML at any depth, so a table with one plain row and a
// control round two more gives three, in document order. It does not search inside a match, which
// keeps a nested table's rows out. The pointers lead into `element` and last only while its
// children stay put.
std::vector<const xml::Element*> content_children(const xml::Element& element, std::string_view local_name) {
    std::vector<const xml::Element*> out;
    for (const auto& child : element.elements()) {
        if (child.is(local_name)) {
            out.push_back(&child);
        } else if (child.is("sdt") || child.is("customXml")) {
            const auto* content = child.child("sdtContent");
            auto inner = content_children(content ? *content : child, local_name);
            out.insert(out.end(), inner.begin(), inner.end());
        }
    }
    return out;
}

namespace {

// sdtContent counts as a wrapper here because place_framed goes down one level at a time, while
// content_children steps from the control straight to its content.
bool is_wrapper(const xml::Element& element) { return element.is("sdt") || element.is("customXml") || element.is("sdtContent"); }
bool is_wrapper_property(const xml::Element& element) {
    return element.is("sdtPr") || element.is("sdtEndPr") || element.is("customXmlPr");
}

// Whether a control (or its content) holds children of `local_name`.
bool holds(const xml::Element& wrapper, std::string_view local_name) {
    const auto* content = wrapper.is("sdt") && wrapper.child("sdtContent") ? wrapper.child("sdtContent") : &wrapper;
    return !content_children(*content, local_name).empty();
}

// Into `into`, what `from` holds of `local_name` children and the controls
// round them, each such child given by `next`.
void place_framed(const xml::Element& from, xml::Element& into, std::string_view local_name,
                  const std::function<xml::Element()>& next) {
    for (const auto& child : from.elements()) {
        if (child.is(local_name)) {
            // Calls `next` once per matching child in document order, so the caller can hand out
            // replacements by counting.
            into.push(next());
        } else if (is_wrapper(child) && holds(child, local_name)) {
            // The shell takes the control's attributes and property children before its content is
            // placed, which keeps the properties ahead of the content. Controls that hold no such
            // child are left out.
            auto shell = child.shallow();
            for (const auto& part : child.elements())
                if (is_wrapper_property(part))
                    shell.push(part);
            place_framed(child, shell, local_name, next);
            into.push(std::move(shell));
        }
    }
}

bool wraps(const xml::Element& element, std::string_view local_name) {
    return std::ranges::any_of(element.elements(), [&](const xml::Element& child) {
        return is_wrapper(child) && holds(child, local_name);
    });
}

} // namespace

// The result holds the kept properties first, then the heads inside copies of the element's
// controls. Heads are used up in document order, and any beyond the number of places are dropped.
xml::Element framed_heads(const xml::Element& element, std::initializer_list<std::string_view> kept, std::string_view local_name,
                          std::vector<xml::Element> heads) {
    auto out = properties_only(element, kept);
    std::size_t k = 0;
    place_framed(element, out, local_name, [&] { return k < heads.size() ? std::move(heads[k++]) : xml::Element(element.name); });
    return out;
}

// Moves the children of `flat` into the controls of `frame`. Whatever else `flat` holds, such as
// properties, comes before them in the result.
xml::Element rewrap(xml::Element flat, const xml::Element& frame, std::string_view local_name) {
    if (!wraps(frame, local_name))
        return flat;
    std::vector<xml::Element> items;
    auto out = flat.shallow();
    for (auto& node : flat.children) {
        auto* element = node.element();
        if (element && element->is(local_name))
            items.push_back(std::move(*element));
        else
            out.children.push_back(std::move(node));
    }
    // With a different number of children there is no telling which belongs in which control, so
    // they are all added without any. Two rows more in the edited table, for example, lose the
    // controls but no row.
    if (items.size() != content_children(frame, local_name).size()) {
        for (auto& item : items)
            out.push(std::move(item));
        return out;
    }
    std::size_t k = 0;
    // Indexing by k relies on the equal counts checked above.
    place_framed(frame, out, local_name, [&] { return std::move(items[k++]); });
    return out;
}

namespace {

// The branch of mc:AlternateContent that is content (ECMA-376 Part 3, 10.2):
// the first Choice whose Requires this reader understands, none of them
// here, so the Fallback; nothing without one.
const xml::Element* alternate_branch(const xml::Element& alternate) {
    return alternate.child("Fallback");
}

} // namespace

// Searches depth first, so a match nested in an earlier child is found before a direct child
// further on. The element itself is not tested.
const xml::Element* find_content(const xml::Element& element, std::string_view local_name) {
    if (element.is("AlternateContent")) {
        const auto* branch = alternate_branch(element);
        return branch ? find_content(*branch, local_name) : nullptr;
    }
    for (const auto& child : element.elements()) {
        if (child.is(local_name))
            return &child;
        if (const auto* found = find_content(child, local_name))
            return found;
    }
    return nullptr;
}

namespace {

void collect_outer(const xml::Element& element, std::string_view local_name, std::vector<const xml::Element*>& out) {
    // Following a single branch keeps content that the choice and the fallback both carry from
    // being listed twice.
    if (element.is("AlternateContent")) {
        if (const auto* branch = alternate_branch(element))
            collect_outer(*branch, local_name, out);
        return;
    }
    for (const auto& child : element.elements()) {
        // Does not go below a match, so a text box inside a listed text box is not listed on its
        // own.
        if (child.is(local_name))
            out.push_back(&child);
        else
            collect_outer(child, local_name, out);
    }
}

} // namespace

std::vector<const xml::Element*> outer_contents(const xml::Element& element, std::string_view local_name) {
    std::vector<const xml::Element*> out;
    collect_outer(element, local_name, out);
    return out;
}

namespace {

// The visible text; with `anchors`, the anchor of each line's first hyperlink
// too, `line` counting the lines begun.
void walk_visible(const xml::Element& element, std::string& out, std::vector<std::string>* anchors,
                  std::size_t& line) {
    if (element.is("AlternateContent")) {
        if (const auto* branch = alternate_branch(element))
            walk_visible(*branch, out, anchors, line);
        return;
    }
    for (const auto& child : element.elements()) {
        if (child.is("t")) {
            child.append_text(out);
        } else if (child.is("tab")) {
            out += '\t';
        } else {
            // A line begins only when there is text before it that does not already end one, so
            // empty paragraphs add no blank lines and the first adds no leading break. `line`
            // moves with the break to keep the anchors matched to their lines.
            if (child.is("p") && !out.empty() && out.back() != '\n') {
                out += '\n';
                ++line;
            }
            if (auto anchor = anchors && child.is("hyperlink") ? child.attr("anchor") : std::nullopt;
                anchor && !anchor->empty()) {
                if (anchors->size() <= line)
                    anchors->resize(line + 1);
                if ((*anchors)[line].empty())
                    (*anchors)[line] = "#" + std::string(*anchor);
            }
            walk_visible(child, out, anchors, line);
        }
    }
}

} // namespace

void append_visible(const xml::Element& element, std::string& out) {
    std::size_t line = 0;
    walk_visible(element, out, nullptr, line);
}

std::string visible_text(const xml::Element& element) {
    std::string out;
    append_visible(element, out);
    return out;
}

namespace {

// The words of a field instruction; a quoted argument is one word, quotes off.
std::vector<std::string> instruction_words(std::string_view instruction) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < instruction.size()) {
        if (instruction[at] == ' ' || instruction[at] == '\t') {
            ++at;
        } else if (instruction[at] == '"') {
            // An unclosed quote takes the rest of the instruction as its word; `at` then passes
            // the end and the loop stops.
            auto close = instruction.find('"', at + 1);
            auto end = close == std::string_view::npos ? instruction.size() : close;
            words.emplace_back(instruction.substr(at + 1, end - at - 1));
            at = end + 1;
        } else {
            // A quote ends a bare word even without a space before it, so \l"top" gives the words
            // \l and top.
            auto end = instruction.find_first_of(" \t\"", at);
            if (end == std::string_view::npos)
                end = instruction.size();
            words.emplace_back(instruction.substr(at, end - at));
            at = end;
        }
    }
    return words;
}

} // namespace

// Brings a stored head in line with the revision's kind and author, and touches neither its id nor
// its date. The name is replaced only when the kind differs, so a matching head keeps its own
// prefix.
void reconcile_revision(xml::Element& head, const Revision& revision) {
    std::string wanted = revision.kind == RevisionKind::Insertion ? "ins" : "del";
    std::string author = revision.author ? *revision.author->name() : std::string();
    if (head.local() != wanted)
        head.name = "w:" + wanted;
    if (auto stored = head.attr("author")) {
        if (*stored != author) {
            remove_attrs(head.attrs, {"author"});
            head.set_attr("w:author", author);
        }
    } else if (!author.empty()) {
        // Reached when the head stores no author; with none known either, it stays without the
        // attribute.
        head.set_attr("w:author", author);
    }
}

// The author is written even when unknown, as an empty string, while the date is left out when
// there is none.
xml::Element revision_head(const Revision& revision, std::string_view id) {
    auto head = wel(revision.kind == RevisionKind::Insertion ? "ins" : "del")
                    .with_attr("w:id", id)
                    .with_attr("w:author", revision.author ? *revision.author->name() : std::string());
    if (revision.date)
        head.set_attr("w:date", *revision.date->name());
    return head;
}

// The first word that is neither a switch nor a switch's argument is the address. HYPERLINK
// "page.htm" \l "part" gives page.htm#part, and \l "part" alone gives #part.
std::optional<std::string> hyperlink_target(std::string_view instruction) {
    auto words = instruction_words(instruction);
    if (words.empty() || !text::equals_ignoring_ascii_case(words[0], "HYPERLINK"))
        return std::nullopt;
    std::string address;
    std::string location;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const auto& word = words[i];
        if (word.size() == 2 && word[0] == '\\') {
            // \l names the location; \o and \t take a tip and a frame, \m and \n nothing.
            char letter = static_cast<char>(word[1] | 0x20);
            // The argument is stepped over with its switch; otherwise the text of a tip standing
            // before the address would be taken for the address.
            if ((letter == 'l' || letter == 'o' || letter == 't') && i + 1 < words.size()) {
                if (letter == 'l')
                    location = words[i + 1];
                ++i;
            }
        } else if (address.empty()) {
            address = word;
        }
    }
    if (address.empty() && location.empty())
        return std::nullopt;
    return location.empty() ? address : address + "#" + location;
}

// Must be fed the children of the runs in document order, since the stack of open fields is the
// only record of where the text stands.
void FieldLinks::step(const xml::Element& run_child) {
    // Deeper than any real document nests fields: the rest is not followed.
    constexpr std::size_t deepest = 32;
    // Deleted in a tracked change, the instruction is w:delInstrText.
    if (run_child.is("instrText") || run_child.is("delInstrText")) {
        // An instruction may be split over several runs, so its pieces are joined until the
        // separator; after that the field shows its result and the instruction is closed.
        if (!m_open.empty() && !m_open.back().shown)
            m_open.back().instruction += run_child.text();
        return;
    }
    if (!run_child.is("fldChar"))
        return;
    auto type = run_child.attr("fldCharType").value_or("");
    if (type == "begin" && m_open.size() < deepest)
        m_open.push_back({});
    else if (type == "separate" && !m_open.empty())
        m_open.back().shown = true;
    else if (type == "end" && !m_open.empty())
        m_open.pop_back();
}

// Asks from the innermost field outwards, so a page number field inside a hyperlink's result still
// gives the outer target. If a field on the way has not reached its separator, the text belongs to
// an instruction and is no link.
std::optional<std::string> FieldLinks::link() const {
    for (auto open = m_open.rbegin(); open != m_open.rend(); ++open) {
        if (!open->shown)
            return std::nullopt;
        if (auto target = hyperlink_target(open->instruction))
            return target;
    }
    return std::nullopt;
}

// The index in the result is the line number in the text append_visible would build from nothing.
std::vector<std::string> visible_anchors(const xml::Element& element) {
    std::string out;
    std::size_t line = 0;
    std::vector<std::string> anchors;
    walk_visible(element, out, &anchors, line);
    return anchors;
}

// A new child goes last, so its parent may need sort_by_schema afterwards. The reference points
// into the element's children and does not survive adding another.
xml::Element& child_entry(xml::Element& element, std::string_view local_name) {
    if (auto* found = element.child(local_name))
        return *found;
    element.push(wel(local_name));
    return *element.children.back().element();
}

// Treats the listed names as one setting. When the setting already holds, nothing changes, so the
// stored element keeps its form and attributes.
void apply_toggle(xml::Element& run_properties, std::initializer_list<std::string_view> names, bool on,
                  xml::Element new_element) {
    auto listed = [&](const xml::Element& child) { return std::ranges::find(names, child.local()) != names.end(); };
    bool present = std::ranges::any_of(run_properties.elements(), [&](const xml::Element& child) {
        return listed(child) && is_on(child);
    });
    if (on && !present) {
        // Elements that are present but off go first, or they would stand beside the new one and
        // contradict it.
        remove_children(run_properties.children, listed);
        run_properties.push(std::move(new_element));
    } else if (!on && present) {
        // Only the elements that are on are removed: an explicit off stays, and with it its effect
        // against a style that turns the setting on.
        remove_children(run_properties.children, [&](const xml::Element& child) { return listed(child) && is_on(child); });
    }
}

void set_twips(xml::Element& element, std::string_view attribute, float points) {
    if (auto stored = element.attr(attribute)) {
        // The sign of the stored value is ignored: -1440 is 72 points in size, so it stays when 72
        // is asked for. The tolerance of 0.01 is below the 0.05 points of one twentieth.
        if (auto value = parse_float(*stored); value && std::fabs(std::fabs(*value / 20.0f) - points) < 0.01f)
            return;
    }
    double twentieths = std::round(static_cast<double>(points) * 20.0);
    std::int64_t written = 0;
    // Converting NaN or an out-of-range double to an integer is undefined, so those cases are
    // settled first. The bound is 2 to the 63rd, one more than the largest int64, hence >= and not
    // >. In the normal case 12.5 points give 250.
    if (std::isnan(twentieths))
        written = 0;
    else if (twentieths >= 9.2233720368547758e18)
        written = std::numeric_limits<std::int64_t>::max();
    else if (twentieths <= -9.2233720368547758e18)
        written = std::numeric_limits<std::int64_t>::min();
    else
        written = static_cast<std::int64_t>(twentieths);
    element.set_attr(fmt::format("w:{}", attribute), std::to_string(written));
}

// The level comes before the number id because the schema fixes that order.
xml::Element num_pr(std::string_view num_id, std::uint8_t level) {
    return wel("numPr")
        .with_child(wel("ilvl").with_attr("w:val", std::to_string(level)))
        .with_child(wel("numId").with_attr("w:val", num_id));
}

xml::Element run_with(std::optional<xml::Element> run_properties, std::vector<xml::Element> children) {
    auto run = wel("r");
    // Run properties have to come before any content of the run.
    run.extend_elements(std::move(run_properties));
    run.extend_elements(std::move(children));
    return run;
}

// Cuts the text at characters that have their own element: "a" tab "b" becomes a text, a w:tab and
// a text in one run. Empty text gives a run with its properties alone.
xml::Element text_run(std::string_view text, std::optional<xml::Element> run_properties, std::string_view text_element) {
    struct Special {
        std::string_view character;
        std::string_view element; // empty: dropped
    };
    static constexpr Special specials[] = {
        {"\t", "tab"}, {"\n", "br"}, {"\xE2\x80\xA8", "br"}, {"\xC2\xAD", "softHyphen"},
        {"\xE2\x80\x91", "noBreakHyphen"}, {"\xEF\xBF\xBC", ""},
    };
    std::vector<xml::Element> pieces;
    std::string pending;
    auto flush = [&] {
        if (pending.empty())
            return;
        // Only whitespace at either end needs keeping; inside a text it shows as it is.
        auto element = wel(text_element);
        constexpr std::string_view whitespace = " \t\r\n";
        // The early return above guarantees that front and back exist.
        if (whitespace.find(pending.front()) != std::string_view::npos || whitespace.find(pending.back()) != std::string_view::npos)
            element.set_attr("xml:space", "preserve");
        pieces.push_back(std::move(element).with_text(pending));
        pending.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        // Compares bytes at each position. In UTF-8 a sequence cannot match from the middle of
        // another character, so copying the rest byte by byte is sound.
        auto special = std::ranges::find_if(specials, [&](const Special& s) { return text.substr(i).starts_with(s.character); });
        if (special == std::end(specials)) {
            pending += text[i++];
            continue;
        }
        // The text gathered so far has to be written before the special element, or the two would
        // change places.
        flush();
        if (!special->element.empty())
            pieces.push_back(wel(special->element));
        i += special->character.size();
    }
    flush();
    return run_with(std::move(run_properties), std::move(pieces));
}

// Declares the prefixes on the root so that the elements placed below can use them without
// declaring their own.
xml::Element part_root(std::string_view local_name) {
    auto root = wel(local_name);
    xml::ensure_namespace(root, "w", word_namespace);
    xml::ensure_namespace(root, "r", relationships_namespace);
    xml::ensure_namespace(root, "wp", drawing_namespace);
    return root;
}

xml::Element wel(std::string_view local_name) { return xml::Element(fmt::format("w:{}", local_name)); }

// Any further attribute or child makes this false, so an element that says more than its val is
// not mistaken for a plain one.
bool only_val(const xml::Element& element, std::string_view value) {
    return element.children.empty() && element.attrs.size() == 1 && xml::local(element.attrs[0].name) == "val"
        && element.attrs[0].value == value;
}

bool is_shading(const xml::Element& element, Rgb color) {
    // Exactly three attributes, so a shading that also carries theme attributes does not match.
    if (!element.is("shd") || !element.children.empty() || element.attrs.size() != 3)
        return false;
    // Upper-case digits, compared as text: pure red is FF0000, and a stored ff0000 does not match.
    auto fill = fmt::format("{:02X}{:02X}{:02X}", color.red, color.green, color.blue);
    return element.attr("val") == "clear" && element.attr("color") == "auto" && element.attr("fill") == fill;
}

// Covers the element and all its descendants with an explicit stack, so deep nesting costs no call
// depth. Ids that are not numbers count as zero, and so does a tree without any.
std::uint64_t max_annotation_id(const xml::Element& element) {
    std::uint64_t largest = 0;
    std::vector<const xml::Element*> stack{&element};
    while (!stack.empty()) {
        const auto* current = stack.back();
        stack.pop_back();
        // Asks for the prefixed name, so the relationship ids in r:id are not mixed in.
        if (auto id = current->qattr("w:id"))
            largest = std::max(largest, parse_u64(*id).value_or(0));
        for (const auto& child : current->elements())
            stack.push_back(&child);
    }
    return largest;
}

// Compares run by run, so the same text split into different runs counts as different. A NaN in a
// format makes a paragraph differ even from itself.
bool same_paragraphs(std::span<const Paragraph> a, std::span<const Image> a_images, std::span<const Paragraph> b,
                     std::span<const Image> b_images) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The equal run counts checked here are what lets the loop below index both sides.
        if (!same_format(a[i].format, b[i].format) || !same_native(a[i].native, b[i].native)
            || a[i].runs.size() != b[i].runs.size())
            return false;
        for (std::size_t r = 0; r < a[i].runs.size(); ++r) {
            if (!same_runs(a[i].runs[r], a_images, b[i].runs[r], b_images))
                return false;
        }
    }
    return true;
}

} // namespace core::document::docx
