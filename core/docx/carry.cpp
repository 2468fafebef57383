// Content controls carried into other formats. The model keeps a control as
// markup, which other writers show as its text only; here what it holds is
// read from the source package as it would be outside one (page fields,
// links, a contents field's runs), and the control itself is left behind as
// an empty mark, which the losses still name.
#include "core/docx/docx.hpp"

#include <map>
#include <set>
#include <utility>

#include "core/docx/reader.hpp"
#include "core/package/xml.hpp"

namespace core::document::docx {
namespace {

std::optional<xml::Element> control_of(const Native* native) {
    if (!native || native->format != DocFormat::Docx || native->xml.find("sdt") == std::string::npos)
        return std::nullopt;
    auto element = xml::parse(native->xml);
    if (!element || !element->is("sdt") || !element->child("sdtContent"))
        return std::nullopt;
    return std::move(*element);
}

// Paragraphs or tables, or a control holding them (Word's page numbers stand two controls deep).
bool holds_blocks(const xml::Element& control) {
    return std::ranges::any_of(control.child("sdtContent")->elements(), [](const xml::Element& e) {
        return e.is("p") || e.is("tbl") || (e.is("sdt") && e.child("sdtContent") && holds_blocks(e));
    });
}

// The control without its content: shows nothing, and names what was dropped.
Run control_mark(const xml::Element& control) {
    Run mark;
    mark.text = atom_text;
    mark.native = Native{.xml = wrapper_head(control).to_xml(), .text = {}, .format = DocFormat::Docx};
    return mark;
}

std::optional<xml::Element> control_of(const Box<Native>& native) { return control_of(native ? &*native : nullptr); }

bool paragraph_holds(const Paragraph& paragraph) {
    return std::ranges::any_of(paragraph.runs, [](const Run& run) { return control_of(run.native).has_value(); });
}

bool story_holds(const std::vector<Paragraph>& paragraphs) { return std::ranges::any_of(paragraphs, paragraph_holds); }

class Carrier {
public:
    Carrier(const package::Package& package, const Parts& parts, std::size_t images, std::size_t endnotes)
        : m_package(package), m_parts(parts), m_reader(package, parts), m_images(images), m_endnotes(endnotes) {}

    // `ends`: where sections end among the blocks, moved with them.
    Result<void> body(std::vector<Block>& blocks, std::vector<std::size_t*> ends = {}) {
        std::vector<Block> out;
        std::vector<std::size_t> after;  // the blocks out holds once each block is carried
        for (auto& block : blocks) {
            after.push_back(out.size());
            auto* native = std::get_if<Native>(&block);
            auto control = control_of(native);
            if (control && holds_blocks(*control)) {
                auto read = TRY(m_reader.blocks(*control->child("sdtContent"), false));
                shift_images(read);
                // A control inside it is carried in turn, before the mark
                // looks for a paragraph: the inner control may hold them all.
                TRY(body(read));
                if (mark_first(read, *control)) {
                    std::ranges::move(read, std::back_inserter(out));
                    after.back() = out.size();
                    continue;
                }
            } else if (auto* paragraph = std::get_if<Paragraph>(&block)) {
                TRY(inline_controls(paragraph->runs));
            } else if (auto* table = std::get_if<Table>(&block)) {
                for (auto& row : table->rows)
                    for (auto& cell : row.cells)
                        TRY(story(cell.paragraphs));
            }
            out.push_back(std::move(block));
            after.back() = out.size();
        }
        for (auto* end : ends)
            *end = *end == 0 ? 0 : *end <= after.size() ? after[*end - 1] : *end - after.size() + out.size();
        blocks = std::move(out);
        return {};
    }

    // A story of paragraphs only: a block control is a paragraph of one atom.
    Result<void> story(std::vector<Paragraph>& paragraphs) {
        std::vector<Paragraph> out;
        for (auto& paragraph : paragraphs) {
            auto control = paragraph.runs.size() == 1 ? control_of(paragraph.runs[0].native) : std::nullopt;
            if (control && holds_blocks(*control)) {
                auto read = TRY(m_reader.blocks(*control->child("sdtContent"), true));
                shift_images(read);
                auto inner = Reader::paragraphs(std::move(read));
                TRY(story(inner));
                if (!inner.empty()) {
                    inner.front().runs.insert(inner.front().runs.begin(), control_mark(*control));
                    std::ranges::move(inner, std::back_inserter(out));
                    continue;
                }
            }
            TRY(inline_controls(paragraph.runs));
            out.push_back(std::move(paragraph));
        }
        paragraphs = std::move(out);
        return {};
    }

