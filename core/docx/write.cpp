#include "core/docx/docx.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>

#include <fmt/format.h>

#include "core/docx/kept_body.hpp"
#include "core/docx/markup.hpp"
#include "core/docx/page.hpp"
#include "core/docx/parts.hpp"
#include "core/docx/property_readers.hpp"
#include "core/docx/writer.hpp"
#include "core/document/conversion_losses.hpp"
#include "core/document/edit.hpp"
#include "core/document/io.hpp"
#include "core/package/package_helpers.hpp"
#include "core/package/relationships.hpp"
#include "core/package/xml.hpp"

namespace core::document::docx {
namespace {

constexpr std::string_view footnotes_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes";
constexpr std::string_view comments_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments";
constexpr std::string_view endnotes_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/endnotes";
constexpr std::string_view endnotes_content = "application/vnd.openxmlformats-officedocument.wordprocessingml.endnotes+xml";
constexpr std::string_view footnotes_content = "application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml";
constexpr std::string_view comments_content = "application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml";
constexpr std::string_view main_content = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
constexpr std::string_view content_types_namespace = "http://schemas.openxmlformats.org/package/2006/content-types";

Result<package::Package> fresh_package() {
    package::Package package;
    auto types = xml::Element("Types")
                     .with_attr("xmlns", content_types_namespace)
                     .with_child(xml::Element("Default").with_attr("Extension", "rels").with_attr(
                         "ContentType", "application/vnd.openxmlformats-package.relationships+xml"))
                     .with_child(xml::Element("Default").with_attr("Extension", "xml").with_attr("ContentType", "application/xml"))
                     .with_child(xml::Element("Override").with_attr("PartName", "/word/document.xml").with_attr("ContentType", main_content));
    package.put(opc::content_types_part, xml::serialize(types));
    auto rels = xml::Element("Relationships")
                    .with_attr("xmlns", opc::relationships_namespace)
                    .with_child(xml::Element("Relationship")
                                    .with_attr("Id", "rId1")
                                    .with_attr("Type", office_document_type)
                                    .with_attr("Target", "word/document.xml"));
    package.put("_rels/.rels", xml::serialize(rels));
    package.put("word/document.xml", xml::serialize(part_root("document").with_child(wel("body"))));
    return package;
}

xml::Element separator(std::string_view type, std::string_view id, std::string_view kind = "footnote") {
    auto spacing = wel("spacing").with_attr("w:after", "0").with_attr("w:line", "240").with_attr("w:lineRule", "auto");
    return wel(kind)
        .with_attr("w:type", type)
        .with_attr("w:id", id)
        .with_child(wel("p").with_child(wel("pPr").with_child(std::move(spacing))).with_child(wel("r").with_child(wel(type))));
}

bool same_notes(const Document& document, const Previous& previous) {
    if (document.notes.size() != previous.extras.notes.size())
        return false;
    for (std::size_t i = 0; i < document.notes.size(); ++i) {
        const auto& a = document.notes[i];
        const auto& b = previous.extras.notes[i];
        if (a.native != b.native || !same_paragraphs(a.paragraphs, document.images, b.paragraphs, previous.images))
            return false;
    }
    return true;
}

// A notes part: `root` with the elements `next` makes for 0, 1, ... until it
// gives none, written inside the part.
Result<void> write_note_part(Writer& writer, package::Package& package, const std::string& name, xml::Element root,
                             const std::function<std::optional<Result<xml::Element>>(std::size_t)>& next) {
    TRY(writer.enter(name));
    std::vector<xml::Element> written;
    for (std::size_t i = 0;; ++i) {
        auto made = next(i);
        if (!made)
            break;
        if (!*made) {
            writer.leave();
            return fail(made->error());
        }
        written.push_back(std::move(**made));
    }
    writer.leave();
    root.extend_elements(std::move(written));
    ensure_word_namespaces(root, writer.conformance());
    package.put(name, writer.serialize(root));
    return {};
}

Result<void> write_notes(Writer& writer, const Document& document, Parts& parts, package::Package& package,
                         const std::optional<Previous>& previous, std::optional<std::pair<std::string, xml::Element>> existing) {
    if (!existing && document.notes.empty())
        return {};
    if (previous && existing && same_notes(document, *previous))
        return {};
    std::string name;
    xml::Element root;
    if (existing) {
        name = std::move(existing->first);
        root = std::move(existing->second);
    } else {
        name = parts.attach("footnotes.xml", footnotes_type, footnotes_content).part;
        root = part_root("footnotes").with_child(separator("separator", "-1")).with_child(separator("continuationSeparator", "0"));
    }
    remove_children(root.children, [](const xml::Element& e) { return is_regular_note(e); });
    return write_note_part(writer, package, name, std::move(root), [&](std::size_t i) -> std::optional<Result<xml::Element>> {
        if (i >= document.notes.size())
            return std::nullopt;
        return writer.note(document.notes[i], i);
    });
}

// Endnotes read from another format get a part of their own, in a package
// made new (a reopened one keeps its endnotes as they were).
Result<void> write_endnotes(Writer& writer, const Document& document, Parts& parts, package::Package& package) {
    if (writer.endnotes_referenced().empty())
        return {};
    auto name = parts.attach("endnotes.xml", endnotes_type, endnotes_content).part;
    auto root = part_root("endnotes")
                    .with_child(separator("separator", "-1", "endnote"))
                    .with_child(separator("continuationSeparator", "0", "endnote"));
    // An endnote may refer to another; the list grows as they are written.
    return write_note_part(writer, package, name, std::move(root), [&](std::size_t i) -> std::optional<Result<xml::Element>> {
        if (i >= writer.endnotes_referenced().size())
            return std::nullopt;
        auto index = writer.endnotes_referenced()[i];
        return writer.endnote(document.endnotes[index], Writer::endnote_id(index));
    });
}

// Comments live in their own part; one whose text, author and date are as read
// keeps its stored element, so its formatting survives.
Result<void> write_comments(Writer& writer, const Document& document, Parts& parts, package::Package& package,
                            const std::optional<Previous>& previous) {
    auto existing_name = parts.rels.by_type(comments_type);
    auto existing = TRY(Parts::optional(package, existing_name));
    const auto unplaced = band_only_comments(document);
    if (!existing && document.comments.size() == unplaced.size())
        return {};
    if (previous && existing && previous->extras.comments == document.comments)
        return {};
    std::string name;
    xml::Element root;
    if (existing) {
        name = *existing_name;
        root = std::move(*existing);
    } else {
        name = parts.attach("comments.xml", comments_type, comments_content).part;
        root = part_root("comments");
    }
    std::vector<xml::Element> stored;
    for (const auto& child : root.elements()) {
        if (child.is("comment"))
            stored.push_back(child);
    }
    remove_children(root.children, [](const xml::Element& e) { return e.is("comment"); });
    for (std::size_t index = 0; index < document.comments.size(); ++index) {
        if (std::ranges::binary_search(unplaced, index))
            continue;
        const auto& comment = document.comments[index];
        const auto& id = *writer.comment_id(index);
        const xml::Element* kept = nullptr;
        if (previous) {
            for (std::size_t i = 0; i < stored.size() && !kept; ++i) {
                if (stored[i].attr("id") == id && stored[i].attr("id") == comment.id && i < previous->extras.comments.size()
                    && previous->extras.comments[i] == comment)
                    kept = &stored[i];
            }
        }
        if (kept) {
            root.push(*kept);
            continue;
        }
        auto element = comment_element(comment, id);
        // A picture comment's pictures follow its text, in a paragraph of their own.
        if (!comment.images.empty()) {
            Paragraph pictures;
            for (auto image : comment.images)
                if (image < document.images.size())
                    pictures.runs.push_back(Run::image_atom(image));
            TRY(writer.enter(name));
            auto written = writer.paragraph_elements({pictures});
            writer.leave();
            if (!written)
                return fail(written.error());
            element.extend_elements(std::move(*written));
        }
        root.push(std::move(element));
    }
    ensure_word_namespaces(root, parts.conformance);
    package.put(name, writer.serialize(root));
    return {};
}

// The main part written as it is made: the root's markup around its body, and
// each body block deflated once it is written, so that neither the body's
// markup tree nor the part's text is ever whole. The bytes are what
// serialising the finished tree would give.
class MainPart {
public:
    // `source`: the part's bytes as read, which the written ones are checked against.
    MainPart(Writer& writer, const xml::Element& root, const xml::Element& body, std::string_view source)
        : m_writer(writer), m_root(root), m_body(body), m_source(source) {}

