// What each control word does, by destination.
#include "core/rtf/parser.hpp"

#include "core/rtf/codepage.hpp"

namespace core::document::rtf {
namespace {

// An on/off word: on, unless its parameter is 0.
bool on(std::optional<std::int32_t> n) { return !n || *n != 0; }

// Drops a parameter below the lowest meaningful value, so that \highlight0 or \fs0 clears the
// setting instead of storing a 0.
std::optional<std::int32_t> at_least(std::optional<std::int32_t> n, std::int32_t lowest) {
    return n && *n >= lowest ? n : std::nullopt;
}

// Values out of range are dropped, not wrapped: 256 would otherwise turn into 0 in the narrowing
// cast.
std::optional<std::uint8_t> component(std::optional<std::int32_t> n) {
    if (!n || *n < 0 || *n > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(*n);
}

} // namespace

// Inside the tables a word can mean something else than in the body: \f numbers the font entry
// being read instead of choosing a font. Names, colors and style numbers wait in members until
// route() meets the entry's ';'.
void Parser::table_word(std::string_view name, std::optional<std::int32_t> n) {
    switch (m_state.dest) {
    case Destination::FontTable:
        // A new number starts a new entry, so a name left unfinished is thrown away.
        if (name == "f" && n) {
            m_font_number = *n;
            m_font_name.clear();
        } else if ((name == "fcharset" || name == "cpg") && n) {
            // \cpg gives the code page itself, \fcharset a number to be mapped to one. If both are
            // present, the later one with a known encoding wins, and an unknown one leaves the
            // earlier choice standing. The encoding goes to the number set last, so \f has to come
            // first.
            auto codepage = name == "cpg" ? n : charset_codepage(*n);
            if (auto encoding = codepage ? codepage_encoding(*codepage) : std::nullopt)
                m_font_encodings.insert_or_assign(m_font_number, *encoding);
        } else if (name == "u" || name == "uc") {
            text_word(name, n);
        }
        return;
    case Destination::ColorTable:
        if (name == "red")
            m_red = component(n);
        else if (name == "green")
            m_green = component(n);
        else if (name == "blue")
            m_blue = component(n);
        return;
    case Destination::StyleSheet:
        // \cs sets the flag that makes route() store the entry as a character style, and \s clears
        // it. Without a parameter the number is 0.
        if (name == "s" || name == "cs") {
            m_style_number = n.value_or(0);
            m_style_character = name == "cs";
        }
        else if (name == "outlinelevel")
            m_style_outline = n;
        else
            text_word(name, n);
        return;
    case Destination::Graphic:
        if (name == "width")
            m_graphic_width = n;
        else if (name == "height")
            m_graphic_height = n;
        else
            text_word(name, n);
        return;
    default:
        text_word(name, n);
        return;
    }
}

// Reads the numbering that a paragraph carries itself, the \pn form that Writer::list_marker()
// puts out. It fills the same properties as \ls and \ilvl, so both kinds of list end up alike.
void Parser::numbering_word(std::string_view name, std::optional<std::int32_t> n) {
    Props& props = m_story.props;
    if (name == "pnlvl") {
        props.in_list = true;
        if (!props.numbering)
            props.numbering = ListKind::Numbered;
        // \pnlvl counts from 1 and the model from 0, so \pnlvl3 is level 2. A level already set,
        // by \ilvl for instance, is left alone. Deeper ones are held at 8: \pnlvl12 gives 8.
        if (!props.level && n && *n - 1 >= 0 && *n - 1 <= 255)
            props.level = std::min(*n - 1, 8);
    } else if (name == "pnlvlblt") {
        props.in_list = true;
        props.numbering = ListKind::Bullet;
    } else if (name == "pnlvlbody") {
        props.in_list = true;
        props.numbering = ListKind::Numbered;
    } else if (name == "pndec" || name == "pnucltr" || name == "pnlcltr" || name == "pnucrm" || name == "pnlcrm") {
        // A number format does not overrule a bullet: once the paragraph is marked as one, it
        // stays one.
        if (props.numbering != ListKind::Bullet)
            props.numbering = ListKind::Numbered;
    }
}

// The last format word wins. Sizes and scales are stored as given, without conversion or checks,
// so whoever uses m_picture has to cope with missing, zero and negative values.
void Parser::picture_word(std::string_view name, std::optional<std::int32_t> n) {
    using Format = Picture::Format;
    if (name == "pngblip")
        m_picture.format = Format::Png;
    else if (name == "jpegblip")
        m_picture.format = Format::Jpeg;
    else if (name == "emfblip")
        m_picture.format = Format::Emf;
    else if (name == "wmetafile")
        m_picture.format = Format::Wmf;
    else if (name == "pmmetafile" || name == "macpict" || name == "dibitmap" || name == "wbitmap")
        m_picture.format = Format::Unsupported;
    else if (name == "picwgoal")
        m_picture.goal_width = n;
    else if (name == "pichgoal")
        m_picture.goal_height = n;
    else if (name == "picscalex")
        m_picture.scale_x = n;
    else if (name == "picscaley")
        m_picture.scale_y = n;
}

void Parser::body_word(std::string_view name, std::optional<std::int32_t> n) {
    if (character_word(name, n) || paragraph_word(name, n) || break_word(name, n) || destination_word(name, n) ||
        page_word(name, n))
        return;
    text_word(name, n);
}

bool Parser::character_word(std::string_view name, std::optional<std::int32_t> n) {
    Group& s = m_state;
    if (name == "b")
        s.bold = on(n);
    else if (name == "i")
        s.italic = on(n);
    else if (name == "ulnone")
        s.underline = false;
    else if (name == "ulc")
        return true;
    else if (name.starts_with("ul"))
        s.underline = on(n);
    else if (name == "strike" || name == "striked")
        s.strike = on(n);
    else if (name == "super")
        s.vertical = superscript;
    else if (name == "sub")
        s.vertical = subscript;
    else if (name == "nosupersub")
        s.vertical = baseline;
    else if (name == "fs")
        s.size = at_least(n, 1);
    else if (name == "cf")
        s.color = at_least(n, 0);
    else if (name == "highlight" || name == "cb")
        s.highlight = at_least(n, 1);
    else if (name == "v")
        s.hidden = on(n);
    else if (name == "revised")
        s.inserted = on(n);
    else if (name == "deleted")
        s.deleted = on(n);
    else if (name == "revauth")
        s.rev_author = at_least(n, 0);
    else if (name == "revauthdel")
        s.rev_author_del = at_least(n, 0);
    else if (name == "revdttm")
        s.rev_date = n;
    else if (name == "revdttmdel")
        s.rev_date_del = n;
    else if (name == "cs")
        s.char_style = n;
    else if (name == "plain") {
        s.color = s.highlight = s.rev_author = s.rev_author_del = s.rev_date = s.rev_date_del = s.size = s.font = s.char_style = std::nullopt;
        s.bold = s.italic = s.underline = s.strike = s.inserted = s.deleted = s.hidden = false;
        s.vertical = baseline;
    } else
        return false;
    return true;
}

bool Parser::paragraph_word(std::string_view name, std::optional<std::int32_t> n) {
    Props& p = m_story.props;
    if (name == "pard") {
        // \pard returns to the defaults except for the marker, which is carried over so that one
        // noted before \pard is not lost. A tab kind still waiting for its \tx is forgotten.
        m_tab_styled = false;
        auto marker = p.marker;
        p = Props{};
        p.marker = marker;
    } else if (name == "s")
        p.style = n;
    else if (name == "outlinelevel")
        p.outline = n;
    else if (name == "ql")
        p.align = Align::Left;
    else if (name == "qc")
        p.align = Align::Center;
    else if (name == "qr")
        p.align = Align::Right;
    else if (name == "qj")
        p.align = Align::Justify;
    else if (name == "li")
        p.left = n.value_or(0);
    else if (name == "ri")
        p.right = n.value_or(0);
    else if (name == "fi")
        p.first = n.value_or(0);
    else if (name == "sb")
        p.space_before = n;
    else if (name == "sa")
        p.space_after = n;
    else if (name == "sl")
        p.line = n;
    else if (name == "slmult")
        p.multiple = on(n);
    else if (name == "ls")
        p.in_list = true;
    else if (name == "ilvl")
        p.level = n && *n >= 0 && *n <= 255 ? std::optional(std::min(*n, 8)) : std::nullopt;
    else if (name == "brdrb" || name == "brdrt" || name == "brdrl" || name == "brdrr" || name == "box" || name == "brdrbtw") {
        // Naming a side only selects it: border_sides gains it once a style word such as \brdrs
        // follows. \brdrb\brdrs adds the bottom bit, \box\brdrs both bits. The rule flag, by
        // contrast, is set by \brdrb alone and stays set. Border words for cells, rows, pages and
        // characters select no side, so the styles after them leave the paragraph's borders
        // untouched.
        p.rule = p.rule || name == "brdrb";
        m_border_side = name == "brdrb" ? Props::bottom_border
                      : name == "box"  ? Props::bottom_border | Props::other_border
                                       : Props::other_border;
    } else if (name.starts_with("clbrdr") || name.starts_with("trbrdr") || name.starts_with("pgbrdr") || name == "chbrdr"
               || name == "brdrbar")
        m_border_side = 0;
    else if (name.starts_with("brdr") && name != "brdrw" && name != "brdrcf" && name != "brdrnone" && name != "brdrnil")
        p.border_sides |= m_border_side;
    else if (name == "tqr" || name == "tqc" || name == "tqdec" || name.starts_with("tl"))
        m_tab_styled = true;
    else if (name == "tx" || name == "tb") {
        // A kind or leader word applies to the next \tx only, hence the exchange.
        // \tqr\tx2000\tx4000 sets other_tabs for the first stop and adds 4000 to left_tabs for the
        // second.
        if (name == "tx" && !std::exchange(m_tab_styled, false))
            p.left_tabs.push_back(n.value_or(0));
        else
            p.other_tabs = true;
    }
    else if (name == "cbpat" || name == "shading")
        p.shaded = p.shaded || (n && *n > 0);
    else if (name == "intbl")
        p.in_table = true;
    else if (name == "pagebb")
        p.page_before = on(n);
    else if (name == "itap")
        p.depth = std::clamp<std::int32_t>(n.value_or(1), 1, static_cast<std::int32_t>(max_table_depth));
    else if (name == "pn")
        switch_to(Destination::Numbering);
    else if (name == "listtext" || name == "pntext") {
        // Both words gather into the same buffer, so it is emptied on entry.
        switch_to(Destination::ListText);
        m_list_text.clear();
    } else
        return false;
    return true;
}

bool Parser::break_word(std::string_view name, std::optional<std::int32_t>) {
    struct Symbolic {
        std::string_view name;
        char32_t c;
    };
    // \line becomes U+2028, which append_text() writes back as \line, so a line break stays inside
    // its paragraph.
    static constexpr Symbolic characters[] = {
        {"line", U'\u2028'},      {"tab", U'\t'},           {"emdash", U'\u2014'},  {"endash", U'\u2013'},
        {"bullet", U'\u2022'},    {"lquote", U'\u2018'},    {"rquote", U'\u2019'},  {"ldblquote", U'\u201C'},
        {"rdblquote", U'\u201D'}, {"emspace", U' '},        {"enspace", U' '},      {"qmspace", U' '},
    };
    for (const auto& symbolic : characters) {
        if (symbolic.name == name) {
            route_char(symbolic.c);
            return true;
        }
    }
    if (name == "par") {
        // The mark takes the character formatting in effect: an inserted or
        // deleted end, or one inserted and then deleted.
        m_story.paragraph.mark_revision = m_state.inserted ? insertion() : revision();
        if (m_state.inserted && m_state.deleted)
            m_story.paragraph.mark_deletion = revision();
        end_paragraph();
    } else if (name == "sect") {
        // A paragraph is ended here only if it holds runs, so \par\sect leaves no empty paragraph
        // behind. The section itself ends only in the main body, not within a note or another
        // story.
        if (!m_story.paragraph.runs.empty())
            end_paragraph();
        if (m_stories.empty() && m_state.dest == Destination::Body)
            end_section();
    } else if (name == "page") {
        // Text ahead of the break has to be closed first, or it would land after the break's
        // block.
        if (!m_story.paragraph.runs.empty())
            end_paragraph();
        push_block(PageBreak{});
    } else if (name == "chpgn") {
        push_atomic(Run::field_atom(Field::Page));
    } else if (name == "ftnalt") {
        // Only a footnote story can turn into an endnote, and the word has to come inside it.
        if (m_state.dest == Destination::Story && m_state.story == StoryKind::Footnote)
            m_story.endnote = true;
    } else {
        return false;
    }
    return true;
}

bool Parser::destination_word(std::string_view name, std::optional<std::int32_t> n) {
    // The right-hand bands are the ordinary ones, so \headerr gives the same kind as \header and
    // \footerr the same as \footer. Writer::band() treats these pairs as one too.
    static constexpr std::pair<std::string_view, StoryKind> stories[] = {
        {"footnote", StoryKind::Footnote}, {"annotation", StoryKind::Annotation}, {"header", StoryKind::Header},
        {"headerr", StoryKind::Header},    {"footer", StoryKind::Footer},         {"footerr", StoryKind::Footer},
        {"headerf", StoryKind::FirstHeader}, {"footerf", StoryKind::FirstFooter}, {"headerl", StoryKind::LeftHeader},
        {"footerl", StoryKind::LeftFooter},
    };
    static constexpr std::pair<std::string_view, CollectKind> collectors[] = {
        {"fldinst", CollectKind::Instruction}, {"revtbl", CollectKind::Revisions}, {"atnauthor", CollectKind::Author},
        {"atndate", CollectKind::Date},        {"atnref", CollectKind::Reference}, {"bkmkstart", CollectKind::Bookmark},
        {"bkmkend", CollectKind::BookmarkEnd}, {"atrfstart", CollectKind::RangeStart}, {"atrfend", CollectKind::RangeEnd},
    };
    for (const auto& [word, kind] : stories) {
        if (word == name) {
            enter_story(kind);
            return true;
        }
    }
    for (const auto& [word, kind] : collectors) {
        if (word == name) {
            // These short texts are gathered in m_collected and told apart by the group's kind.
            // The buffer is shared, so it is emptied for each.
            switch_to(Destination::Collect);
            m_state.collect = kind;
            m_collected.clear();
            return true;
        }
    }
    if (name == "fonttbl") {
        switch_to(Destination::FontTable);
    } else if (name == "colortbl") {
        switch_to(Destination::ColorTable);
    } else if (name == "stylesheet") {
        switch_to(Destination::StyleSheet);
    } else if (name == "deff") {
        m_default_font = n;
    } else if (name == "ansicpg") {
        // An unknown or missing code page leaves the encoding in force untouched.
        if (auto encoding = n ? codepage_encoding(*n) : std::nullopt)
            m_encoding = *encoding;
    } else if (name == "mac") {
        m_encoding = *core::text::Encoding::for_label("macintosh");
    } else if (name == "field") {
        // A field counts as Other until its kind is settled. \fldrslt looks at the innermost field
        // and skips the result group if the kind is anything else.
        m_fields.push_back(FieldKind::Other);
        switch_to(Destination::Field);
    } else if (name == "fldrslt") {
        if (!m_fields.empty() && m_fields.back() != FieldKind::Other)
            skip_group();
    } else if (name == "nesttableprops") {
        // Lets \nestrow end a row only within \nesttableprops; elsewhere that word does nothing.
        m_state.nest_props = true;
    } else if (name == "trowd") {
        row_table().start_row();
    } else if (name == "trhdr") {
        row_table().header_row();
    } else if (name == "clmrg") {
        row_table().merge_next();
    } else if (name == "cellx") {
        row_table().define_cell(n.value_or(0));
    } else if (name == "cell" || name == "nestcell") {
        // A \cell ends a cell of the outermost table whatever depth its paragraph names.
        std::size_t depth = name == "cell" ? 1 : static_cast<std::size_t>(std::max(m_story.props.depth, 2));
        // \nestcell means depth 2 at least: a paragraph at depth 1 gives 2, one at depth 3 gives
        // 3. The open paragraph is finished first and the deeper tables are closed next, so that
        // the table at this depth already holds them when it is asked whether it ends with a
        // table.
        Paragraph paragraph = finish_paragraph();
        close_nested(depth);
        // The paragraph a cell must end with after a nested table is no paragraph of its own.
        if (!paragraph.runs.empty() || !table_at(depth).ends_with_table())
            table_at(depth).add_paragraph(std::move(paragraph));
        table_at(depth).end_cell();
    } else if (name == "nestrow") {
        if (m_state.nest_props)
            row_table().end_row(true);
    } else if (name == "row") {
        // \row belongs to the outermost table, so nested tables still open are closed into it
        // before the row ends.
        close_nested(1);
        m_story.table.end_row();
    } else if (name == "pict") {
        // Starting from a fresh Picture keeps the format, size and scale of the one before from
        // leaking into this one.
        m_picture = Picture{};
        switch_to(Destination::Picture);
    } else if (name == "NeXTGraphic") {
        m_graphic_name.clear();
        m_graphic_width = m_graphic_height = std::nullopt;
        switch_to(Destination::Graphic);
    } else if (name == "object") {
        switch_to(Destination::Object);
    } else if (name == "shppict") {
    } else if (name == "shpinst") {
        // m_shape_read pairs this group with the \shprslt after it: once set, it makes that
        // alternative be skipped, and the exchange there clears it for the next shape.
        // m_shapes_shown grows by one entry per shape, so shapes inside shapes keep separate
        // answers.
        switch_to(Destination::Shape);
        m_shape_property.clear();
        m_shape_read = true;
        m_shapes_shown.push_back(false);
    } else if (name == "shprslt") {
        // What a reader that cannot read the shape shows instead: read it only then.
        if (std::exchange(m_shape_read, false))
            skip_group();
    } else {
        return false;
    }
    return true;
}

bool Parser::page_word(std::string_view name, std::optional<std::int32_t> n) {
    PageSetup& page = m_doc.section.page;
    struct Length {
        std::string_view name;
        float PageSetup::*field;
    };
    // The document-wide word and the section word write the same field, so the later one wins.
    static constexpr Length lengths[] = {
        {"margl", &PageSetup::margin_left},    {"marglsxn", &PageSetup::margin_left},
        {"margr", &PageSetup::margin_right},   {"margrsxn", &PageSetup::margin_right},
        {"margt", &PageSetup::margin_top},     {"margtsxn", &PageSetup::margin_top},
        {"margb", &PageSetup::margin_bottom},  {"margbsxn", &PageSetup::margin_bottom},
        {"paperw", &PageSetup::width},         {"pgwsxn", &PageSetup::width},
        {"paperh", &PageSetup::height},        {"pghsxn", &PageSetup::height},
        {"headery", &PageSetup::header_distance}, {"footery", &PageSetup::footer_distance},
    };
    for (const auto& length : lengths) {
        if (length.name != name)
            continue;
        // Twips to points, 20 to one: \paperw12240 gives 612. A missing or negative length keeps
        // the earlier value, though the word still counts as handled.
        if (n && *n >= 0)
            page.*length.field = static_cast<float>(*n) / 20.0f;
        if (length.field == &PageSetup::width || length.field == &PageSetup::height)
            m_paper_given = true;
        return true;
    }
    if (name == "landscape" || name == "lndscpsxn")
        m_landscape = true;
    else if (name == "titlepg")
        m_title_page = true;
    // A section's defaults show its first page as the others; its bands go on as they were.
    else if (name == "sectd")
        m_title_page = false;
    else if (name == "facingp")
        m_facing_pages = true;
    else if (name == "sbknone" || name == "sbkcol")
        join_section();
    else
        return false;
    return true;
}

} // namespace core::document::rtf
