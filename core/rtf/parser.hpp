// The RTF parser: a stack of group states routes each lexer token to the
// current destination (body text, tables of fonts, colours and styles,
// pictures, fields, stories) and builds the Document. It never fails:
// malformed input is dropped or degraded, and finish() always gives a
// document. Group nesting past a depth cap is only counted, so a file of
// "{" costs no memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/document/edit.hpp"
#include "core/document/model.hpp"
#include "core/document/room.hpp"
#include "core/rtf/lexer.hpp"
#include "core/rtf/table_builder.hpp"
#include "core/text/encoding.hpp"

namespace core::document::rtf {

enum class Destination : std::uint8_t {
    Body, Field, Story, Skip, FontTable, ColorTable, StyleSheet, Collect, Picture, ListText, Numbering, Object, Graphic,
    Shape,  // a drawing shape's properties: its picture and its text box are read, the rest is not
};
enum class StoryKind : std::uint8_t { Header, Footer, FirstHeader, FirstFooter, LeftHeader, LeftFooter, Footnote, Annotation, TextBox };
enum class CollectKind : std::uint8_t {
    Instruction, Revisions, Author, Date, Reference, ShapeProperty, Bookmark, BookmarkEnd, RangeStart, RangeEnd
};

inline constexpr std::size_t max_group_depth = 10000;

struct ShownMarker {
    std::uint32_t number = 0;
    NumberStyle style = NumberStyle::Decimal;
    std::optional<std::string> label;  // none: the number followed by "."
};
// What a list text shows at `level`: its last number, and where more than
// that number and a "." stand around it ("SECTION 1", "1.2.", "a)"), the
// marker with "%1".."%9" for the levels' numbers.
std::optional<ShownMarker> shown_marker(std::string_view text, std::size_t level);

// The five date-time fields of an RTF (DTTM) value.
struct DateTime {
    int year = 1900, month = 0, day = 0, hour = 0, minute = 0;
};
DateTime decode_dttm(std::int64_t value);
// "2024-05-01T09:30:00Z"; none for a value without a month or a day.
std::optional<std::string> dttm_text(std::int64_t value);
// Every hexadecimal digit paired into bytes, high half first; other
// characters are skipped and an odd last digit is dropped.
Bytes decode_hex(std::string_view text);

class Parser {
public:
    // `input` from the document's "{" on; it must outlive the parser.
    Parser(std::string_view input, std::optional<std::filesystem::path> bundle);

