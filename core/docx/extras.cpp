// What lies outside the body's flow: comments, footnotes, endnotes, and the
// final section's page setup and header and footer bands.
#include "core/docx/reader.hpp"

#include "core/docx/markup.hpp"
#include "core/document/metrics.hpp"
#include "core/docx/page.hpp"
#include "core/package/xml.hpp"

#include <algorithm>

namespace core::document::docx {
namespace {

// Reads what the main part reaches through its relationships and turns it into comments,
// footnotes, endnotes and a section. extras() drives the full read: comments and footnotes first,
// then the section with its bands, then endnotes. On the way it fills Reader members keyed by id,
// and endnote_mark() later draws on the endnote texts among them. index_extras() prepares the same
// members when comments and footnotes themselves are not wanted. A part whose content is read as
// blocks or pictures is read between enter() and leave(), and a part that yields no root returns
// early without leave().
constexpr std::string_view comments_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments";
constexpr std::string_view footnotes_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes";
constexpr std::string_view endnotes_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/endnotes";
constexpr std::string_view settings_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings";

// The first run of the note's first paragraph that holds the reference mark,
// taken out of the copy. Text the mark's run also holds stays in the note: the
// mark goes alone, with the run's properties.
std::optional<xml::Element> take_reference_mark(xml::Element& note, std::string_view mark = "footnoteRef") {
    auto* first = note.child("p");
    // A note without a paragraph directly inside it has no mark to take, and the copy stays as it
    // was.
    if (!first)
        return std::nullopt;
    auto& children = first->children;
    for (auto it = children.begin(); it != children.end(); ++it) {
        auto* run = it->element();
        if (!run || !run->is("r") || !run->child(mark))
            continue;
        // Decides between moving and splitting. A run of rPr and footnoteRef moves out whole; a
        // run of rPr, footnoteRef and t is split, and the t stays in the note.
        bool alone = std::ranges::all_of(run->elements(), [&](const xml::Element& child) { return child.is("rPr") || child.is(mark); });
        if (alone) {
            // The copy must come before the erase, which destroys the element that run points to.
            // Returning at once also avoids using the invalidated iterator.
            xml::Element taken = *run;
            children.erase(it);
            return taken;
        }
        // The properties end up on both halves: copied into the taken run here, and left on the
        // remaining run so its text keeps its formatting.
        xml::Element taken = run->shallow();
        for (const auto& child : run->elements())
            if (child.is("rPr") || child.is(mark))
                taken.push(child);
        std::erase_if(run->children, [&](const xml::Node& node) { return node.element() && node.element()->is(mark); });
        return taken;
    }
    return std::nullopt;
}

// A comment's text with each line break a line of its own, as the model's
// comment holds plain lines; without them the words either side ran together.
void breaks_as_lines(xml::Element& element) {
    for (auto& node : element.children) {
        auto* child = node.element();
        if (!child)
            continue;
        // A br without a type counts as a line break. Page and column breaks take the else branch,
        // where they have no children to change. The replacement is a text element, so
        // visible_text() can pick the newline up in its place among the words.
        if ((child->is("br") && child->attr("type").value_or("textWrapping") == "textWrapping") || child->is("cr"))
            *child = xml::Element("w:t").with_text("\n");
        else
            breaks_as_lines(*child);
    }
}

} // namespace

Result<void> Reader::read_comments(Extras& extras) {
    auto part = m_parts.rels.by_type(comments_type);
    if (!part)
        return {};
    // Entered: the comments' own relationships lead to their pictures.
    auto root = TRY(enter(*part));
    if (!root)
        return {};
    for (const auto& comment : root->elements()) {
        if (!comment.is("comment"))
            continue;
        Comment read;
        read.id = comment.attr("id").value_or("");
        read.author = comment.attr("author").value_or("");
        if (auto date = comment.attr("date"))
            read.date = known_date(*date);
        // The breaks are rewritten on a copy, because comment_pictures() still reads the original
        // element.
        xml::Element lines = comment;
        breaks_as_lines(lines);
        read.text = visible_text(lines);
        read.images = TRY(comment_pictures(comment));
        // Taken before the push, so the size is the index this comment is about to get: 0 for the
        // first. If two comments share an id, both are stored and the map leads to the later one.
        // A missing id is filed under the empty string.
        m_comment_index[read.id] = extras.comments.size();
        extras.comments.push_back(std::move(read));
    }
    leave();
    return {};
}

// Returns indexes into m_images, not the pictures themselves. Runs are found at any depth in the
// comment, but a picture counts only as a direct child of its run.
Result<std::vector<std::size_t>> Reader::comment_pictures(const xml::Element& comment) {
    std::vector<std::size_t> out;
    // read_image() wants a list for the pieces it makes. The comment keeps text and picture
    // indexes, so this list is dropped.
    std::vector<Piece> pieces;
    for (const auto* run : comment.descendants("r")) {
        for (const auto& child : run->elements()) {
            if (!child.is("drawing") && !child.is("pict") && !child.is("AlternateContent"))
                continue;
            // The index relies on read_image() leaving its picture last in m_images whenever it
            // reports true.
            if (TRY(read_image(child, RunStyle{}, std::nullopt, {}, pieces)))
                out.push_back(m_images.size() - 1);
        }
    }
    return out;
}

Result<void> Reader::read_notes(Extras& extras) {
    auto part = m_parts.rels.by_type(footnotes_type);
    if (!part)
        return {};
    auto root = TRY(enter(*part));
    if (!root)
        return {};
    for (const auto& footnote : root->elements()) {
        if (!footnote.is("footnote"))
            continue;
        // Typed entries such as separators are not notes of the text. They are skipped before an
        // index is given out, so the index stays the position in extras.notes; index_extras() must
        // apply the same test.
        if (auto type = footnote.attr("type"); type && *type != "normal")
            continue;
        // The mark is cut out of a copy, since the loop's element is const and its tag is needed
        // again for the native head.
        auto copy = footnote;
        auto mark = take_reference_mark(copy);
        Note note;
        note.paragraphs = paragraphs(TRY(blocks(copy, true)));
        // The native part holds the footnote's own tag plus the mark's run, if one was found. The
        // note's text is in note.paragraphs and is not stored here a second time.
        auto head = footnote.shallow();
        head.extend_elements(std::move(mark));
        note.native = Native{.xml = head.to_xml(), .text = {}, .format = DocFormat::Docx};
        // A note without an id is still added, and so takes up an index, but no id leads to it.
        if (auto id = footnote.attr("id"))
            m_note_index[std::string(*id)] = extras.notes.size();
        extras.notes.push_back(std::move(note));
    }
    leave();
    return {};
}

namespace {

// Word numbers endnotes in lower Roman unless the settings or the section say otherwise.
void read_endnote_numbering(const xml::Element* properties, NumberStyle& style, std::uint64_t& start) {
    const auto* numbering = properties ? properties->child("endnotePr") : nullptr;
    if (!numbering)
        return;
    if (const auto* format = numbering->child("numFmt")) {
        auto val = format->attr("val").value_or("");
        // A missing numFmt leaves the style alone, but a numFmt with no value or one not listed
        // here turns it into Decimal.
        style = val == "lowerRoman"    ? NumberStyle::LowerRoman
              : val == "upperRoman"    ? NumberStyle::UpperRoman
              : val == "lowerLetter"   ? NumberStyle::LowerLetter
              : val == "upperLetter"   ? NumberStyle::UpperLetter
                                       : NumberStyle::Decimal;
    }
    if (const auto* first = numbering->child("numStart")) {
        // Accepts 1 to 999,999. Anything else is ignored: if the settings say 5 and the section
        // says 0, numbering starts at 5.
        if (auto value = first->attr("val").and_then(parse_u64); value && *value > 0 && *value < 1'000'000)
            start = *value;
    }
}

} // namespace

Result<void> Reader::read_endnotes(const xml::Element* section_properties) {
    if (auto settings_part = m_parts.rels.by_type(settings_type)) {
        // Unreadable settings leave the default numbering.
        if (auto settings = Parts::optional(m_package, settings_part); settings && *settings)
            read_endnote_numbering(&**settings, m_endnote_style, m_endnote_number);
    }
    // Applied after the settings so that the section overrides them. With null properties, as
    // index_extras() passes, the settings alone count.
    read_endnote_numbering(section_properties, m_endnote_style, m_endnote_number);
    auto part = m_parts.rels.by_type(endnotes_type);
    if (!part)
        return {};
    auto root = TRY(enter(*part));
    if (!root)
        return {};
    for (const auto& endnote : root->elements()) {
        auto id = endnote.attr("id");
        auto type = endnote.attr("type");
        // Unlike a footnote, an endnote without an id is dropped, because m_endnote_text is keyed
        // by id and nothing could look it up.
        if (!endnote.is("endnote") || !id || (type && *type != "normal"))
            continue;
        auto copy = endnote;
        // The removed mark is discarded, as endnote_mark() makes the mark from the running number.
        take_reference_mark(copy, "endnoteRef");
        m_endnote_text[std::string(*id)] = paragraphs(TRY(blocks(copy, true)));
    }
    leave();
    return {};
}

// Works by side effect: each reference that resolves adds an entry to m_endnotes, and unless its
// mark is custom it uses up a number. Calls must therefore come in reading order. Two references
// to one id give two entries with the same paragraphs. An unknown or missing id gives nullopt and
// takes no number, so it leaves no gap.
std::optional<std::string> Reader::endnote_mark(const xml::Element& reference) {
    auto id = reference.attr("id");
    auto found = id ? m_endnote_text.find(std::string(*id)) : m_endnote_text.end();
    if (found == m_endnote_text.end())
        return std::nullopt;
    // A custom mark is the text that follows; it takes no number.
    auto custom = reference.attr("customMarkFollows");
    // With m_endnote_number at 3, a plain reference gets 3 in the current style and the next one
    // gets 4. A custom mark gives an empty string, which is different from nullopt, and the number
    // stays at 3.
    std::string mark = custom && (*custom == "1" || *custom == "true" || *custom == "on")
        ? std::string()
        : number_text(m_endnote_style, m_endnote_number++);
    m_endnotes.push_back(Endnote{.mark = mark, .paragraphs = found->second});
    return mark;
}

Result<std::optional<std::vector<Paragraph>>> Reader::read_band(std::string_view part) {
    auto root = TRY(enter(part));
    if (!root)
        return std::optional<std::vector<Paragraph>>{};
    m_band_top = true;
    // The result is held instead of unwrapped with TRY, so that leave() runs before an error is
    // passed on.
    auto read = blocks(*root, true);
    leave();
    if (!read)
        return fail(read.error());
    return std::optional<std::vector<Paragraph>>{paragraphs(std::move(*read))};
}

bool Reader::even_pages_differ() {
    // The settings are read on the first call and the answer is kept for later sections. It is set
    // to false beforehand, so a missing part, an unreadable one or an absent element all end as
    // false.
    if (!m_even_pages) {
        m_even_pages = false;
        // Unreadable settings keep one band for all pages.
        if (auto part = m_parts.rels.by_type(settings_type)) {
            if (auto settings = Parts::optional(m_package, part); settings && *settings) {
                const auto* even = (*settings)->child("evenAndOddHeaders");
                m_even_pages = even && is_on(*even);
            }
        }
    }
    return *m_even_pages;
}

Result<Section> Reader::section(const xml::Element* section_properties) {
    Section section;
    if (!section_properties)
        return section;
    const auto* title_page = section_properties->child("titlePg");
    bool first_page = title_page && is_on(*title_page);
    bool even_pages = even_pages_differ();
    section.page = read_page(section_properties);
    // An engaged but empty value means the first page has bands of its own that show nothing.
    // Leaving it unset means there is no special first page.
    if (first_page)
        section.first = HeaderFooter{};
    // Even pages without a band of their own show none.
    if (even_pages)
        section.even = HeaderFooter{};
    for (const auto& reference : section_properties->elements()) {
        bool header = reference.is("headerReference");
        if ((!header && !reference.is("footerReference")) || reference.attrs.empty())
            continue;
        auto type = reference.attr("type").value_or("default");
        // Stays null for a first or even reference whose switch is off, and for an unknown type.
        // Such a reference is skipped before its part is read.
        HeaderFooter* bands = nullptr;
        if (type == "first" && first_page)
            bands = &*section.first;
        else if (type == "even" && even_pages)
            bands = &*section.even;
        else if (type == "default")
            bands = &section.bands;
        auto id = reference.attr("id");
        auto part = id ? m_parts.rels.target(*id) : std::nullopt;
        if (!bands || !part)
            continue;
        auto read = TRY(read_band(*part));
        // A part without a root leaves the band as it was. If a type is referenced twice, the
        // later readable part wins.
        if (read)
            (header ? bands->header : bands->footer) = std::move(*read);
    }
    return section;
}

// The positions given here must equal those that read_comments() and read_notes() would assign, so
// a change to what they skip has to be made here too.
Result<void> Reader::index_extras(std::size_t endnotes_before) {
    // The same parts and order as read_comments and read_notes, their content unread.
    if (auto part = m_parts.rels.by_type(comments_type)) {
        if (auto root = TRY(Parts::optional(m_package, part))) {
            std::size_t index = 0;
            for (const auto& comment : root->elements())
                if (comment.is("comment"))
                    m_comment_index[std::string(comment.attr("id").value_or(""))] = index++;
        }
    }
    if (auto part = m_parts.rels.by_type(footnotes_type)) {
        if (auto root = TRY(Parts::optional(m_package, part))) {
            std::size_t index = 0;
            for (const auto& footnote : root->elements()) {
                if (!footnote.is("footnote") || (footnote.attr("type") && *footnote.attr("type") != "normal"))
                    continue;
                if (auto id = footnote.attr("id"))
                    m_note_index[std::string(*id)] = index;
                // Counts notes without an id as well. For a separator, a note with id 2, one
                // without an id and one with id 5, the map holds 2 at 0 and 5 at 2.
                ++index;
            }
        }
    }
    TRY(read_endnotes(nullptr));
    // Must follow read_endnotes(), which may assign the start number. A start of 3 with 4 endnotes
    // before gives 7 to the next reference.
    m_endnote_number += endnotes_before;
    return {};
}

// The first step that fails ends the read with its error, and no partly filled Extras is returned.
// endnote_mark() finds nothing until read_endnotes() has run, here or through index_extras().
Result<Extras> Reader::extras(const xml::Element* section_properties) {
    Extras extras;
    TRY(read_comments(extras));
    TRY(read_notes(extras));
    extras.section = TRY(section(section_properties));
    TRY(read_endnotes(section_properties));
    return extras;
}

} // namespace core::document::docx
