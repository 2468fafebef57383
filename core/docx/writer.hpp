// The state one DOCX write shares across its steps, and those steps: body
// blocks, tables, paragraphs with their wrappers, runs, pictures, notes and the
// final section with its header and footer parts. Stored markup of DOCX origin
// is written back when the source package was reopened (keep_natives).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/docx/numbering.hpp"
#include "core/docx/parts.hpp"
#include "core/docx/reader.hpp"
#include "core/document/bookmark_ranges.hpp"
#include "core/document/edit.hpp"
#include "core/document/model.hpp"
#include "core/error/core_error.hpp"
#include "core/package/native_helpers.hpp"
#include "core/package/relationships.hpp"
#include "core/package/xml_element.hpp"
#include "core/package/zip_archive.hpp"
#include "core/package/zip_package.hpp"

namespace core::document::docx {

// What a hyperlink step did around a run.
enum class LinkMode : std::uint8_t { Plain = 0, Linked = 1, Unlinked = 2 };

// What the reopened source already holds, so unchanged stories stay as they are.
struct Previous {
    Extras extras;
    std::vector<Image> images;
};

// Footnote ids, one per note in order. With `reuse` a note keeps the id it was
// read with unless a kept separator or an earlier note holds it; the others
// get the lowest free number above every numeric id in use.
std::vector<std::string> plan_note_ids(const std::vector<Note>& notes, const xml::Element* footnotes, bool reuse);
// Comment ids, one per comment in order: decimal numbers whatever the reader
// supplied. A comment keeps a decimal id (as read from DOCX) unless an
// earlier comment holds it; the others get the lowest free numbers.
std::vector<std::string> plan_comment_ids(const std::vector<Comment>& comments);

class Writer {
public:
    Writer(const Document& document, Parts& parts, package::Package& package, std::vector<std::string> note_ids,
           std::uint64_t next_id, bool keep_natives)
        : m_document(document), m_bookmark_ranges(document, RangeReach::Story),
          m_comment_ranges(document, RangeReach::Story, DocFormat::Docx), m_parts(parts), m_package(package),
          m_note_ids(std::move(note_ids)), m_comment_ids(plan_comment_ids(document.comments)), m_next_id(next_id),
          m_keep_natives(keep_natives) {}

    Result<void> enter(std::string_view part);
    void leave();

    // Each block's markup, handed to `emit` as soon as it is made.
    Result<void> blocks(std::span<const Block> blocks, const std::function<Result<void>(xml::Element)>& emit);
    // Where the body's headings form one outline (heading_outline), numbers
    // them through their styles, as Word numbers headings, rather than as
    // list items of their own. For a new package only: a source keeps its numbering.
    void number_outline(std::span<const Block> body);
    Result<xml::Element> paragraph(const Paragraph& paragraph);
    // A container's paragraphs; at least one w:p.
    Result<std::vector<xml::Element>> paragraph_elements(const std::vector<Paragraph>& paragraphs);
    Result<xml::Element> table(const Table& table);
    Result<xml::Element> note(const Note& note, std::size_t index);
    Result<xml::Element> endnote(const Endnote& endnote, std::string_view id);
    // The endnotes referred to so far by references this writer made (not
    // kept markup), by index, in order of the first reference.
    const std::vector<std::size_t>& endnotes_referenced() const { return m_endnotes_referenced; }
    // The id the endnote at `index` is referred to with.
    static std::string endnote_id(std::size_t index) { return std::to_string(index + 1); }
    Result<std::vector<xml::Element>> run(const Run& run, std::optional<xml::Element> base, bool deleted, LinkMode mode);
    // The finished properties of the section, header and footer parts
    // written; bands equal to `before`'s (as opened, with `images`) stay.
    Result<xml::Element> section(xml::Element properties, const Section& section, const Section* before,
                                 const std::vector<Image>* images);
    // The settings part asks for even pages' own bands when the document has
    // them, and only then.
    Result<void> even_pages_setting();

    // Stored DOCX markup of the native, when it may be reused.
    std::optional<xml::Element> usable(const Box<Native>& native) const;

    // A part's bytes; characters XML cannot hold are left out and counted.
    std::string serialize(const xml::Element& root);
    std::size_t dropped() const { return m_dropped; }
    // The id the comment at `index` is written with; none outside the list.
    const std::string* comment_id(std::size_t index) const {
        return index < m_comment_ids.size() ? &m_comment_ids[index] : nullptr;
    }
    // Counts characters left out of markup written elsewhere.
    void count_dropped(std::size_t lost) { m_dropped += lost; }

