// Inline content of a paragraph: text with collapsed white space, spans,
// links, notes, comments, change marks, fields, pictures and kept markup.
#include "core/odt/reader.hpp"

#include <cstring>
#include <iterator>
#include <span>
#include <utility>

#include "core/odt/odt.hpp"
#include "core/package/native_helpers.hpp"
#include "core/text/base64.hpp"

namespace core::document::odt {
namespace {

// Matches the local name, whatever the prefix. read_inline sets these elements aside as markers
// instead of giving them a run straight away, since one at an edge of the paragraph belongs to the
// paragraph.
bool is_marker(const xml::Element& element) {
    static constexpr std::string_view names[] = {
        "bookmark", "bookmark-start", "bookmark-end", "reference-mark", "reference-mark-start",
        "reference-mark-end", "toc-mark", "toc-mark-start", "toc-mark-end", "user-index-mark",
        "user-index-mark-start", "user-index-mark-end", "alphabetical-index-mark",
        "alphabetical-index-mark-start", "alphabetical-index-mark-end"};
    return std::ranges::find(names, element.local()) != std::end(names);
}

// Fills the lists from bookmark elements; the other marks, such as toc-mark, add nothing, and
// neither does a bookmark with a missing or empty name. A point bookmark is listed as a start. A
// start found after the text is also listed as late, and an end found before it as early, so the
// unusual side is not lost.
void name_bookmarks(NativeNames& names, std::span<const xml::Element> markers, MarkSide side) {
    for (const auto& marker : markers) {
        auto name = marker.attr("name");
        if (!name || name->empty())
            continue;
        if (marker.is("bookmark") || marker.is("bookmark-start")) {
            names.bookmarks.emplace_back(*name);
            if (side == MarkSide::AfterText)
                names.late_starts.emplace_back(*name);
        } else if (marker.is("bookmark-end")) {
            names.bookmark_ends.emplace_back(*name);
            if (side == MarkSide::BeforeText)
                names.early_ends.emplace_back(*name);
        }
    }
}

std::optional<NativeNames> unless_empty(NativeNames names) {
    if (names.bookmarks.empty() && names.bookmark_ends.empty())
        return std::nullopt;
    return names;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// True when a run's link alone can say what the element says. One more attribute, a style name for
// instance, makes read_inline keep the element as a wrapper.
bool plain_link(const xml::Element& element) {
    return std::ranges::all_of(element.attrs, [](const xml::Attribute& attr) {
        return attr.name == "xlink:href" || (attr.name == "xlink:type" && attr.value == "simple");
    });
}

} // namespace

Run marker_run(const xml::Element& marker) {
    Run mark = object_run(marker);
    NativeNames names;
    name_bookmarks(names, std::span(&marker, 1), MarkSide::Inline);
    if (auto named = unless_empty(std::move(names)))
        mark.native->names = std::move(*named);
    return mark;
}

std::optional<NativeNames> bookmark_names(const package::Markers& paragraph) {
    NativeNames names;
    name_bookmarks(names, paragraph.start, MarkSide::BeforeText);
    name_bookmarks(names, paragraph.end, MarkSide::AfterText);
    return unless_empty(std::move(names));
}

// Gives a run its style, link, revision and wrapper from the context and the collector, then
// appends it. Marker runs are pushed directly and so get none of these. With keep_revision the run
// stays with the revision it came with, which read_change needs for the change mark itself.
void Reader::attach(Collector& collector, Run run, const Inline& context, bool keep_revision) const {
    // Markers met after some text stay where they stood once more follows;
    // only those after the last of it close the paragraph.
    for (const auto& marker : std::exchange(collector.markers.end, {}))
        collector.runs.push_back(marker_run(marker));
    const auto& props = context.props;
    run.style.bold = props.bold.value_or(false);
    run.style.italic = props.italic.value_or(false);
    run.style.underline = props.underline.value_or(false);
    run.style.strike = props.strike.value_or(false);
    run.style.size = props.size;
    run.style.color = props.color;
    run.style.font = props.font;
    run.style.highlight = props.highlight;
    run.style.vertical = props.vertical.value_or(baseline);
    run.style.code = props.code.value_or(false);
    run.style.link = context.link;
    if (!keep_revision)
        run.revision = collector.revision;
    auto chain = context.wrappers;
    // The innermost span is still just a style name here. It becomes a wrapper unless it says
    // nothing that run.style does not already say; a span directly inside another wrapped span is
    // kept without that test.
    if (context.span_style) {
        bool says_nothing = false;
        if (chain.empty() || !chain.back().is("span")) {
            const auto* entry = m_styles.get("text", *context.span_style);
            // The code style is modelled: a span of it, or over it, says no more than its run.
            if (entry && entry->automatic && (!entry->parent || is_code_text_style(*entry->parent))) {
                // If neither attributes nor children remain once the modelled formatting is
                // stripped, the span can be dropped. An automatic style whose parent is some style
                // other than the code style does not get this far and stays.
                auto rest = strip_modeled(entry->element);
                says_nothing = rest.attrs.empty() && rest.children.empty();
            } else if (is_code_text_style(*context.span_style)) {
                says_nothing = true;
            }
        }
        if (!says_nothing)
            chain.push_back(xml::Element("text:span").with_attr("text:style-name", *context.span_style));
    }
    if (!chain.empty()) {
        // The last entry is the innermost. Building outwards, a chain of a link and a span gives
        // the link element with the span inside it. chain is a copy, so moving out of it leaves
        // the context intact.
        xml::Element nested = std::move(chain.back());
        for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
            xml::Element outer = std::move(*it);
            outer.push(std::move(nested));
            nested = std::move(outer);
        }
        run.wrapper = Native{nested.to_xml(), "", DocFormat::Odt};
    }
    collector.runs.push_back(std::move(run));
}

// Walks the children in document order and recurses into spans and links with the same collector,
// so white space, markers and the current revision carry on across element borders.
Result<void> Reader::read_inline(const xml::Element& element, const Inline& context, Collector& collector) {
    for (const auto& node : element.children) {
        if (const auto* text = node.text()) {
            std::string out;
            for (char c : text->value) {
                // A row of blanks yields one space, also across nodes: "a " followed by a span
                // holding " b" gives "a " and "b". When space is already set at the start, leading
                // blanks vanish.
                if (blank(c)) {
                    if (!collector.space)
                        out += ' ';
                    collector.space = true;
                } else {
                    out += c;
                    collector.space = false;
                }
            }
            if (!out.empty())
                attach(collector, Run::plain(std::move(out)), context);
            continue;
        }
        const auto* child = node.element();
        if (!child)
            continue;
        if (child->is("span")) {
            if (auto style = child->attr("style-name")) {
                Inline inner;
                // The wrappers come from the surrounding context, while this span waits in
                // span_style until attach decides whether it needs one.
                inner.wrappers = context.enclosing();
                inner.span_style = std::string(*style);
                inner.props = m_styles.span(*style, context.props);
                inner.link = context.link;
                TRY(read_inline(*child, inner, collector));
            } else {
                TRY(read_inline(*child, context, collector));
            }
        } else if (child->is("a")) {
            auto href = child->attr("href");
            // A link element without an address leaves its runs with the link around it, if there
            // is one.
            std::optional<Symbol> target = href ? std::optional<Symbol>(Symbol(*href)) : context.link;
            if (plain_link(*child)) {
                Inline inner = context;
                inner.link = target;
                TRY(read_inline(*child, inner, collector));
            } else {
                Inline inner;
                inner.wrappers = context.enclosing();
                inner.wrappers.push_back(child->shallow());
                inner.props = context.props;
                inner.link = target;
                TRY(read_inline(*child, inner, collector));
            }
        } else if (child->is("s")) {
            collector.space = false;
            // These spaces are explicit, so they bypass the collapsing, and a blank after them is
            // kept too. A count of zero adds no run.
            if (auto count = space_count(*child); count > 0)
                attach(collector, Run::plain(std::string(count, ' ')), context);
        } else if (child->is("tab")) {
            collector.space = false;
            attach(collector, Run::plain("\t"), context);
        } else if (child->is("line-break")) {
            collector.space = false;
            attach(collector, Run::plain("\u2028"), context);
        } else if (child->is("soft-page-break")) {
        } else if (child->is("note")) {
            if (child->attr("note-class") == "footnote") {
                TRY(read_note(*child, context, collector));
            } else {
                // The markup stays as it is; views and other formats get the text.
                Endnote endnote;
                if (const auto* citation = child->child("note-citation"))
                    endnote.mark = citation->text();
                if (const auto* body = child->child("note-body"))
                    endnote.paragraphs = TRY(collect_outside_body(*body));
                // The body is read before this push, so endnotes found inside it already stand in
                // the list, and the index taken below is that of this one.
                endnotes.push_back(std::move(endnote));
                collector.space = false;
                Run reference = object_run(*child);
                reference.native->endnote = endnotes.size() - 1;
                attach(collector, std::move(reference), context);
            }
        } else if (child->is("annotation")) {
            TRY(read_comment(*child, context, collector));
        } else if (child->is("change") || child->is("change-start") || child->is("change-end")) {
            // Runs of deleted content take the revision of their deletion, so marks inside it must
            // not open or close insertions in m_changes.
            if (!m_in_deletion)
                TRY(read_change(*child, context, collector));
        } else if (is_marker(*child)) {
            // The flag tells whether a run came before: without one the marker belongs to the
            // start of the paragraph.
            collector.markers.push(*child, !collector.runs.empty());
        } else if (child->is("frame")) {
            collector.space = false;
            // A text box (a captioned picture's frame among them) keeps its
            // markup here; its paragraphs follow the paragraph, where other
            // formats show them.
            if (const auto* box = child->child("text-box")) {
                TRY(read_box(*box));
                Run anchor = object_run(*child);
                // The box's paragraphs are handed on separately through m_boxed; text left in the
                // anchor would show them twice.
                if (anchor.native)
                    anchor.native->text.clear();
                attach(collector, std::move(anchor), context);
            } else if (!TRY(read_frame(*child, context, collector))) {
                attach(collector, object_run(*child), context);
                // A picture the frame only links to, or an object, is named as such.
                if (!child->child("image") && !child->child("object") && !child->child("object-ole") && !child->child("plugin"))
                    lose_if_blank(*child);
            }
        } else {
            collector.space = false;
            auto form = field_of(*child);
            // A recognised field becomes one atom run. Unless its form is plain, the markup and
            // the visible text are kept beside it.
            if (form.kind) {
                Run run = Run::plain(std::string(atom_text));
                run.field = form.kind;
                if (!form.plain)
                    run.native = Native{child->to_xml(), visible_text(*child), DocFormat::Odt};
                attach(collector, std::move(run), context);
            } else if (is_shape(*child) && holds_paragraphs(*child)) {
                // A shape with paragraphs is how office suites draw a text
                // box: they follow the paragraph as a frame's text box's do.
                xml::Element box;
                // Just the text blocks are copied into a temporary box for read_box; the shape's
                // other parts stay in the markup that the anchor keeps.
                for (const auto& part : child->elements())
                    if (is_text_block(part))
                        box.push(part);
                TRY(read_box(box));
                Run anchor = object_run(*child);
                anchor.native->text.clear();
                attach(collector, std::move(anchor), context);
            } else {
                attach(collector, object_run(*child), context);
                if (is_shape(*child))
                    lose_if_blank(*child);
            }
        }
    }
    return {};
}

// An element with visible text is represented by that text, so a loss is noted just for one that
// would show nothing.
void Reader::lose_if_blank(const xml::Element& element) {
    if (visible_text(element).empty())
        losses.note(package::drawing_shapes, 1, Kept::ByMarkup);
}

// The content goes to note.paragraphs, while native keeps a skeleton: the note element with
// shallow copies of its citation and body. The run holds an atom and the index of the note, taken
// after the push because reading the body may have added notes of its own.
Result<void> Reader::read_note(const xml::Element& element, const Inline& context, Collector& collector) {
    collector.space = false;
    Note note;
    if (const auto* body = element.child("note-body"))
        note.paragraphs = TRY(collect_outside_body(*body));
    xml::Element skeleton = element.shallow();
    if (const auto* citation = element.child("note-citation"))
        skeleton.push(citation->shallow());
    if (const auto* body = element.child("note-body"))
        skeleton.push(body->shallow());
    note.native = Native{skeleton.to_xml(), "", DocFormat::Odt};
    notes.push_back(std::move(note));
    Run run = Run::plain(std::string(atom_text));
    run.note = notes.size() - 1;
    attach(collector, std::move(run), context);
    return {};
}

Result<void> Reader::read_comment(const xml::Element& element, const Inline& context, Collector& collector) {
    collector.space = false;
    Comment comment;
    // A picture comment's pictures join the document's; its markup keeps their frames.
    for (const auto* frame : element.descendants("frame")) {
        // This collector is thrown away, since the picture needs no run here. read_frame has put
        // the picture at the end of images when it returns true, so its index is the last one.
        Collector pictures;
        if (frame->child("image") && TRY(read_frame(*frame, Inline{}, pictures)))
            comment.images.push_back(images.size() - 1);
    }
    comment.id = std::string(element.attr("name").value_or(""));
    if (const auto* creator = element.child("creator"))
        comment.author = creator->text();
    const auto* date = element.child("date");
    if (date)
        comment.date = known_date(date->text());
    comment.text = annotation_text(element);
    comments.push_back(std::move(comment));
    // A date of zeros is no date: the kept markup goes without it, as the writer writes it.
    xml::Element kept = element;
    // comment was moved into the list, hence the look through back(). The date is removed from the
    // copy, so the element that was read stays as it is.
    if (date && !comments.back().date)
        std::erase_if(kept.children, [](const xml::Node& node) { return node.element() && node.element()->is("date"); });
    Run run = object_run(kept);
    run.comment = comments.size() - 1;
    attach(collector, std::move(run), context);
    return {};
}

// Region kind 1 is a deletion, whose content is read in at its change point; kind 0 is an
// insertion, open from change-start to change-end. A mark whose id names no region still gets its
// run but opens nothing.
Result<void> Reader::read_change(const xml::Element& element, const Inline& context, Collector& collector) {
    // A change's point shows nothing: a link around it (as office suites
    // write a deletion of linked text) leads from nothing.
    Inline bare = context;
    bare.link.reset();
    attach(collector, object_run(element), bare, true);
    std::string id(element.attr("change-id").value_or(""));
    auto found = m_regions.find(id);
    const Region* region = found == m_regions.end() ? nullptr : &found->second;
    if (element.is("change") && region && region->kind == 1) {
        TRY(read_deletion(*region, collector));
    } else if (element.is("change-start") && region && region->kind == 0) {
        m_changes.emplace_back(id, Revision{region->author, RevisionKind::Insertion, region->date});
    } else if (element.is("change-end")) {
        // Removal goes by id, so insertions may overlap: with A and then B open, ending A leaves B
        // current, and ending B instead makes A current again.
        std::erase_if(m_changes, [&](const auto& entry) { return entry.first == id; });
    }
    collector.revision = m_changes.empty() ? std::nullopt : std::optional<Revision>(m_changes.back().second);
    return {};
}

Result<void> Reader::read_deletion(const Region& region, Collector& collector) {
    if (!region.deleted)
        return {};
    // A separate collector keeps the deleted runs, markers and white space apart until their
    // positions among the surrounding runs are known.
    Collector deleted;
    const Revision revision{region.author, RevisionKind::Deletion, region.date};
    deleted.revision = revision;
    // Its paragraphs, those of its lists among them, in order.
    std::vector<DeletedEnd> paragraphs;
    // Flattens nested lists into a row of paragraphs, each with the list style and level in force.
    // The entries point into the region's element, which has to outlive them.
    auto gather = [&](auto& self, const xml::Element& container, std::optional<std::string_view> style,
                      std::optional<std::uint8_t> level) -> void {
        for (const auto& child : container.elements()) {
            if (child.is("change-info")) {
                continue;
            } else if (child.is("list")) {
                auto own = child.attr("style-name");
                // Outside a list there is no level; the first list gives 0, one inside it 1, and
                // 255 stays 255 instead of wrapping.
                std::uint8_t inner = !level ? 0 : *level == UINT8_MAX ? UINT8_MAX : static_cast<std::uint8_t>(*level + 1);
                for (const auto& item : child.elements()) {
                    if (item.is("list-item"))
                        self(self, item, own ? own : style, inner);
                    else if (item.is("list-header"))
                        self(self, item, std::nullopt, std::nullopt);
                }
            } else {
                paragraphs.push_back(DeletedEnd{0, &child, style, level, revision});
            }
        }
    };
    gather(gather, *region.deleted, std::nullopt, std::nullopt);
    // A failed read fails the whole document: the flag needs no restoring then.
    const bool outer = std::exchange(m_in_deletion, true);
    for (std::size_t k = 0; k < paragraphs.size(); ++k) {
        const auto& child = *paragraphs[k].source;
        // An end is recorded when the next paragraph begins, at the run where that one starts.
        // Three deleted paragraphs give two ends, since the last one runs on into the surrounding
        // paragraph.
        if (k > 0) {
            deleted.deleted_ends.push_back(paragraphs[k - 1]);
            deleted.deleted_ends.back().at = deleted.runs.size();
        }
        if (child.is("p") || child.is("h")) {
            Inline start;
            start.props = m_styles.resolve_with(child.attr("style-name"), false).text;
            // Set anew for each deleted paragraph, so that blanks at its start are dropped.
            deleted.space = true;
            TRY(read_inline(child, start, deleted));
        } else if (auto text = visible_text(child); !text.empty()) {
            attach(deleted, Run::plain(std::move(text)), Inline{});
        }
    }
    m_in_deletion = outer;
    // Marks inside deleted text (a bookmark, say) stand nowhere the body
    // shows; those before its first words and after its last stand at its ends.
    for (const auto& marker : deleted.markers.start)
        collector.runs.push_back(marker_run(marker));
    for (auto& end : deleted.deleted_ends) {
        // The position counts within the deleted runs, so it shifts by the runs ahead of them:
        // with 4 there, an end at 2 becomes 6. This needs the start markers already pushed and the
        // deleted runs not yet moved.
        end.at += collector.runs.size();
        collector.deleted_ends.push_back(end);
    }
    // These runs already went through attach or are marker runs; a second pass would give them the
    // collector's revision in place of the deletion's.
    std::ranges::move(deleted.runs, std::back_inserter(collector.runs));
    for (const auto& marker : deleted.markers.end)
        collector.runs.push_back(marker_run(marker));
    return {};
}

// m_boxed is set aside while the box is read and put back before the result is tested, so
// paragraphs of earlier boxes survive a failure and stay ahead of the ones added here.
Result<void> Reader::read_box(const xml::Element& box) {
    auto outer = std::exchange(m_boxed, {});
    auto read = collect_outside_body(box);
    auto inner = std::exchange(m_boxed, std::move(outer));
    for (auto& paragraph : TRY(std::move(read))) {
        paragraph.native = package::source_copy(DocFormat::Odt, paragraph.text());
        m_boxed.push_back(std::move(paragraph));
    }
    return {};
}

// For an element kept as markup: gives one paragraph for each frame whose picture could be taken,
// with the element itself first if it is a frame, and skips the others.
Result<std::vector<Paragraph>> Reader::kept_pictures(const xml::Element& kept) {
    // Its sections too stay in the markup alone.
    auto inner_sections = kept.descendants("section").size() + (kept.is("section") ? 1 : 0);
    if (inner_sections > 0)
        losses.note(sections, inner_sections, Kept::ByMarkup);
    std::vector<Paragraph> out;
    auto frames = kept.descendants("frame");
    if (kept.is("frame"))
        frames.insert(frames.begin(), &kept);
    for (const auto* frame : frames) {
        Collector collector;
        if (!frame->child("image") || !TRY(read_frame(*frame, Inline{}, collector)))
            continue;
        Paragraph paragraph;
        paragraph.runs = std::move(collector.runs);
        paragraph.native = package::source_copy(DocFormat::Odt, paragraph.text());
        out.push_back(std::move(paragraph));
    }
    return out;
}

// Adds a picture and returns true, or returns false with images and the collector untouched, so
// the caller can keep the frame as markup. An error from the package is passed on as a failure,
// not as false.
Result<bool> Reader::read_frame(const xml::Element& element, const Inline& context, Collector& collector) {
    const auto* image = element.child("image");
    if (!image)
        return false;
    Bytes data;
    std::string extension;
    std::string link;
    if (auto href = image->attr("href")) {
        // Only a name inside the package is looked up: "file:/…" and other
        // forms without "://" simply name no entry.
        auto name = *href;
        while (name.starts_with("./"))
            name.remove_prefix(2);
        std::optional<std::string> bytes;
        if (href->find("://") == std::string_view::npos && m_package)
            bytes = TRY(m_package->read(name));
        // A href of "../pic.png" gives the link "pic.png" with no data, while "file:/pic.png"
        // gives no picture at all.
        if (!bytes) {
            // A linked graphic: an address, or a path out of the package into
            // the file's folder. It is never fetched; other formats link to it.
            if (name.starts_with("../"))
                link = std::string(name.substr(3));
            else if (href->find("://") != std::string_view::npos)
                link = std::string(*href);
            else
                return false;
            if (link.empty())
                return false;
        }
        if (bytes) {
            data.resize(bytes->size());
            std::memcpy(data.data(), bytes->data(), bytes->size());
        }
        extension = package::extension_of(name);
    } else {
        const auto* binary = image->child("binary-data");
        if (!binary)
            return false;
        std::string text;
        // Base64 in XML is often broken into lines, so white space is taken out before decoding.
        for (char c : binary->text()) {
            if (!blank(c) && c != '\f' && c != '\v')
                text += c;
        }
        auto decoded = core::text::base64::decode(text);
        if (!decoded)
            return false;
        data = std::move(*decoded);
        // There is no file name here, so the extension is taken from the bytes. The probe gets a
        // copy because data is moved into the picture below.
        Image probe;
        probe.data = SharedBytes::copy_of(data);
        extension = package::image_extension(probe);
    }
    Image picture;
    picture.data = SharedBytes(std::move(data));
    picture.media_type = std::move(extension);
    picture.link = std::move(link);
    picture.native = package::structural(DocFormat::Odt, element);
    auto width = element.attr("width");
    auto height = element.attr("height");
    // A missing or unreadable length becomes 0 and does not cost the picture.
    picture.width = width ? parse_length(*width).value_or(0) : 0;
    picture.height = height ? parse_length(*height).value_or(0) : 0;
    images.push_back(std::move(picture));
    attach(collector, Run::image_atom(images.size() - 1), context);
    return true;
}

} // namespace core::document::odt
