// The editor's adapter over the typesetter: pages as the export makes them,
// pagination of stacked flows with their notes, and the font registry.
#include <chrono>
#include <cmath>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "app/editor/fonts/glyph_atlas.hpp"
#include "app/editor/fonts/faces.hpp"
#include "app/editor/layout/layout.hpp"

namespace app::editor {
namespace {
namespace doc = core::document;
namespace typeset = core::typeset;

const core::fonts::FontCatalog& catalog() {
    static const auto c = core::fonts::FontCatalog::builtin_only();
    return c;
}

// The pages on which any line of a body block lies.
std::vector<std::size_t> pages_of(const layout::DocumentLayout& laid, std::size_t block) {
    std::vector<std::size_t> out;
    for (std::size_t p = 0; p < laid.count(); ++p)
        for (const auto& line : laid[p].lines)
            if (line.source.story == typeset::Source::Story::Body && line.source.block == block) {
                out.push_back(p);
                break;
            }
    return out;
}

TEST(EditorLayout, AHeadingAtAPageFootGoesOnWithItsParagraph) {
    std::vector<doc::Paragraph> paragraphs;
    // Filler that leaves about one line free at the foot of the first page.
    for (int i = 0; i < 44; ++i)
        paragraphs.push_back(doc::Paragraph::plain("filler line"));
    doc::Paragraph heading = doc::Paragraph::plain("Heading");
    heading.format.role = doc::Role::heading(1);
    heading.format.look.edit().keep_with_next = true;
    paragraphs.push_back(heading);
    paragraphs.push_back(doc::Paragraph::plain("The paragraph the heading belongs to."));
    auto laid = layout::lay_out_document(doc::Document::from_paragraphs(paragraphs), catalog());
    ASSERT_TRUE(laid);
    ASSERT_EQ(laid->count(), 2u);
    EXPECT_EQ(pages_of(*laid, 44), std::vector<std::size_t>{1});
    EXPECT_EQ(pages_of(*laid, 45), std::vector<std::size_t>{1});
}

// A pager whose pages hold 100 px of text.
layout::Pager small_pager(float content_height_pt) {
    page::PageGrid grid;
    grid.setup.width = 300;
    grid.setup.height = content_height_pt + 20;
    grid.setup.margin_top = grid.setup.margin_bottom = 10;
    grid.setup.margin_left = grid.setup.margin_right = 10;
    return layout::Pager::start(grid);
}

TEST(EditorLayout, ARowGoesToTheNextPageWithItsNote) {
    doc::Paragraph with_note = doc::Paragraph::plain("A line with a note");
    with_note.runs.push_back(doc::Run::note_atom(0));
    doc::Document context;
    context.notes.push_back({{doc::Paragraph::plain("note")}, {}});
    layout::FlowStyle style;
    style.note_heights = std::make_shared<const std::vector<float>>(std::vector<float>{60});
    layout::Pager pager = small_pager(75); // 100 px
    pager.used = 30;
    auto flow = layout::layout_flow({with_note}, 280, style, pager, context, catalog());
    ASSERT_EQ(flow.rows.size(), 1u);
    // 20-odd px of text and 60 of note do not fit in the 70 px left: both go on.
    EXPECT_EQ(flow.rows[0].page, 1u);
    ASSERT_TRUE(flow.pager);
    EXPECT_EQ(flow.pager->notes, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 0}}));
    EXPECT_FLOAT_EQ(flow.pager->reserved, 60);

    // Without the note the row fits where it is.
    auto plain = layout::layout_flow({doc::Paragraph::plain("A line without")}, 280, style, pager, context, catalog());
    EXPECT_EQ(plain.rows.at(0).page, 0u);
}

TEST(EditorLayout, ALineTallerThanAPageStaysOnItsEmptyPage) {
    doc::Paragraph tall = doc::Paragraph::plain("Tall");
    tall.runs[0].style.size = 72;
    layout::Pager pager = small_pager(30); // 40 px, below one 72-point line
    auto flow = layout::layout_flow({tall, doc::Paragraph::plain("next")}, 280, {}, pager, {}, catalog());
    ASSERT_EQ(flow.rows.size(), 2u);
    EXPECT_EQ(flow.rows[0].page, 0u);
    EXPECT_EQ(flow.rows[1].page, 1u);
    // Placing blocks follows the same rule.
    layout::Pager blocks = small_pager(30);
    EXPECT_EQ(blocks.place(500).y, blocks.grid.content_origin(0).y);
    EXPECT_EQ(blocks.page, 0u);
    blocks.place(10);
    EXPECT_EQ(blocks.page, 1u);
}