    Result<void> open() {
        m_text += xml::declaration;
        m_text += '\n';
        count(xml::write_start(m_root, m_text));
        for (const auto& node : m_root.children) {
            if (node.element() == &m_body)
                break;
            count(xml::write_node(node, m_text));
        }
        count(xml::write_start(m_body, m_text));
        return {};
    }

    Result<void> put(const xml::Element& element) {
        count(element.write(m_text));
        return m_text.size() >= flush_size ? flush() : Result<void>{};
    }

    // Markup of the source part, as it was read.
    Result<void> put_source(std::string_view markup) {
        m_text += markup;
        return m_text.size() >= flush_size ? flush() : Result<void>{};
    }

    // None where the part came out as the source's very bytes: its stored entry stays.
    Result<std::optional<package::Deflated>> close() && {
        m_text += "</" + m_body.name + ">";
        bool after = false;
        for (const auto& node : m_root.children) {
            if (after)
                count(xml::write_node(node, m_text));
            after = after || node.element() == &m_body;
        }
        m_text += "</" + m_root.name + ">";
        TRY(flush());
        if (m_same && m_compared == m_source.size())
            return std::nullopt;
        return TRY(std::move(m_stream).finish());
    }

private:
    static constexpr std::size_t flush_size = std::size_t{1} << 20;

