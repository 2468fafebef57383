// A Document as one HTML page that the reader reads back into the same model:
// paragraphs with inline CSS, headings, lists, tables, spans, links, data-URI
// images, ins and del, page-break markers and a footnote list.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/document/edit.hpp"
#include "core/document/model.hpp"

#include "core/document/kept.hpp"

namespace core::document::html {

// The lists open around the paragraph being written, outermost first, with
// the number each one's last item showed and its number style; and the
// numbers the model gives the items.
struct OpenLists {
    struct List {
        ListKind kind;
        std::size_t shown = 0;
        std::optional<NumberStyle> style;
    };
    std::vector<List> open;
    edit::ListCounter model;
};

class Writer {
public:
    explicit Writer(const Document& document) : m_document(document) {}

    // Header and footer bands, comments and fields are not written.
    // `plan`: the save's keep plan, none to write every block anew.
    std::string page(const KeepPlan* plan) &&;

    void paragraph(const Paragraph& paragraph);
    // A body or cell paragraph, opening and closing list elements around it.
    void flow_paragraph(OpenLists& lists, const Paragraph& paragraph);
    void inline_runs(const Paragraph& paragraph);
    // An empty anchor for each bookmark, so links to it lead there.
    void anchors(const std::vector<std::string>& names);
    void close_lists(OpenLists& lists);
    // A paragraph's text written anew inside kept markup; `markup_kept` tells
    // whether its source's tags stand in it.
    std::optional<Replacement> rewritten(const KeepPlan& plan, const KeepPlan::Rewrite& rewrite, bool* markup_kept);

private:
    std::string kept_page(const KeepPlan& plan) &&;
    // The footnote list and the endnotes, written apart from the page so far.
    std::string notes();
    void block(const Block& block, OpenLists& lists);
    void table(const Table& table);
    void text_run(const Run& run, std::u32string_view chars, std::size_t begin, std::size_t end);
    void text_chars(std::u32string_view chars, std::size_t begin, std::size_t end);
    // The elements a run's style stands in, each its opening and closing tag, outermost first.
    struct ElementTag {
        std::string open;
        std::string_view close;
        std::uint8_t level = 0;  // of an element inside its own kind (<em> in <em>)
        friend bool operator==(const ElementTag&, const ElementTag&) = default;
    };
    using ElementTags = std::vector<ElementTag>;
    ElementTags tags_of(const Run& run) const;
    // `text` in the run's style, as a text run of its own.
    void styled_text(const Run& run, std::string_view text);
    // The list level whose item the paragraph continues, if it stands at an open item's text.
    std::optional<std::size_t> continued_level(const OpenLists& lists, const Paragraph& paragraph) const;
    // Blockquotes opened or closed to `depth`.
    void open_quote(std::size_t depth);
    void close_quote();
    // Blockquotes inside an item, around the later blocks that continue it, opened or closed to `depth`.
    void item_quotes(std::size_t depth);
    // `open` blockquotes closed or opened to `depth`, the line left open by the last paragraph in them ended first.
    void quotes_to(std::size_t& open, bool& line_open, std::size_t depth);

    const Document& m_document;
    std::string m_out;
    std::size_t m_quotes = 0;   // the blockquotes open around the flow's last paragraphs
    bool m_quote_line = false;  // its last paragraph's line is not ended yet
    std::size_t m_item_quotes = 0;  // the blockquotes open inside the last item
    bool m_item_line = false;       // the line of the last paragraph in them is not ended yet
    bool m_preformatted = false;  // the runs go inside a pre element, the source's or a code block's
};

// The plan's rewrites (by index) that keep their source's tags, and so all the losses noted there.
std::vector<std::size_t> rewrites_keeping_markup(const Document& document, const KeepPlan& plan);

// The text the page's title gets: the first title or heading paragraph's.
std::string page_title(const Document& document);
// The style sheet every page gets.
std::string_view page_style_sheet();

// The style attribute of a paragraph (with its leading space), or "".
std::string paragraph_css(const ParagraphFormat& format);

} // namespace core::document::html