    // A story read from another part, whose relationships its links resolve against.
    Result<void> story_in_part(std::vector<Paragraph>& paragraphs) {
        if (!story_holds(paragraphs))
            return {};
        auto part = TRY(part_of(paragraphs));
        if (part)
            TRY(m_reader.enter(*part));
        auto read = story(paragraphs);
        if (part)
            m_reader.leave();
        return read;
    }

    // References to comments and notes inside a control find them as they would outside one.
    Result<void> prepare() { return m_reader.index_extras(m_endnotes); }
    std::vector<Image> take_images() { return m_reader.take_images(); }
    // The endnotes referred to inside controls, after the document's own.
    std::vector<Endnote> take_endnotes() {
        auto out = m_reader.take_endnotes();
        for (auto& endnote : out)
            for (auto& paragraph : endnote.paragraphs)
                shift_images(paragraph.runs);
        return out;
    }
    // What the controls' content lost when read: shapes left out among it.
    std::vector<ReadLoss> take_losses() { return m_reader.take_losses(); }

private:
    // Inline controls become the runs they hold, read inside a paragraph of their own.
    Result<void> inline_controls(std::vector<Run>& runs) {
        std::vector<Run> out;
        for (auto& run : runs) {
            auto control = control_of(run.native);
            if (!control || holds_blocks(*control)) {
                out.push_back(std::move(run));
                continue;
            }
            xml::Element container("w:body");
            xml::Element paragraph("w:p");
            for (const auto& child : control->child("sdtContent")->children)
                paragraph.children.push_back(child);
            container.push(std::move(paragraph));
            auto read = TRY(m_reader.blocks(container, true));
            const auto* inner = read.size() == 1 ? std::get_if<Paragraph>(&read[0]) : nullptr;
            if (!inner) {
                out.push_back(std::move(run));
                continue;
            }
            out.push_back(control_mark(*control));
            auto held_runs = inner->runs;
            shift_images(held_runs);
            TRY(inline_controls(held_runs));
            for (auto& held : held_runs) {
                if (!held.style.link)
                    held.style.link = run.style.link;
                if (!held.revision)
                    held.revision = run.revision;
                out.push_back(std::move(held));
            }
        }
        runs = std::move(out);
        return {};
    }

    // The pictures and endnotes read here follow the document's own.
    void shift_images(std::vector<Run>& runs) const {
        for (auto& run : runs) {
            if (run.image)
                run.image = *run.image + m_images;
            if (auto endnote = run.endnote()) {
                Native native = *run.native;
                native.endnote = *endnote + m_endnotes;
                run.native = std::move(native);
            }
        }
    }

    void shift_images(std::vector<Block>& read) const {
        for (auto& block : read) {
            if (auto* paragraph = std::get_if<Paragraph>(&block))
                shift_images(paragraph->runs);
            else if (auto* table = std::get_if<Table>(&block))
                for (auto& row : table->rows)
                    for (auto& cell : row.cells)
                        for (auto& inner : cell.paragraphs)
                            shift_images(inner.runs);
        }
    }

    // Puts the control's mark before the first paragraph; false when there is none.
    static bool mark_first(std::vector<Block>& blocks, const xml::Element& control) {
        auto first = std::ranges::find_if(blocks, [](const Block& b) { return std::holds_alternative<Paragraph>(b); });
        if (first == blocks.end())
            return false;
        auto& runs = std::get<Paragraph>(*first).runs;
        runs.insert(runs.begin(), control_mark(control));
        return true;
    }

    // The story part (header, footer, notes) whose controls these are.
    Result<std::optional<std::string>> part_of(const std::vector<Paragraph>& paragraphs) {
        std::string wanted;
        for (const auto& paragraph : paragraphs)
            for (const auto& run : paragraph.runs)
                if (wanted.empty() && control_of(run.native))
                    wanted = run.native->xml;
        for (const auto& target : story_parts()) {
            auto found = m_controls.find(target);
            if (found == m_controls.end()) {
                std::set<std::string> controls;
                if (auto bytes = TRY(m_package.read(target))) {
                    if (auto root = xml::parse(*bytes))
                        for (const auto* control : root->descendants("sdt"))
                            controls.insert(control->to_xml());
                }
                found = m_controls.emplace(target, std::move(controls)).first;
            }
            if (found->second.contains(wanted))
                return std::optional<std::string>(target);
        }
        return std::optional<std::string>{};
    }

    std::vector<std::string> story_parts() const {
        std::vector<std::string> out;
        for (const auto& target : m_parts.rels.internal_targets()) {
            for (std::string_view kind : {"/header", "/footer", "/footnotes", "/endnotes"})
                if (target.type.ends_with(kind))
                    out.push_back(target.part);
        }
        return out;
    }

