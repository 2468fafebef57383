// The state one DOCX read shares across its steps, and those steps: extras
// (notes, comments, header and footer bands, page setup), body blocks,
// tables, inline content and runs. Markup the model does not hold is kept as
// Native content so the writer can put it back.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/docx/docx.hpp"
#include "core/docx/looks.hpp"
#include "core/docx/markup.hpp"
#include "core/docx/numbering.hpp"
#include "core/docx/parts.hpp"
#include "core/document/edit.hpp"
#include "core/document/model.hpp"
#include "core/error/core_error.hpp"
#include "core/package/package_helpers.hpp"
#include "core/package/relationships.hpp"
#include "core/package/xml_element.hpp"
#include "core/package/zip_package.hpp"

namespace core::document::docx {

// One entry of a paragraph's content; a page-break piece may split a body paragraph.
struct Piece {
    Run run;
    bool page_break = false;
};

// The wrappers (outermost first) and external link around the runs being read.
struct Scope {
    std::vector<xml::Element> chain;
    std::optional<Symbol> link;
};

// A paragraph's markers while its content is read. Those in `markers.end`
// were met after some content; `atoms` holds, in the same order, the atom each
// becomes (inside the wrappers where it stood) should more content follow.
struct PendingMarkers {
    package::Markers markers;
    std::vector<Run> atoms;
};

// What reading one element of the body gave: the count of blocks read once
// it had been, and whether the markers waiting before it went after the
// paragraph before them (so they belong with that paragraph's markup).
struct ChildMark {
    std::size_t blocks = 0;
    bool joins_before = false;
};

struct Extras {
    Section section;
    std::vector<Note> notes;
    std::vector<Comment> comments;
};

// Lives for one read; borrows the package and parts.
class Reader {
public:
    Reader(const package::Package& package, const Parts& parts) : m_package(package), m_parts(parts) {}
    // Paragraphs and cells get the looks' styles; without, their looks stay empty.
    void use_looks(const Looks* looks) { m_looks = looks; }

    // Makes a part current (its relationships resolve links and pictures);
    // none when the package has no such part.
    Result<std::optional<xml::Element>> enter(std::string_view part);
    void leave();
    // Appends the element as a native block with its visible text.
    void raw(std::vector<Block>& blocks, const xml::Element& element, bool reset_lists);
    // Drops the run style reference when it names the preset's style.
    static bool claim(const Parts& parts, std::optional<xml::Element>& properties, Preset preset);
    static std::optional<Native> chain_native(const Parts& parts, const Scope& scope,
                                              std::optional<xml::Element> properties, bool note_reference);
    // Places markers that stand between blocks: after the last paragraph's
    // runs, else as native blocks of their own.
    void settle_markers(std::vector<Block>& blocks, std::vector<xml::Element>& markers, bool reset_lists);

    // Reads the modelled run properties and removes them from `properties`.
    RunStyle run_style(std::optional<xml::Element>& properties, const std::optional<Symbol>& link) const;
    Result<void> run(const xml::Element& run, const Scope& scope, std::vector<Piece>& pieces);
    Result<void> inline_content(const xml::Element& element, const Scope& scope, std::vector<Piece>& pieces,
                                PendingMarkers& markers);
    Run field_run(Field kind, xml::Element head, const xml::Element* first_run, const Scope& scope) const;
    // An atom for kept markup inside the scope's wrappers.
    static Run scoped_atom(Native native, const Scope& scope);
    // Moves the waiting markers [first, last) into the pieces at `at`.
    static void place_markers(PendingMarkers& markers, std::size_t first, std::size_t last, std::vector<Piece>& pieces,
                              std::size_t at);

    Result<std::vector<Block>> blocks(const xml::Element& container, bool nested);
    // Records where a body paragraph that ends a section leaves the blocks.
    void note_section_end(const xml::Element& p, bool nested, std::size_t blocks);
    // The main story's blocks; what they lose is recorded by block.
    Result<std::vector<Block>> read_body(const xml::Element& body) {
        m_losses.at_block(0);
        m_marking_body = true;
        auto out = blocks(body, false);
        m_losses.at_block(std::nullopt);
        return out;
    }
    Result<Extras> extras(const xml::Element* section_properties);
    // For a reader of part of a story after the whole was read: the comments
    // and footnotes where extras() put them, so references find them, and
    // the endnotes, whose marks go on from the `endnotes_before` read then.
    Result<void> index_extras(std::size_t endnotes_before);
    // A section's page and the bands it shows (see body_sections).
    Result<Section> section(const xml::Element* section_properties);
    // After read_body: the count of blocks read when each paragraph that
    // ends a section had been, in order.
    std::vector<std::size_t> take_section_ends() { return std::move(m_section_ends); }
    // After read_body: a mark per element child of the body, in order, and
    // one for the markers placed after the last of them.
    std::vector<ChildMark> take_child_marks() { return std::move(m_child_marks); }
    // Blocks of a paragraph-only story: natives become atom paragraphs,
    // tables and breaks are dropped.
    static std::vector<Paragraph> paragraphs(std::vector<Block> blocks);