    void count(std::size_t lost) { m_writer.count_dropped(lost); }
    Result<void> flush() {
        if (m_same) {
            m_same = m_source.substr(std::min(m_compared, m_source.size()), m_text.size()) == m_text;
            m_compared += m_text.size();
        }
        TRY(m_stream.append(m_text));
        m_text.clear();
        return {};
    }

    Writer& m_writer;
    const xml::Element& m_root;
    const xml::Element& m_body;
    std::string_view m_source;
    std::size_t m_compared = 0;  // bytes of the source the written ones matched
    bool m_same = true;
    std::string m_text;
    package::DeflateStream m_stream;
};

// Whether the block is a paragraph whose own markup holds section properties
// and the next block is a copy of it: a paragraph split where its section
// ends, only the later half of which ends the section. Not where the copy's
// section goes on on the same page: a reader joins those sections anyway.
bool split_section_end(const Writer& writer, std::span<const Block> blocks, std::size_t i) {
    const auto* paragraph = std::get_if<Paragraph>(&blocks[i]);
    const auto* next = i + 1 < blocks.size() ? std::get_if<Paragraph>(&blocks[i + 1]) : nullptr;
    if (!paragraph || !next || !paragraph->native || !(paragraph->native == next->native))
        return false;
    auto stored = writer.usable(paragraph->native);
    const auto* properties = stored ? stored->child("pPr") : nullptr;
    const auto* section = properties ? properties->child("sectPr") : nullptr;
    const auto* type = section ? section->child("type") : nullptr;
    const auto kind = type ? type->attr("val") : std::nullopt;
    return section && kind != "continuous" && kind != "nextColumn";
}

// The body's blocks the user did not change, written as the source part has them.
struct KeptBody {
    const KeepPlan& plan;
    std::string_view main;  // the source's main part
    std::function<Result<void>(std::string_view)> emit;
};

// A reopened source's paragraphs keep their own section properties. Blocks
// kept as read are still made (and dropped), so that lists, revisions and
// links go on after them as they would.
Result<void> write_kept_sections(Writer& writer, const Document& document, std::span<const Block> blocks,
                                 const std::function<Result<void>(xml::Element)>& emit, const KeptBody* kept) {
    const auto starts = document.section_starts();
    const auto ends_section = [&](std::size_t i) { return std::ranges::find(starts, i + 1) != starts.end(); };
    const auto without_section = [&](xml::Element element) -> Result<void> {
        if (auto* properties = element.child("pPr"))
            remove_children(properties->children, [](const xml::Element& child) { return child.is("sectPr"); });
        return emit(std::move(element));
    };
    const auto dropped = [](xml::Element) -> Result<void> { return {}; };
    std::size_t from = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto unit = kept && i < kept->plan.unit_at.size() ? kept->plan.unit_at[i] : std::nullopt;
        if (unit) {
            const std::size_t count = kept->plan.kept->units[*unit].blocks;
            // Not where the user split its section's last paragraph: the later half ends the section now.
            if (i + count <= blocks.size() && (ends_section(i + count - 1) || !split_section_end(writer, blocks, i + count - 1))) {
                TRY(writer.blocks(blocks.subspan(from, i - from), emit));
                TRY(writer.blocks(blocks.subspan(i, count), dropped));
                TRY(kept->emit(unit_text(kept->plan, *unit, kept->main)));
                from = i + count;
                i += count - 1;
                continue;
            }
        }
        if (ends_section(i) || !split_section_end(writer, blocks, i))
            continue;
        TRY(writer.blocks(blocks.subspan(from, i - from), emit));
        TRY(writer.blocks(blocks.subspan(i, 1), without_section));
        from = i + 1;
    }
    return writer.blocks(blocks.subspan(from), emit);
}

// The body, each earlier section's properties in its last paragraph (one
// made for them after a table).
Result<void> write_sections(Writer& writer, const Document& document, std::span<const Block> blocks, bool reuse,
                            const std::function<Result<void>(xml::Element)>& emit, const KeptBody* kept) {
    if (reuse)
        return write_kept_sections(writer, document, blocks, emit, kept);
    auto starts = document.section_starts();
    if (starts.empty())
        return writer.blocks(blocks, emit);
    auto sections = document.sections();
    std::optional<xml::Element> held;
    const auto hold = [&](xml::Element element) -> Result<void> {
        if (held)
            TRY(emit(std::move(*held)));
        held = std::move(element);
        return {};
    };
    std::size_t from = 0;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        TRY(writer.blocks(blocks.subspan(from, starts[k] - from), hold));
        from = starts[k];
        if (!held || !held->is("p"))
            TRY(hold(wel("p")));
        auto& own = child_entry(*held, "pPr");
        own.push(TRY(writer.section(wel("sectPr"), *sections[k], nullptr, nullptr)));
        sort_by_schema(own.children, paragraph_property_order);
        // The properties lead the paragraph.
        std::stable_partition(held->children.begin(), held->children.end(),
                              [](const xml::Node& node) { return node.element() && node.element()->is("pPr"); });
        // The section's break starts the page its first block's page break would.
        const bool holds_more = k + 1 == starts.size() || starts[k + 1] > from;
        if (from < blocks.size() && holds_more && std::holds_alternative<PageBreak>(blocks[from]))
            ++from;
    }
    TRY(writer.blocks(blocks.subspan(from), hold));
    return held ? emit(std::move(*held)) : Result<void>{};
}