TEST(EditorLayout, WebLayoutsPagerHasNoPageBottom) {
    struct Case {
        float zoom;
        std::vector<float> heights; // blocks placed in turn, px
    };
    const Case cases[] = {{1, {500, 1e6f, 10}}, {2, {24, 24, 3e7f, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        page::PageGrid grid;
        grid.web = true;
        grid.zoom = c.zoom;
        grid.view_width = 900;
        layout::Pager pager = layout::Pager::start(grid);
        EXPECT_TRUE(std::isinf(pager.height));
        float used = 0;
        for (float h : c.heights) {
            const page::Point at = pager.place(h);
            // Stacked below one another from the sheet's content origin, never onto another page.
            EXPECT_FLOAT_EQ(at.x, 48 * c.zoom);
            EXPECT_FLOAT_EQ(at.y, 48 * c.zoom + used);
            EXPECT_EQ(pager.page, 0u);
            used += h;
        }
        EXPECT_EQ(pager.cursor().page_top, 0);
    }
    // A flow's rows on it only stack, a 200-point line among them, all on page 0.
    page::PageGrid grid;
    grid.web = true;
    grid.view_width = 900;
    doc::Paragraph tall = doc::Paragraph::plain("Tall");
    tall.runs[0].style.size = 200;
    auto flow = layout::layout_flow({doc::Paragraph::plain("first"), tall, doc::Paragraph::plain("next")},
                                    grid.content_width(), {}, layout::Pager::start(grid), {}, catalog());
    ASSERT_EQ(flow.rows.size(), 3u);
    for (const auto& row : flow.rows)
        EXPECT_EQ(row.page, 0u);
    EXPECT_LT(flow.rows[0].line.bottom, flow.rows[2].line.top);
}

TEST(EditorLayout, StackedFlowsMatchTheTypesettersLines) {
    doc::Paragraph item = doc::Paragraph::plain("First item");
    item.format.list = doc::ListItem{doc::ListKind::Numbered};
    std::vector<doc::Paragraph> paragraphs{item, item, doc::Paragraph::plain("after")};
    layout::FlowStyle style;
    style.zoom = 2;
    auto flow = layout::layout_flow(paragraphs, 400, style, std::nullopt, {}, catalog());
    ASSERT_EQ(flow.rows.size(), 3u);
    ASSERT_EQ(flow.paragraphs.size(), 3u);
    EXPECT_EQ(flow.paragraphs[1].first_row, 1u);
    ASSERT_EQ(flow.decorations.size(), 2u);
    EXPECT_EQ(std::get<layout::Marker>(flow.decorations[1]).text, "2.");
    EXPECT_EQ(std::get<layout::Marker>(flow.decorations[1]).row, 1u);
    // Pixels are points × 1.3333334 × zoom.
    const float k = page::px_per_point * 2;
    EXPECT_NEAR(flow.rows[2].line.top, flow.laid.lines[2].top * k, 0.01f);
    EXPECT_LT(flow.rows[0].line.bottom, flow.rows[1].line.bottom);
}

TEST(EditorFonts, PagesCarryTheTypesettersFacesForTheAtlas) {
    // An absent family, a code paragraph in italic (the mono face has no
    // italic) and hundreds of other absent names, bold and not.
    doc::RunStyle absent;
    absent.font = doc::Symbol("No Such Family");
    doc::Paragraph missing;
    missing.push_text("Substituted", absent);
    doc::RunStyle slanted;
    slanted.italic = true;
    doc::Paragraph code;
    code.push_text("slanted code", slanted);
    code.format.role = doc::Role{doc::Role::Kind::Code};
    std::vector<doc::Paragraph> paragraphs{missing, code};
    for (int i = 0; i < 300; ++i) {
        doc::RunStyle style;
        style.font = doc::Symbol("Absent " + std::to_string(i));
        style.bold = i % 2 == 0;
        doc::Paragraph p;
        p.push_text("x", style);
        paragraphs.push_back(std::move(p));
    }
    auto laid = layout::lay_out_document(doc::Document::from_paragraphs(paragraphs), catalog());
    ASSERT_TRUE(laid) << laid.error().debug();
    std::size_t texts = 0;
    for (const auto& page : laid->pages)
        for (const auto& mark : page->marks) {
            const auto* text = std::get_if<typeset::PlacedText>(&mark);
            if (!text || text->glyphs.empty())
                continue;
            ++texts;
            // Every glyph run has a face, named for the atlas by its key.
            ASSERT_TRUE(text->face) << text->text;
            EXPECT_EQ(fonts::atlas_family(text->face->face()), "doc:" + text->face->face().key());
            if (text->text == "slanted code") {
                EXPECT_TRUE(text->slant);
                EXPECT_TRUE(text->face->face().key().starts_with("Noto Sans Mono|")) << text->face->face().key();
            }
        }
    EXPECT_GE(texts, paragraphs.size());
}

TEST(EditorFonts, TheSharedCatalogIsBuiltOnThePoolNotByTheCaller) {
    asio::io_context pool;
    std::shared_future<void> warmed = fonts::warm_shared_catalog(pool);
    // Nothing runs the pool yet: the caller has returned without building it.
    EXPECT_EQ(warmed.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    std::thread worker([&] { pool.run(); });
    worker.join();
    ASSERT_EQ(warmed.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_FALSE(core::fonts::FontCatalog::shared().families().empty());
}

TEST(EditorFonts, TheAtlasKeepsToItsPageCap) {
    // Small pages without textures: glyphs of many sizes overflow them.
    fonts::GlyphAtlas atlas({128, 3, 8, false});
    const auto face = catalog().face(std::nullopt, false, false);
    const std::string key = fonts::atlas_family(face);
    for (int frame = 0; frame < 40; ++frame) {
        atlas.begin_frame();
        for (std::uint32_t id = 20; id < 30; ++id)
            atlas.glyph(key, face, id, 10.0f + static_cast<float>(frame), 0);
        EXPECT_LE(atlas.page_count(), 3u) << frame;
    }
    EXPECT_LE(atlas.bytes(), 3u * 128 * 128 * 4 * 2);
    // A glyph drawn again is not rasterised again.
    auto before = atlas.rasterised();
    atlas.glyph(key, face, 29, 49.0f, 0);
    EXPECT_EQ(atlas.rasterised(), before);
    // A frame needing more than the cap grows the atlas for that frame only.
    atlas.begin_frame();
    for (std::uint32_t id = 20; id < 120; ++id)
        atlas.glyph(key, face, id, 60, 0);
    EXPECT_GT(atlas.page_count(), 3u);
    atlas.begin_frame();
    atlas.begin_frame();
    EXPECT_LE(atlas.page_count(), 3u);
}

} // namespace
} // namespace app::editor

namespace app::editor {
namespace {

// About 300 pages: headings kept with their text, numbered items, notes, a
// table, and a page break every tenth section.
std::shared_ptr<doc::Document> long_document() {
    auto document = std::make_shared<doc::Document>();
    for (int section = 0; section < 250; ++section) {
        doc::Paragraph heading = doc::Paragraph::plain(std::to_string(section) + ". Bo‘lim — Раздел");
        heading.format.role = doc::Role::heading(1);
        heading.format.look.edit().keep_with_next = true;
        document->blocks.push_back(heading);
        for (int i = 0; i < 6; ++i) {
            std::string text;
            for (int w = 0; w < 30 + 9 * i; ++w)
                text += w % 2 ? "hisobot " : "ma’lumot ";
            doc::Paragraph p = doc::Paragraph::plain(text);
            if (i == 2) {
                p.runs.push_back(doc::Run::note_atom(document->notes.size()));
                document->notes.push_back({{doc::Paragraph::plain("Izoh")}, {}});
            }
            if (i >= 4)
                p.format.list = doc::ListItem{doc::ListKind::Numbered};
            document->blocks.push_back(p);
        }
        document->blocks.emplace_back(doc::Table::grid(3, 3));
        if (section % 10 == 9)
            document->blocks.push_back(doc::PageBreak{});
    }
    return document;
}

void expect_same_pages(const layout::DocumentLayout& got, const layout::DocumentLayout& want) {
    ASSERT_EQ(got.count(), want.count());
    for (std::size_t p = 0; p < got.count(); ++p) {
        ASSERT_EQ(got[p].start, want[p].start) << "page " << p + 1;
        ASSERT_EQ(got[p].lines.size(), want[p].lines.size()) << "page " << p + 1;
        for (std::size_t l = 0; l < got[p].lines.size(); ++l) {
            ASSERT_EQ(got[p].lines[l].source, want[p].lines[l].source) << "page " << p + 1 << " line " << l;
            ASSERT_EQ(got[p].lines[l].top, want[p].lines[l].top) << "page " << p + 1 << " line " << l;
        }
    }
    EXPECT_EQ(got.note_order, want.note_order);
}

TEST(EditorPaginator, AKeystrokeOnPage150LaysOutOnlyUntilThePagesMeetAgain) {
    auto document = long_document();
    layout::Paginator paginator(catalog());
    ASSERT_TRUE(paginator.lay_out(document));
    ASSERT_GT(paginator.layout().count(), 250u);
    // The first body paragraph starting on page 150.
    const auto& page = paginator.layout()[149];
    std::size_t block = page.start.block + 1;
    while (!std::holds_alternative<doc::Paragraph>(document->blocks[block]))
        ++block;

    struct Case {
        const char* name;
        std::function<void(doc::Document&)> edit;
        std::ptrdiff_t delta;
        std::size_t most_pages;
    };
    const Case cases[] = {
        {"one character typed", [&](doc::Document& d) { std::get<doc::Paragraph>(d.blocks[block]).runs[0].text.insert(3, "x"); }, 0, 4},
        {"a paragraph added", [&](doc::Document& d) {
             d.blocks.insert(d.blocks.begin() + static_cast<std::ptrdiff_t>(block) + 1, doc::Paragraph::plain("yangi"));
         }, 1, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layout::Paginator edited = paginator;
        auto changed = std::make_shared<doc::Document>(*document);
        c.edit(*changed);
        auto relaid = edited.relayout(changed, block, c.delta);
        ASSERT_TRUE(relaid);
        EXPECT_TRUE(relaid->converged);
        EXPECT_GE(relaid->first_page, 140u);
        EXPECT_LE(relaid->pages_laid, c.most_pages);
        // The same pages as laying the edited document out from its start.
        auto whole = layout::lay_out_document(*changed, catalog());
        ASSERT_TRUE(whole);
        expect_same_pages(edited.layout(), *whole);
    }
}

} // namespace
} // namespace app::editor