    std::vector<Image> take_images() { return std::move(m_images); }
    std::vector<ReadLoss> take_losses() { return m_losses.take(); }
    // The endnotes the body referred to, in the order of their references.
    std::vector<Endnote> take_endnotes() { return std::move(m_endnotes); }

private:
    // The tracked change of a paragraph's mark (w:pPr/w:rPr/w:ins or w:del).
    static std::optional<Revision> mark_revision(const xml::Element& properties);
    // The deletion of a mark that the first change inserted.
    static std::optional<Revision> mark_deletion(const xml::Element& properties);
    // The innermost ins or del around a run, with its author.
    static std::optional<Revision> revision_of(const std::vector<xml::Element>& chain);
    const opc::Relationships& relationships() const { return m_part_rels ? *m_part_rels : m_parts.rels; }
    // `at_top`: no block comes before it in its story.
    Result<std::vector<Block>> paragraph(const xml::Element& p, std::vector<xml::Element>& pending, bool nested,
                                         bool at_top);
    Result<Table> table(const xml::Element& tbl);
    void settle_list(xml::Element& properties, ListKind kind, std::uint8_t level, const std::string& num_id);
    // Gives a body list item the number the source shows where the model would count otherwise.
    void number_item(Paragraph& paragraph, const std::optional<std::string>& num_id, std::uint8_t level);
    // A picture the drawing only links to (r:link, or an external VML image): only DOCX keeps it.
    bool links_picture(const xml::Element& drawing);
    Result<bool> read_image(const xml::Element& drawing, const RunStyle& style, const std::optional<Revision>& revision,
                            const Box<Native>& wrapper, std::vector<Piece>& pieces);
    // Reads a text box's content into m_boxed, as copies of what its markup shows.
    Result<void> read_box(const xml::Element& content);
    Result<void> read_comments(Extras& extras);
    // The pictures a comment shows (a picture or ink comment), read into the document's.
    Result<std::vector<std::size_t>> comment_pictures(const xml::Element& comment);
    Result<void> read_notes(Extras& extras);
    Result<void> read_endnotes(const xml::Element* section_properties);
    // The mark of a reference to a known endnote, which joins the endnotes; none otherwise.
    std::optional<std::string> endnote_mark(const xml::Element& reference);
    // The settings ask for even pages' own bands.
    bool even_pages_differ();
    Result<std::optional<std::vector<Paragraph>>> read_band(std::string_view part);
    // Remembers a bookmark start's name by its id, for the end that names only the id.
    void meet_marker(const xml::Element& marker);
    // Adds the bookmarks the markers start and end to `names`; `side` tells a
    // paragraph's markers before its text from those after it.
    void name_bookmarks(NativeNames& names, std::span<const xml::Element> markers, MarkSide side) const;
    // The names of the bookmarks a paragraph's markers, or one marker among
    // its runs, start and end; none without any.
    std::optional<NativeNames> bookmark_names(const package::Markers& paragraph) const;
    std::optional<NativeNames> bookmark_names(const xml::Element& marker) const;

    const package::Package& m_package;
    const Parts& m_parts;
    std::vector<Image> m_images;
    std::optional<opc::Relationships> m_part_rels;
    ListFlow m_lists;
    SourceNumbers m_source_numbers;  // of the body
    edit::ListCounter m_shown;       // the body's numbers as the model counts them
    std::unordered_map<std::string, std::size_t> m_note_index;
    std::unordered_map<std::string, std::size_t> m_comment_index;
    std::unordered_map<std::string, std::vector<Paragraph>> m_endnote_text;
    NumberStyle m_endnote_style = NumberStyle::LowerRoman;
    std::uint64_t m_endnote_number = 1;
    std::vector<Endnote> m_endnotes;
    const Looks* m_looks = nullptr;
    const StyleLook* m_cell_text = nullptr;  // the table style's text look while a cell is read
    std::vector<Paragraph> m_boxed;  // the text boxes' paragraphs of the paragraph being read
    std::vector<Run> m_drop_cap;     // copies of a drop cap's letters, for the paragraph after it
    LossLog m_losses;  // at the body's block being read
    bool m_band_top = false;  // the next container read is a header's or footer's own
    bool m_in_cell = false;   // the next container read is a table cell
    std::size_t m_depth = 0;  // tables around the cell being read, the outermost not counted
    FieldLinks m_fields;  // the complex fields open in the paragraph being read
    std::optional<bool> m_even_pages;  // read once, on the first section
    std::vector<std::size_t> m_section_ends;
    bool m_marking_body = false;  // the next container read is the body, whose children are marked
    std::vector<ChildMark> m_child_marks;
    std::unordered_map<std::string, std::string> m_bookmark_names;  // of the starts met so far, by id
    std::unordered_set<std::string> m_open_bookmarks;               // names started and not yet ended
    std::unordered_set<std::string> m_repeated_starts;              // ids of starts of a bookmark already open
};

} // namespace core::document::docx