// Whether a body's last block is a paragraph without runs: the one a reader
// gives as an empty paragraph.
bool ends_with_empty_paragraph(const xml::Element& body) {
    const xml::Element* last = nullptr;
    for (const auto& child : body.elements())
        if (!child.is("sectPr") && !child.is("bookmarkStart") && !child.is("bookmarkEnd"))
            last = &child;
    if (!last || !last->is("p"))
        return false;
    std::function<bool(const xml::Element&)> holds_content = [&](const xml::Element& element) {
        for (const auto& child : element.elements())
            if (child.is("r") || child.is("oMath") || child.is("oMathPara") || holds_content(child))
                return true;
        return false;
    };
    return !holds_content(*last);
}

// The blocks the body holds: without the empty paragraph the editor keeps
// after a closing picture or table where the reopened source had none, so
// that a save adds no paragraph to it.
std::span<const Block> body_blocks(const Document& document, const xml::Element* source_body) {
    std::span<const Block> blocks(document.blocks);
    if (!source_body || !edit::ends_with_editable_tail(blocks) || ends_with_empty_paragraph(*source_body))
        return blocks;
    const auto starts = document.section_starts();
    if (std::ranges::any_of(starts, [&](std::size_t start) { return start + 1 >= blocks.size(); }))
        return blocks;
    return blocks.first(blocks.size() - 1);
}

} // namespace

Result<Bytes> write(const Document& document) {
    auto written = TRY(write_reporting(document));
    return std::move(written.bytes);
}