    const package::Package& m_package;
    const Parts& m_parts;
    Reader m_reader;
    std::size_t m_images;    // the document's pictures before those read here
    std::size_t m_endnotes;  // and its endnotes
    std::map<std::string, std::set<std::string>> m_controls;  // by part
};

bool holds_controls(const Document& document) {
    for (const auto& block : document.blocks) {
        if (control_of(std::get_if<Native>(&block)))
            return true;
        if (const auto* paragraph = std::get_if<Paragraph>(&block); paragraph && paragraph_holds(*paragraph))
            return true;
        if (const auto* table = std::get_if<Table>(&block))
            for (const auto& row : table->rows)
                for (const auto& cell : row.cells)
                    if (story_holds(cell.paragraphs))
                        return true;
    }
    for (const auto* section : document.sections())
        for (const auto* bands : section->band_sets())
            if (story_holds(bands->header) || story_holds(bands->footer))
                return true;
    return std::ranges::any_of(document.notes, [](const Note& note) { return story_holds(note.paragraphs); });
}

// Endnotes read inside controls join the list after the document's own:
// the list and its marks go back to the order of their references, as a
// read with no control between gives them.
void follow_references(Document& document) {
    const std::size_t count = document.endnotes.size();
    std::vector<Run*> references;
    std::set<const Run*> seen;
    auto visit = [&](std::vector<Run>& runs) {
        for (auto& run : runs)
            if (auto endnote = run.endnote(); endnote && *endnote < count && seen.insert(&run).second)
                references.push_back(&run);
    };
    // Only this function holds the document: its paragraphs are its own to change.
    for (const auto* paragraph : std::as_const(document).body_paragraphs())
        visit(const_cast<Paragraph*>(paragraph)->runs);
    for (auto* band : document.band_paragraphs())
        for (auto& paragraph : *band)
            visit(paragraph.runs);
    std::vector<std::size_t> order;  // the earlier index of each in the new order
    std::vector<std::size_t> moved(count, count);
    for (const auto* run : references) {
        auto earlier = *run->endnote();
        if (moved[earlier] == count) {
            moved[earlier] = order.size();
            order.push_back(earlier);
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (moved[i] == count) {
            moved[i] = order.size();
            order.push_back(i);
        }
    }
    // The numbered marks, in their order, handed out again; a custom mark stays with its note.
    std::vector<std::string> marks;
    for (const auto& endnote : document.endnotes)
        if (!endnote.mark.empty())
            marks.push_back(endnote.mark);
    std::vector<Endnote> endnotes;
    std::size_t next = 0;
    for (auto earlier : order) {
        Endnote endnote = std::move(document.endnotes[earlier]);
        if (!endnote.mark.empty())
            endnote.mark = marks[next++];
        endnotes.push_back(std::move(endnote));
    }
    for (auto* run : references) {
        Native native = *run->native;
        native.endnote = moved[*native.endnote];
        if (!endnotes[*native.endnote].mark.empty())
            native.text = endnotes[*native.endnote].mark;
        run->native = std::move(native);
    }
    document.endnotes = std::move(endnotes);
}

} // namespace

std::optional<Document> carry_markup(const Document& document, DocFormat target) {
    if (target == DocFormat::Docx || !document.source || !holds_controls(document))
        return std::nullopt;
    auto package = package::Package::open(document.source->span());
    if (!package)
        return std::nullopt;
    auto parts = Parts::locate(*package);
    if (!parts)
        return std::nullopt;
    Document out = document;
    Carrier carrier(*package, *parts, out.images.size(), out.endnotes.size());
    auto carried = [&]() -> Result<void> {
        TRY(carrier.prepare());
        std::vector<std::size_t*> ends;
        for (auto& earlier : out.earlier_sections)
            ends.push_back(&earlier.end);
        TRY(carrier.body(out.blocks, std::move(ends)));
        std::vector<Section*> sections{&out.section};
        for (auto& earlier : out.earlier_sections)
            sections.push_back(&earlier.section);
        for (auto* section : sections) {
            for (auto* bands : section->band_sets()) {
                TRY(carrier.story_in_part(bands->header));
                TRY(carrier.story_in_part(bands->footer));
            }
        }
        for (auto& note : out.notes)
            TRY(carrier.story_in_part(note.paragraphs));
        return {};
    }();
    // A package that reads no further shows the controls as their text, as before.
    if (!carried)
        return std::nullopt;
    std::ranges::move(carrier.take_images(), std::back_inserter(out.images));
    auto endnotes = carrier.take_endnotes();
    std::ranges::move(endnotes, std::back_inserter(out.endnotes));
    if (!endnotes.empty())
        follow_references(out);
    std::ranges::move(carrier.take_losses(), std::back_inserter(out.read_losses));
    return out;
}

} // namespace core::document::docx