    void token(const Token& token);
    bool done() const { return m_done; }
    // Room for the blocks the rest of the input will give, `read` of its `total` bytes read.
    void make_room(std::size_t read, std::size_t total) { document::make_room(m_story.blocks, read, total); }
    // Decodes what is pending, closes what is open and hands the document over.
    Document finish();

private:
    struct Group {
        std::optional<std::int32_t> color, highlight, rev_author, rev_author_del, size, font, char_style;
        std::optional<std::int32_t> rev_date, rev_date_del;  // DTTM values
        std::optional<Symbol> link;
        bool bold = false, italic = false, underline = false, strike = false, inserted = false, deleted = false;
        bool hidden = false;
        std::uint8_t vertical = baseline;
        std::size_t start = 0;
        std::int32_t uc = 1;
        Destination dest = Destination::Body;
        StoryKind story = StoryKind::Footnote;
        CollectKind collect = CollectKind::Instruction;
        bool opened_here = false;
        bool nest_props = false;  // inside \nesttableprops: the row words are a nested row's
        // The group entered a story, though a later word may have made it another destination.
        bool story_here = false;
    };
    // Paragraph properties: they live in a story, not in groups.
    struct Props {
        std::optional<std::int32_t> style, outline, space_before, space_after, line, level;
        std::int32_t left = 0, right = 0, first = 0;
        bool in_list = false, multiple = false, rule = false, in_table = false;
        bool page_before = false;  // "pagebb": the paragraph starts a page
        // The sides drawn ("brdrt" and a line style...), and a background
        // ("cbpat", "shading"): the model keeps neither, but a bottom rule
        // on an empty paragraph.
        static constexpr std::uint8_t bottom_border = 1, other_border = 2;
        std::uint8_t border_sides = 0;
        bool shaded = false;
        // Tab stops ("tx", "tb"): the model has none, so a tab in the text
        // lands on the default stops, or on a hanging indent's own.
        std::vector<std::int32_t> left_tabs;  // plain left stops, by position
        bool other_tabs = false;             // a stop aligned otherwise, with a leader, or a bar
        std::int32_t depth = 1;  // \itap: 1 a table's cell, 2 a cell of a table inside one, ...
        std::optional<ListKind> numbering;
        Align align = Align::Left;
        std::optional<ListKind> marker;  // from the list text; survives "pard"
        std::optional<std::uint32_t> shown;  // the number the list text shows
        std::optional<NumberStyle> shown_style;
        std::optional<std::string> shown_text;  // the list text that shows it
    };
    struct Story {
        std::vector<Block> blocks;
        Paragraph paragraph;
        TableBuilder table;
        std::vector<TableBuilder> nested;  // the tables being read inside its cells, depth 2 first
        Props props;
        edit::ListCounter flow;  // what the model's count gives the story's items
        bool endnote = false;    // a footnote story marked \ftnalt
        // The paragraphs of the text boxes anchored in the paragraph being read: they follow it.
        std::vector<Paragraph> boxed;
    };
    struct StyleDef {
        std::string name;
        std::optional<std::int32_t> outline;
    };
    struct Picture {
        std::string hex;
        std::string data;
        std::optional<std::int32_t> goal_width, goal_height, scale_x, scale_y;
        enum class Format : std::uint8_t { None, Png, Jpeg, Emf, Wmf, Unsupported } format = Format::None;
    };
    struct PendingComment {
        std::string author, reference;
        std::optional<std::string> date;
    };
    // A macro button shows the text its instruction ends with, whatever its result says.
    enum class FieldKind : std::uint8_t { Other, Page, NumPages, Button };

    // Tokens and groups (parser.cpp).
    void group_start(const Token& token);
    void group_end(const Token& token);
    void word(std::string_view name, std::optional<std::int32_t> n);
    void shape_word(std::string_view name);
    void control_symbol(std::uint8_t byte);
    void finish_destination(const Group& ended, std::size_t end);
    void switch_to(Destination dest);
    void skip_group() { switch_to(Destination::Skip); }
    bool accepts_text() const;
    bool body_like() const { return is_body_like(m_state.dest); }
    static bool is_body_like(Destination dest);

    // Text (text.cpp).
    void flush();
    void route(std::string_view text);
    void route_char(char32_t c);
    void body_text(std::string_view text);
    bool text_word(std::string_view name, std::optional<std::int32_t> n);
    void unicode_escape(std::int32_t n);
    void push_font();
    RunStyle run_style() const;
    std::optional<Revision> revision() const;
    // The insertion alone, where the text is also deleted.
    std::optional<Revision> insertion() const;

    // Words by destination (words.cpp).
    void table_word(std::string_view name, std::optional<std::int32_t> n);
    void numbering_word(std::string_view name, std::optional<std::int32_t> n);
    void picture_word(std::string_view name, std::optional<std::int32_t> n);
    void body_word(std::string_view name, std::optional<std::int32_t> n);
    bool character_word(std::string_view name, std::optional<std::int32_t> n);
    bool paragraph_word(std::string_view name, std::optional<std::int32_t> n);
    bool break_word(std::string_view name, std::optional<std::int32_t> n);
    bool destination_word(std::string_view name, std::optional<std::int32_t> n);
    bool page_word(std::string_view name, std::optional<std::int32_t> n);

    // Paragraphs, tables and stories (blocks.cpp).
    void end_paragraph();
    Paragraph finish_paragraph();
    ParagraphFormat paragraph_format(Role role) const;
    Role paragraph_role() const;
    void push_block(Block block);
    void push_atomic(Run run);
    void push_image(Image image);
    void enter_story(StoryKind kind);
    void finish_story(StoryKind kind);
    static std::vector<Paragraph> story_paragraphs(std::vector<Block> blocks, StoryKind kind);
    // The section being read as it stands, its pages' bands settled.
    Section settled_section() const;
    // A \sect in the body: what it ends becomes an earlier section; the next
    // one starts with its page and bands until it names its own.
    void end_section();
    // The section just begun goes on on the page before it: its bands
    // begin at its first page break (see place_sections).
    void join_section();