    // The package's vocabulary, for what the save adds.
    opc::Conformance conformance() const { return m_parts.conformance; }

private:
    opc::Relationships& relationships() { return m_part_rels ? *m_part_rels : m_parts.rels; }
    Result<std::vector<xml::Element>> paragraph_content(const std::vector<Run>& runs);
    // A footnote or endnote element (`kind`) of the paragraphs, opened by its
    // mark; the stored element's name, attributes and mark when given.
    Result<xml::Element> note_element(std::string_view kind, const std::vector<Paragraph>& body, std::string_view id,
                                      std::optional<xml::Element> stored);
    xml::Element unique_revision(xml::Element head);
    // The bookmarks other formats' markup starts and ends there, ids above
    // every one in use: a range's start and end, or a start and end side by
    // side where no end can be placed.
    std::vector<xml::Element> bookmarks(const Box<Native>& native, MarkSide side);
    // Sets a hyperlink element's relationship or bookmark anchor to the target.
    void point_link(xml::Element& head, std::string_view target);
    // The numbering the paragraph's style gives it.
    std::optional<std::pair<std::string, std::uint8_t>> inherited_list(const xml::Element& properties) const;
    void apply_role(xml::Element& properties, const ParagraphFormat& format);
    // The paragraph mark's tracked change, in the mark's own properties (w:pPr/w:rPr).
    void apply_mark_revision(xml::Element& properties, const Box<Revision>& revision, const Box<Revision>& deletion);
    // `outlined`: a heading its style numbers (number_outline).
    void apply_list(xml::Element& properties, const ParagraphFormat& format, bool outlined = false);
    // A num showing the item's own number shape, where the one the list flow
    // would give shows another; none where that one will do.
    std::optional<std::string> shaped_num(const ListItem& item, std::uint32_t number);
    // Forgets the current list, as a paragraph outside any list does.
    void end_list();
    // `description`: the picture's alternative text.
    std::vector<xml::Element> image(std::optional<xml::Element> properties, std::size_t index, std::string_view description = {});
    // The current part's relationship to a media copy of the image, made once per part.
    std::string relate(std::size_t index);
    bool embeds_picture(std::string_view id, const Image& picture) const;
    // The reopened source's central record of a part; none for a new package.
    const package::ZipEntry* source_entry(std::string_view part) const;
    enum class Band : std::uint8_t { Header, Footer };
    // Rewrites one header or footer part whole around `root`, with the
    // part's own relationships and pictures.
    Result<void> write_part(std::string_view part, xml::Element root, const std::vector<Paragraph>& paragraphs);
    // One band of a reference type ("default", "first"): its part is rewritten
    // unless it equals `before` (the band as opened), or made new with a reference.
    Result<void> band(xml::Element& properties, Band band, std::string_view type, const std::vector<Paragraph>& paragraphs,
                      const std::vector<Paragraph>* before, const std::vector<Image>* before_images);
    void page_setup(xml::Element& properties, const PageSetup& page) const;

    const Document& m_document;
    BookmarkRanges m_bookmark_ranges;
    CommentRanges m_comment_ranges;
    std::unordered_map<std::string, std::string> m_open_bookmarks;  // the ids of the ranges started, by name
    Parts& m_parts;
    package::Package& m_package;
    std::vector<std::string> m_note_ids;
    std::vector<std::string> m_comment_ids;
    std::vector<std::size_t> m_endnotes_referenced;
    ListFlow m_lists;
    std::unordered_set<const Paragraph*> m_outline_headings;
    edit::ListCounter m_shown; // the numbers the model gives the current story's items
    std::optional<opc::Relationships> m_part_rels;
    std::unordered_map<std::size_t, std::string> m_media;
    std::unordered_map<std::size_t, std::string> m_outer_media;
    // Revision ids written in the current part (and in the main part while another is entered).
    std::unordered_set<std::string> m_revision_ids;
    std::unordered_set<std::string> m_outer_revision_ids;
    std::uint64_t m_next_id = 1;
    std::uint32_t m_drawing_id = 5000;
    // The bands ("headerReference/first", ...) the sections written so far
    // end with a shown one of: a later section without its own shows it too.
    std::unordered_set<std::string> m_inherited_bands;
    std::size_t m_dropped = 0;
    // The source's central directory, read once when a picture is first placed.
    mutable std::optional<std::optional<package::ZipArchive>> m_source_zip;
    bool m_keep_natives = false;
    // A paragraph of a text box that the box's kept markup writes.
    bool is_copy(const Paragraph& paragraph) const {
        return m_keep_natives && package::is_unedited_copy(paragraph, DocFormat::Docx);
    }
};

// Declares the w, r and wp prefixes on a part root that lacks them, and puts
// the root's declarations in the package's terms.
void ensure_word_namespaces(xml::Element& root, opc::Conformance conformance);
// Paragraphs of one comment's text, a paragraph per line.
xml::Element comment_element(const Comment& comment, std::string_view id);

} // namespace core::document::docx
