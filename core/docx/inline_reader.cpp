// A paragraph's inline content: runs, page-number fields (simple and complex),
// wrappers read in place, range markers, and everything else kept whole.
#include "core/docx/reader.hpp"

#include <fmt/format.h>

#include "core/docx/markup.hpp"

namespace core::document::docx {
namespace {

// Flattens the inline children of an element into a list of pieces in document order.
// inline_content() walks the siblings and calls itself for wrappers, handing down a Scope with the
// chain of enclosing wrapper heads and the link in effect, so a piece carries its surroundings
// with it. Page-number fields become one atom through field_run(), and elements it does not know
// become atoms through scoped_atom(). Markers met after content wait in PendingMarkers, which all
// levels share, until place_markers() puts them among the pieces.
constexpr std::string_view marker_names[] = {
    "bookmarkStart", "bookmarkEnd", "commentRangeStart", "commentRangeEnd", "permStart", "permEnd",
    "moveFromRangeStart", "moveFromRangeEnd", "moveToRangeStart", "moveToRangeEnd"};
constexpr std::string_view wrapper_names[] = {"hyperlink", "ins", "del", "smartTag", "customXml", "fldSimple",
                                              "dir", "bdo", "moveTo"};

bool in(std::span<const std::string_view> names, std::string_view name) {
    return std::ranges::find(names, name) != names.end();
}

// field_run() compares the whole string, spaces included: " PAGE " matches and "PAGE" does not.
std::string_view canonical_instruction(Field kind) { return kind == Field::Page ? " PAGE " : " NUMPAGES "; }

struct ComplexField {
    std::string instruction;
    std::size_t last; // index of the run holding the "end"
};

// Follows fldChar begin / instrText / separate / end from the run at `first`
// over its following siblings; none when the markup is not one whole field.
std::optional<ComplexField> complex_field(const std::vector<const xml::Element*>& siblings, std::size_t first) {
    enum class State { None, Instruction, Result, Ended } state = State::None;
    std::string instruction;
    for (std::size_t i = first; i < siblings.size(); ++i) {
        const auto& sibling = *siblings[i];
        // These may stand between the runs of a field without breaking it.
        if (sibling.is("proofErr") || sibling.is("lastRenderedPageBreak"))
            continue;
        if (!sibling.is("r"))
            return std::nullopt;
        for (const auto& child : sibling.elements()) {
            if (child.is("rPr"))
                continue;
            // Empty for a child that is not a fldChar, so the comparisons below fail for it and it
            // counts as other content.
            auto type = child.is("fldChar") ? child.attr("fldCharType") : std::nullopt;
            switch (state) {
            case State::None:
                if (type != "begin")
                    return std::nullopt;
                state = State::Instruction;
                break;
            case State::Instruction:
                // An instruction may be split over runs: " PA" and "GE " join to " PAGE ".
                if (child.is("instrText"))
                    instruction += child.text();
                else if (type == "separate")
                    state = State::Result;
                else if (type == "end")
                    state = State::Ended;
                else
                    return std::nullopt;
                break;
            case State::Result:
                // The shown result, such as an old page number, is passed over because the field's
                // atom stands for it. A second begin in here means a nested field, which is
                // refused.
                if (!child.is("fldChar"))
                    break;
                if (type != "end")
                    return std::nullopt;
                state = State::Ended;
                break;
            // The caller skips the whole run that holds the end, so anything after the end in that
            // run would be lost. Refusing keeps the runs as they are.
            case State::Ended: return std::nullopt;
            }
        }
        if (state == State::None)
            return std::nullopt;
        if (state == State::Ended)
            return ComplexField{std::move(instruction), i};
    }
    return std::nullopt;
}

} // namespace

Run Reader::scoped_atom(Native native, const Scope& scope) {
    Run atom;
    // The text is just a placeholder; the content sits in native. Revision and wrapper are both
    // derived from the chain, so an atom inside an ins or a hyperlink keeps that context.
    atom.text = atom_text;
    atom.native = std::move(native);
    atom.revision = revision_of(scope.chain);
    atom.wrapper = run_native(scope.chain, std::nullopt);
    atom.style.link = scope.link;
    return atom;
}

Run Reader::field_run(Field kind, xml::Element head, const xml::Element* first_run, const Scope& scope) const {
    std::optional<xml::Element> properties;
    // The field takes its formatting from one run: the one with the begin for a complex field, the
    // first r child for a simple one. A field without runs has no properties.
    if (first_run) {
        if (const auto* rpr = first_run->child("rPr"))
            properties = *rpr;
    }
    auto style = run_style(properties, scope.link);
    Scope chained = scope;
    // A head with nothing but the canonical instruction can be rebuilt from the kind, so it is not
    // stored. Any other, for instance " PAGE \* MERGEFORMAT ", goes onto the chain so its exact
    // wording is kept. This is worked out before head is moved from.
    bool plain = head.children.empty() && head.attrs.size() == 1 && xml::local(head.attrs[0].name) == "instr"
        && head.attrs[0].value == canonical_instruction(kind);
    if (!plain)
        chained.chain.push_back(std::move(head));
    Run run;
    run.text = atom_text;
    run.field = kind;
    run.style = style;
    run.revision = revision_of(scope.chain);
    run.wrapper = chain_native(m_parts, chained, std::move(properties), false);
    return run;
}

Result<void> Reader::inline_content(const xml::Element& element, const Scope& scope, std::vector<Piece>& pieces,
                                    PendingMarkers& markers) {
    // Markers already waiting belong to the enclosing level, which places them.
    const auto base = markers.markers.end.size();
    std::vector<const xml::Element*> children;
    for (const auto& child : element.elements())
        children.push_back(&child);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const auto& child = *children[i];
        auto name = child.local();
        auto before = pieces.size();
        auto waiting = markers.markers.end.size(); // markers that stand before this child
        if (name == "r") {
            auto field = complex_field(children, i);
            auto kind = field ? field_kind(field->instruction) : std::nullopt;
            if (kind) {
                auto head = wel("fldSimple").with_attr("w:instr", field->instruction);
                pieces.push_back({field_run(*kind, std::move(head), &child, scope), false});
                // Jumps to the run with the end; the loop's own increment then moves past it.
                i = field->last;
            } else {
                // Text a link field shows is that link; the field's own runs stay as they are.
                std::optional<std::string> shown_link;
                bool text = false;
                for (const auto& part : child.elements()) {
                    if ((part.is("t") || part.is("delText")) && !text) {
                        text = true;
                        // The link is taken at the run's first text, before later parts step the
                        // field state, so an end in the same run does not lose it. m_fields
                        // outlives the run, which lets a field begun in an earlier run supply the
                        // link.
                        shown_link = m_fields.link();
                    }
                    m_fields.step(part);
                }
                // An enclosing hyperlink wins over the link of a field.
                if (shown_link && !scope.link) {
                    Scope linked = scope;
                    linked.link = Symbol(*shown_link);
                    TRY(run(child, linked, pieces));
                } else {
                    TRY(run(child, scope, pieces));
                }
            }
        } else if (name == "pPr" || name == "proofErr" || name == "lastRenderedPageBreak") {
            continue;
        } else if (in(marker_names, name)) {
            meet_marker(child);
            bool after_content = !pieces.empty();
            if (after_content) {
                Native kept{.xml = child.to_xml(), .text = {}, .format = DocFormat::Docx};
                if (auto names = bookmark_names(child))
                    kept.names = std::move(*names);
                // The atom and the marker's entry in the end list must be added together, as
                // place_markers() removes the same index range from both. A marker before any
                // piece gets no atom.
                markers.atoms.push_back(scoped_atom(std::move(kept), scope));
            }
            markers.markers.push(child, after_content);
            continue;
        } else if (name == "fldSimple" && child.attr("instr").and_then(field_kind)) {
            // Other simple fields fall through to the wrappers, where their content is read in
            // place.
            const auto* first = child.child("r");
            pieces.push_back({field_run(*child.attr("instr").and_then(field_kind), wrapper_head(child), first, scope), false});
        } else if (in(wrapper_names, name)) {
            Scope inner = scope;
            auto head = wrapper_head(child);
            if (name == "hyperlink") {
                // The fragment w:anchor gives joins the target; alone it leads to a bookmark.
                auto anchor = head.attr("anchor");
                // A target page.html with anchor top gives page.html#top; the anchor alone gives
                // #top.
                std::string fragment = anchor && !anchor->empty() ? "#" + std::string(*anchor) : std::string();
                if (auto id = head.attr("id")) {
                    if (auto target = relationships().external(*id)) {
                        // Once the link holds the target, the id is dropped from the head. An id
                        // that does not resolve stays there, and the outer link remains in effect.
                        remove_attrs(head.attrs, {"id"});
                        inner.link = Symbol(std::string(*target) + fragment);
                    }
                } else if (!fragment.empty()) {
                    inner.link = Symbol(fragment);
                }
            }
            inner.chain.push_back(std::move(head));
            TRY(inline_content(child, inner, pieces, markers));
        } else {
            auto native = Native{.xml = child.to_xml(), .text = visible_text(child), .format = DocFormat::Docx};
            pieces.push_back({scoped_atom(std::move(native), scope), false});
        }
        // Markers met after some content stay where they stood once more
        // content follows; only those after the last content close the paragraph.
        if (pieces.size() > before && waiting > base)
            place_markers(markers, base, waiting, pieces, before);
    }
    return {};
}

// Moves the atoms in the half-open range from first to last into pieces, in order, in front of
// index at. Their end entries go too, so these markers no longer count as closing the paragraph.
void Reader::place_markers(PendingMarkers& markers, std::size_t first, std::size_t last, std::vector<Piece>& pieces,
                           std::size_t at) {
    auto from = static_cast<std::ptrdiff_t>(first);
    auto to = static_cast<std::ptrdiff_t>(last);
    std::vector<Piece> kept;
    for (auto atom = markers.atoms.begin() + from; atom != markers.atoms.begin() + to; ++atom)
        kept.push_back({std::move(*atom), false});
    markers.atoms.erase(markers.atoms.begin() + from, markers.atoms.begin() + to);
    markers.markers.end.erase(markers.markers.end.begin() + from, markers.markers.end.begin() + to);
    pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(kept.begin()),
                  std::make_move_iterator(kept.end()));
}

} // namespace core::document::docx