Result<Written> write_reporting(const Document& document) {
    std::optional<package::Package> reopened;
    std::optional<Parts> located;
    if (document.source && document.source->size() >= 2 && (!document.origin || *document.origin == DocFormat::Docx)) {
        std::string_view bytes(reinterpret_cast<const char*>(document.source->data()), document.source->size());
        if (package::is_zip(bytes)) {
            if (auto opened = package::Package::open(bytes)) {
                if (auto parts = Parts::locate(*opened)) {
                    reopened = std::move(*opened);
                    located = std::move(*parts);
                }
            }
        }
    }
    bool reuse = reopened.has_value();
    package::Package package = reuse ? std::move(*reopened) : TRY(fresh_package());
    Parts parts = reuse ? std::move(*located) : TRY(Parts::locate(package));

    auto main_bytes = TRY(package.read(parts.main));
    if (!main_bytes)
        return fail(CoreError::convert(fmt::format("not a word document: missing {}", parts.main)));
    auto root = TRY(xml::parse(*main_bytes));
    std::optional<xml::Element> source_section;
    if (const auto* body = root.child("body")) {
        for (const auto& child : body->elements()) {
            if (child.is("sectPr"))
                source_section = child;
        }
    }

    std::optional<Previous> previous;
    if (reuse) {
        // Read as the document was, so unchanged bands compare equal.
        auto looks = TRY(Looks::load(package, parts));
        Reader reader(package, parts);
        reader.use_looks(&looks);
        const auto* source_body = root.child("body");
        auto shown = source_body ? final_section(*source_body) : std::nullopt;
        auto extras = TRY(reader.extras(shown ? &*shown : nullptr));
        previous = Previous{std::move(extras), reader.take_images()};
    }

    std::optional<std::pair<std::string, xml::Element>> footnotes;
    if (auto name = parts.rels.by_type(footnotes_type)) {
        if (auto parsed = TRY(Parts::optional(package, name)))
            footnotes.emplace(*name, std::move(*parsed));
    }
    auto note_ids = plan_note_ids(document.notes, footnotes ? &footnotes->second : nullptr, reuse);

    // An id at the very top of the range must not wrap the counter to 0.
    auto highest_id = max_annotation_id(root);
    auto next_id = highest_id == std::numeric_limits<std::uint64_t>::max() ? highest_id : highest_id + 1;
    Writer writer(document, parts, package, std::move(note_ids), next_id, reuse);
    auto* body = root.child("body");
    if (!body) {
        root.push(wel("body"));
        body = root.child("body");
    }
    const std::span<const Block> blocks = body_blocks(document, reuse ? body : nullptr);
    body->children.clear();
    ensure_word_namespaces(root, parts.conformance);
    MainPart main(writer, root, *body, reuse ? std::string_view(*main_bytes) : std::string_view());
    TRY(main.open());
    const auto emit = [&](xml::Element element) { return main.put(element); };
    if (!reuse)
        writer.number_outline(document.blocks);
    const auto plan = reuse ? body_plan(document, *main_bytes) : std::nullopt;
    std::optional<KeptBody> kept;
    if (plan)
        kept.emplace(KeptBody{*plan, *main_bytes, [&](std::string_view markup) { return main.put_source(markup); }});
    TRY(write_sections(writer, document, blocks, reuse, emit, kept ? &*kept : nullptr));
    // Endnotes without a reference to place follow the body; a DOCX source keeps its own part.
    if (document.origin != DocFormat::Docx && !document.endnotes.empty()) {
        std::vector<Block> endnotes;
        for (auto& paragraph : reuse ? document.endnote_paragraphs() : document.unreferenced_endnote_paragraphs())
            endnotes.emplace_back(std::move(paragraph));
        TRY(writer.blocks(endnotes, emit));
    }
    TRY(write_notes(writer, document, parts, package, previous, std::move(footnotes)));
    TRY(write_comments(writer, document, parts, package, previous));
    // A source without final section properties gains none while its page and bands are as read.
    const bool section_as_read = previous && !source_section && !document.section.has_bands()
                                 && document.section.page == previous->extras.section.page;
    if (!section_as_read)
        TRY(main.put(TRY(writer.section(source_section ? *source_section : wel("sectPr"), document.section,
                                        previous ? &previous->extras.section : nullptr, previous ? &previous->images : nullptr))));
    TRY(writer.even_pages_setting());
    TRY(write_endnotes(writer, document, parts, package));
    if (auto deflated = TRY(std::move(main).close()))
        package.put_deflated(parts.main, std::move(*deflated));
    auto dropped = writer.dropped() + TRY(Parts::save(std::move(parts), package));

    auto zipped = TRY(std::move(package).finish());
    // Its parts are all in the archive now.
    package = package::Package();
    Bytes out(zipped.size());
    std::memcpy(out.data(), zipped.data(), zipped.size());
    return Written{std::move(out), dropped};
}

Losses losses(const Document& document) { return package::package_losses(document, DocFormat::Docx); }

void install_writer(FormatRegistry& registry) {
    auto codec = registry.codec(DocFormat::Docx).value_or(FormatCodec{});
    codec.write_bytes = [](const Document& document) { return write(document); };
    codec.losses = [](const Document& document, const KeepPlan*) { return losses(document); };
    codec.write_reporting = [](const Document& document) { return write_reporting(document); };
    registry.install(DocFormat::Docx, std::move(codec));
}

} // namespace core::document::docx