    // Fields, collected text, pictures, attachments and objects (media.cpp).
    void finish_field();
    // `raw`: the group as the input has it.
    void finish_collect(CollectKind kind, std::string_view raw);
    void finish_instruction(std::string_view instruction);
    void finish_annotation(std::vector<Paragraph> paragraphs);
    // The text between the range start and end tagged so in the paragraph
    // being read becomes the comment's range, their marks dropped as writers
    // put them back around it; text across paragraphs or around an atom stays as it is.
    void tie_range(std::size_t comment, std::string_view tag);
    void finish_picture();
    void finish_graphic();
    void finish_object(std::size_t start, std::size_t end);

    Group m_state;
    std::vector<Group> m_groups;
    std::size_t m_too_deep = 0;  // groups past the cap, only counted

    std::string m_font_name;
    std::int32_t m_font_number = 0;
    std::vector<std::optional<Rgb>> m_colors;
    std::optional<std::uint8_t> m_red, m_green, m_blue;
    std::string m_style_name;
    std::optional<std::int32_t> m_style_outline;
    std::int32_t m_style_number = 0;
    std::unordered_map<std::int32_t, StyleDef> m_styles;
    std::unordered_map<std::int32_t, std::string> m_char_styles;  // "\\cs" entries of the style sheet
    bool m_style_character = false;  // the style sheet entry being read is a character style
    std::unordered_map<std::int32_t, Symbol> m_font_names;
    std::unordered_map<std::int32_t, core::text::Encoding> m_font_encodings;
    core::text::Encoding m_encoding = core::text::Encoding::windows_1252();
    std::optional<std::int32_t> m_default_font;

    std::string m_pending;
    std::int64_t m_skip = 0;
    std::optional<char16_t> m_high_surrogate;
    bool m_star = false;
    bool m_strip_attachment = false;
    bool m_done = false;

    std::vector<std::optional<Symbol>> m_revision_authors;
    std::string m_collected;
    std::vector<FieldKind> m_fields;
    PendingComment m_comment;
    std::unordered_set<std::string> m_open_bookmarks;  // names started and not yet ended
    // The side the next border line style is for: a paragraph's (a bit of
    // Props::border_sides), or 0 for a cell's, a row's, a page's or a character's.
    std::uint8_t m_border_side = 0;
    bool m_tab_styled = false;  // an alignment or leader word for the next tab stop was read
    std::string m_shape_property;  // the name of the shape property whose value is being read
    bool m_shape_read = false;     // a shape's own description was read: its fallback result is not
    // For each shape being read, whether it showed a picture or a text box.
    std::vector<bool> m_shapes_shown;  // per open shape: whether it showed a picture or text
    bool shape_shown() const;

    Story m_story;
    std::vector<Story> m_stories;
    std::vector<Paragraph> m_first_header, m_first_footer;
    // Left pages' bands, shown on even pages where the pages face.
    std::optional<std::vector<Paragraph>> m_left_header, m_left_footer;
    std::string m_list_text;
    Picture m_picture;
    std::string m_graphic_name;
    std::optional<std::int32_t> m_graphic_width, m_graphic_height;
    bool m_title_page = false, m_landscape = false, m_paper_given = false, m_facing_pages = false;
    // Per section read so far, the last the one being read: whether it goes on on the page before it.
    std::vector<bool> m_continuous{false};

    Document m_doc;
    // The table whose cells a paragraph at `depth` (\itap) belongs to.
    TableBuilder& table_at(std::size_t depth);
    // Where the row words go: a nested row's inside \nesttableprops.
    TableBuilder& row_table();
    // Puts the tables read deeper than `depth` into the cells that hold them.
    void close_nested(std::size_t depth);
    LossLog m_losses;  // what other formats cannot show; into m_doc.read_losses when finished
    std::string_view m_input;
    std::optional<std::filesystem::path> m_bundle;
};

} // namespace core::document::rtf
