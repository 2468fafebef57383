#include "app/testing/editor_scene.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <vector>

#include <imgui.h>
#include <nlohmann/json.hpp>
#include <stb/stb_image.h>

#include "app/editor/fonts/glyph_atlas.hpp"
#include "app/editor/fonts/registry.hpp"
#include "app/editor/layout/layout.hpp"
#include "app/editor/layout/page_painter.hpp"
#include "app/editor/page/page_grid.hpp"
#include "app/editor/ribbon/ribbon.hpp"
#include "app/editor/rich/rich_editor.hpp"
#include "app/editor/story/body_view.hpp"
#include "app/jobs/job_runner.hpp"
#include "app/platform/texture.hpp"
#include "app/i18n/i18n.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/ui.hpp"
#include "core/document/io.hpp"
#include "core/document/kind.hpp"
#include "core/docx/docx.hpp"
#include "core/html/html.hpp"
#include "core/markdown/markdown.hpp"
#include "core/odt/odt.hpp"
#include "core/plain_text/plain_text.hpp"
#include "core/rtf/rtf.hpp"
#include "core/runtime/runtime.hpp"
#include "core/spell/files.hpp"
#include "core/spell/speller.hpp"

namespace app::testing {
namespace {

namespace fs = std::filesystem;
namespace typeset = core::typeset;

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

struct Opened {
    std::shared_ptr<const core::document::Document> document;
    editor::layout::Paginator paginator;
    const editor::layout::DocumentLayout& layout() const { return paginator.layout(); }
};

core::Result<Opened> open_document(const fs::path& path, const std::shared_future<void>& warmed,
                                   const core::JobContext& job) {
    auto kind = core::document::DocumentKind::detect(path);
    std::optional<core::document::DocFormat> format = kind.word_format();
    if (kind.kind() == core::document::DocumentKind::Kind::Text)
        format = core::document::DocFormat::Text;
    if (!format)
        return core::fail(core::CoreError::convert("not a document this scene opens"));
    auto document = std::make_shared<const core::document::Document>(TRY(core::document::read_path(path, *format)));
    // The catalog warmed on the blocking pool since the scene began.
    warmed.wait();
    const auto& catalog = core::fonts::FontCatalog::shared();
    editor::layout::Paginator paginator(catalog);
    TRY(paginator.lay_out(document, job.cancel));
    return Opened{std::move(document), std::move(paginator)};
}

// A list marker ("•", "1.") or a number alone (a note's mark), which text
// extraction may take for a line of its own.
bool is_marker(std::string_view word) {
    if (word == "\u2022" || word == "\u25E6" || word == "\u25AA" || word == "-")
        return true;
    if (!word.empty() && word.back() == '.')
        word.remove_suffix(1);
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The first word of every placed line that is not a list marker, in the
// order the typesetter placed them: a line broken elsewhere starts with
// another word.
std::vector<std::string> line_starts(const typeset::Page& page) {
    std::vector<std::string> out;
    for (const auto& line : page.lines) {
        std::vector<const typeset::PlacedText*> marks;
        for (const auto& mark : page.marks) {
            const auto* text = std::get_if<typeset::PlacedText>(&mark);
            if (text && !text->glyphs.empty() && std::fabs(text->baseline - line.baseline) <= 3 &&
                text->x >= line.left - 30 && text->x < line.right)
                marks.push_back(text);
        }
        std::sort(marks.begin(), marks.end(), [](auto* a, auto* b) { return a->x < b->x; });
        std::string words;
        for (const auto* mark : marks)
            words += mark->text + " ";
        for (std::size_t at = 0; at < words.size();) {
            std::size_t end = words.find(' ', at);
            std::string_view word(words.data() + at, end - at);
            if (!word.empty() && !is_marker(word)) {
                out.emplace_back(word);
                break;
            }
            at = end + 1;
        }
    }
    return out;
}

core::Result<core::spell::Speller> read_speller(const fs::path& base) {
    const std::string aff = TRY(core::spell::read_bytes(fs::path(base).replace_extension(".aff")));
    const std::string dic = TRY(core::spell::read_bytes(fs::path(base).replace_extension(".dic")));
    return core::spell::Speller::from_bytes(base.stem().string(), core::spell::Apostrophes::Plain,
                                            std::as_bytes(std::span(aff)), std::as_bytes(std::span(dic)));
}

class EditorScene final : public platform::WindowHooks {
public:
    void frame(ui::Ui& ui) override {
        if (!m_jobs) {
            auto& registry = core::document::FormatRegistry::shared();
            core::document::docx::install_reader(registry);
            core::document::docx::install_writer(registry);
            core::document::odt::install(registry);
            core::document::rtf::install(registry);
            core::document::text::install(registry);
            core::document::html::install(registry);
            core::document::markdown::install(registry);
            std::shared_future<void> warmed =
                editor::fonts::warm_shared_catalog(core::runtime::Runtime::shared().blocking_pool());
            m_jobs.emplace([&platform = ui.platform()] { platform.request_repaint(); });
            fs::path path = variable("RAVILO_TEST_DOC");
            m_opening = m_jobs->spawn(
                [path, warmed](core::JobContext& job) { return open_document(path, warmed, job); });
            if (auto page = variable("RAVILO_TEST_EDITOR_PAGE"); !page.empty())
                std::from_chars(page.data(), page.data() + page.size(), m_start_page);
            // A Hunspell pair ("PATH.aff", "PATH.dic") as the editor screen's spelling centre would give it.
            if (auto spell = variable("RAVILO_TEST_SPELL"); !spell.empty())
                if (auto speller = read_speller(spell))
                    m_view.set_speller(std::make_shared<const core::spell::Speller>(std::move(*speller)));
            const std::string locale = variable("RAVILO_TEST_LOCALE");
            m_i18n.emplace(locale.empty() ? "uz" : locale);
            m_dark = variable("RAVILO_TEST_DARK") == "1";
            m_with_ribbon = variable("RAVILO_TEST_RIBBON") == "1";
            theme::apply(ui, m_dark);
        }
        if (m_opening) {
            m_opening->poll();
            if (auto result = m_opening->take_result()) {
                if (*result) {
                    m_opened = std::move(**result);
                    m_editor.emplace(*m_opened->document, 1);
                    m_editor->focus_start();
                    m_laid_at = m_editor->edit_count();
                } else
                    m_error = result->error().debug();
                m_opening.reset();
            }
        }
        m_atlas.begin_frame();
        ImGuiIO& io = ImGui::GetIO();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::PushStyleColor(ImGuiCol_WindowBg, m_dark ? IM_COL32(30, 33, 39, 255) : IM_COL32(236, 239, 243, 255));
        ImGui::Begin("editor-scene", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBringToFrontOnFocus);
        ImGui::PopStyleColor();
        show(ui, io);
        ImGui::End();
        m_atlas.upload();
    }

    bool close_requested() override { return true; }

private:
    void show(ui::Ui& ui, ImGuiIO& io) {
        nlohmann::json state{{"ready", m_opened.has_value()}, {"error", m_error}};
        if (!m_opened) {
            ui.probes().record({"editor.state", ui::Role::Panel, state.dump(), {0, 0, io.DisplaySize.x, io.DisplaySize.y}});
            return;
        }
        const float top = m_with_ribbon ? ribbon(ui, state) : 0.0f;
        edit(ui, io, top);
        state["edits"] = m_editor->edit_count();
        state["saved"] = m_saved;
        if (const auto* first = std::get_if<core::document::Paragraph>(&m_editor->document().blocks.front()))
            state["first"] = {{"list", first->format.list.has_value()},
                              {"align", static_cast<int>(first->format.align)},
                              {"text", first->text()}};
        const auto& pages = m_opened->layout().pages;
        editor::page::PageGrid grid;
        grid.setup = m_opened->document->section.page;
        if (!pages.empty())
            grid.setup.width = pages.front()->width, grid.setup.height = pages.front()->height;
        const float margin = 8;
        // The fit modes' factor follows the window, as the editor frame computes it.
        const float page_px = grid.setup.width * editor::page::px_per_point;
        grid.columns = m_editor->zoom_fit() == editor::rich::ZoomFit::MultiPage ? 2 : 1;
        grid.zoom = m_editor->zoom();
        if (m_editor->zoom_fit() != editor::rich::ZoomFit::None)
            grid.zoom = std::clamp((io.DisplaySize.x - 2 * margin - editor::page::gap * float(grid.columns - 1)) /
                                       (page_px * float(grid.columns)),
                                   0.5f, 3.0f);
        const editor::page::Point size = grid.size(pages.size());
        const float view_height = io.DisplaySize.y - top;
        const float total = size.y + 2 * margin;
        if (m_start_page > 0) {
            m_scroll = grid.page_origin(std::min<std::size_t>(m_start_page, pages.size()) - 1).y;
            m_start_page = 0;
        }
        if (ImGui::IsWindowHovered() && io.MouseWheel != 0)
            m_scroll -= io.MouseWheel * 240;
        // A caret moved by the keys or an edit is scrolled into view, centred.
        if (const auto& edit = m_view.state(); edit.caret != m_shown_caret || m_editor->edit_count() != m_shown_edits) {
            m_shown_caret = edit.caret, m_shown_edits = m_editor->edit_count();
            if (auto place = m_view.caret_place(*m_editor, m_opened->layout())) {
                const float line_top = grid.page_origin(place->page).y + place->top * grid.k();
                const float line_bottom = grid.page_origin(place->page).y + place->bottom * grid.k();
                if (line_top + margin - m_scroll < 0 || line_bottom + margin - m_scroll > view_height)
                    m_scroll = line_top - view_height / 2;
            }
        }
        m_scroll = std::clamp(m_scroll, 0.0f, std::max(total - view_height, 0.0f));
        const ImVec2 origin(std::floor(std::max((io.DisplaySize.x - size.x) / 2, margin)),
                            std::floor(top + margin - m_scroll));
        ImDrawList& list = *ImGui::GetWindowDrawList();
        list.PushClipRect(ImVec2(0, top), io.DisplaySize);
        editor::page::Rect clip{{0, top}, {io.DisplaySize.x, io.DisplaySize.y}};
        auto visible = editor::page::visible_pages(grid, {origin.x, origin.y}, clip, pages.size());
        std::vector<editor::story::ShownPage> shown;
        for (std::size_t index : visible) {
            editor::page::Rect rect = grid.page_rect({origin.x, origin.y}, index);
            // Whole pixels at the page's corner, as a rasteriser of the page alone has them.
            rect.max.x -= rect.min.x - std::round(rect.min.x), rect.min.x = std::round(rect.min.x);
            rect.max.y -= rect.min.y - std::round(rect.min.y), rect.min.y = std::round(rect.min.y);
            editor::layout::paint_shapes(list, editor::page::page_shapes(rect, {213, 218, 225, 255}), ImVec2(0, 0));
            const typeset::Page& page = *pages[index];
            const float k = grid.k();
            editor::page::Rect content{{rect.min.x + page.content_left * k, rect.min.y + page.content_top * k},
                                       {rect.min.x + (page.content_left + page.content_width) * k,
                                        rect.min.y + page.content_bottom * k}};
            editor::layout::paint_segments(list, editor::page::corner_marks(content, {184, 192, 204, 255}, 16 * grid.zoom),
                                           ImVec2(0, 0));
            editor::layout::paint_page(list, page, ImVec2(rect.min.x, rect.min.y), grid.zoom, m_atlas,
                                       [this](std::size_t image) { return picture(image); });
            shown.push_back({index, rect.min.x, rect.min.y, k});
            nlohmann::json starts = line_starts(page);
            ui.probes().record({"editor.page." + std::to_string(index + 1), ui::Role::Panel, starts.dump(),
                                {rect.min.x, rect.min.y, rect.max.x, rect.max.y}});
            // Each placed line on screen: its story ("b" body, "c" cell, "n" note, "h"/"f" band),
            // block, row and cell, and its rectangle.
            nlohmann::json lines = nlohmann::json::array();
            for (const auto& line : page.lines) {
                static constexpr const char* stories[] = {"b", "h", "f", "n", "e"};
                const auto& source = line.source;
                const bool in_cell = source.row != typeset::Source::none;
                lines.push_back({in_cell ? "c" : stories[static_cast<int>(source.story)], source.block,
                                 in_cell ? static_cast<long long>(source.row) : -1,
                                 in_cell ? static_cast<long long>(source.cell) : -1, rect.min.x + line.left * k,
                                 rect.min.y + line.top * k, rect.min.x + line.right * k, rect.min.y + line.bottom * k});
            }
            ui.probes().record({"editor.lines." + std::to_string(index + 1), ui::Role::Panel, lines.dump(),
                                {rect.min.x, rect.min.y, rect.max.x, rect.max.y}});
        }
        m_view.paint(*m_editor, m_opened->layout(), shown, list);
        list.PopClipRect();
        state["zoom"] = grid.zoom;
        state["caret"] = {{"anchor", m_view.state().anchor}, {"caret", m_view.state().caret},
                          {"focused", m_view.focused()}};
        // The text of the paragraph the caret stands in.
        if (const auto& story = m_editor->caret_story())
            if (auto window = m_editor->story_window(*story, {m_view.state().caret, m_view.state().caret})) {
                std::size_t at = window->offset;
                for (const auto& paragraph : window->paragraphs) {
                    if (m_view.state().caret <= at + paragraph.char_len()) {
                        state["paragraph"] = paragraph.text();
                        std::string bold;
                        nlohmann::json runs = nlohmann::json::array();
                        for (const auto& run : paragraph.runs) {
                            if (run.style.bold)
                                bold += run.text;
                            runs.push_back({{"text", run.text},
                                            {"bold", run.style.bold},
                                            {"font", run.style.font ? *run.style.font->name() : ""},
                                            {"size", run.style.size.value_or(0)}});
                        }
                        state["bold"] = bold;
                        state["runs"] = runs;
                        state["role"] = {static_cast<int>(paragraph.format.role.kind), paragraph.format.role.level};
                        break;
                    }
                    at += paragraph.char_len() + 1;
                }
            }
        state["pages"] = pages.size();
        state["visible"] = visible;
        state["atlas_pages"] = m_atlas.page_count();
        state["atlas_bytes"] = m_atlas.bytes();
        ui.probes().record({"editor.state", ui::Role::Panel, state.dump(), {0, 0, io.DisplaySize.x, io.DisplaySize.y}});
    }

    // The editor's key bindings, Ctrl+S into RAVILO_TEST_SAVE, and the layout
    // brought up to date after each edit on this thread: from the page before
    // the block the widget's typing changed, else all of it.
    void edit(ui::Ui& ui, ImGuiIO& io, float top) {
        const std::uint64_t before_view = m_editor->edit_count();
        // Keys typed into a ribbon field are the field's.
        if (!io.WantTextInput) {
            m_editor->shortcuts(ui.keys(),
                                m_view.focused() ? editor::rich::Focus::CaretStory : editor::rich::Focus::None);
            m_view.input(*m_editor, m_opened->layout(), io, ui.keys(), ui.platform(),
                         ImGui::IsWindowHovered() && io.MousePos.y >= top);
        }
        if (ui.keys().consume(ui::Key::S, ui::Mods::Ctrl)) {
            fs::path target = variable("RAVILO_TEST_SAVE");
            auto bytes = core::document::write(m_editor->document(), core::document::DocFormat::Docx);
            if (!target.empty() && bytes && core::document::write_atomically(target, *bytes)) {
                m_editor->mark_saved();
                ++m_saved;
            } else {
                m_error = bytes ? "the save failed" : bytes.error().debug();
            }
        }
        m_relaid.reset();
        if (m_editor->edit_count() == m_laid_at)
            return;
        const bool typed = m_laid_at == before_view && m_editor->edit_count() == before_view + 1;
        m_laid_at = m_editor->edit_count();
        // The paginator reads the editor's document only while it lays out; the
        // pointer owns nothing, so the editor's copy is never duplicated per keystroke.
        std::shared_ptr<const core::document::Document> document(std::shared_ptr<void>(), &m_editor->document());
        const auto& edited = m_view.block_edit();
        if (typed && edited && !edited->whole) {
            if (auto relaid = m_opened->paginator.relayout(document, edited->block, edited->delta))
                m_relaid = relaid->pages_laid;
        } else if (m_opened->paginator.lay_out(document)) {
            m_relaid = m_opened->layout().count();
            m_pictures.clear();  // an undo or a command may have renumbered the pictures
        }
    }

    // The ribbon over the pages: commands go to the editor, the screen's own
    // actions are only listed, and both are listed by tag. Returns where the pages begin.
    float ribbon(ui::Ui& ui, nlohmann::json& state) {
        m_ribbon.tabs(ui, *m_i18n, m_editor->caret().in_table);
        for (auto& action : m_ribbon.body(ui, *m_i18n, *m_editor, {})) {
            if (auto* command = std::get_if<editor::rich::Command>(&action)) {
                m_commands.push_back(editor::rich::tag(*command));
                m_editor->apply(std::move(*command));
            } else {
                m_screen_actions.push_back(editor::ribbon::tag(action));
            }
        }
        state["tab"] = static_cast<int>(m_ribbon.tab);
        state["compact"] = m_ribbon.compact;
        state["fit"] = static_cast<int>(m_editor->zoom_fit());
        state["web"] = m_editor->web_layout();
        state["commands"] = m_commands;
        state["screen_actions"] = m_screen_actions;
        return std::floor(ImGui::GetCursorScreenPos().y);
    }

    ImTextureID picture(std::size_t image) {
        auto found = m_pictures.find(image);
        if (found == m_pictures.end()) {
            platform::Texture texture;
            const auto& images = m_editor->document().images;
            if (image < images.size()) {
                auto bytes = images[image].data.span();
                int w = 0, h = 0, channels = 0;
                // Bounded: a picture claiming more than 64 megapixels is shown as a box.
                if (stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                                          &w, &h, &channels) &&
                    static_cast<long long>(w) * h <= 64ll << 20) {
                    if (stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                                                static_cast<int>(bytes.size()), &w, &h, &channels, 4)) {
                        texture = platform::Texture::upload_rgba(
                            w, h, {pixels, static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4});
                        stbi_image_free(pixels);
                    }
                }
            }
            found = m_pictures.emplace(image, std::move(texture)).first;
        }
        return found->second ? found->second.id() : nullptr;
    }

    std::optional<jobs::JobRunner> m_jobs;
    std::optional<jobs::JobHandle<Opened>> m_opening;
    std::optional<Opened> m_opened;
    std::optional<editor::rich::RichEditor> m_editor;
    std::uint64_t m_laid_at = 0;
    std::optional<std::size_t> m_relaid;  // pages laid out again this frame
    int m_saved = 0;
    std::string m_error;
    editor::fonts::GlyphAtlas m_atlas;
    std::map<std::size_t, platform::Texture> m_pictures;
    std::size_t m_start_page = 0;
    float m_scroll = 0;
    editor::story::BodyView m_view;
    std::optional<i18n::I18n> m_i18n;
    editor::ribbon::Ribbon m_ribbon;
    std::vector<int> m_commands;  // tags of the ribbon's commands, in order
    std::vector<int> m_screen_actions;
    bool m_dark = false;
    bool m_with_ribbon = false;
    std::size_t m_shown_caret = 0;
    std::uint64_t m_shown_edits = 0;
};

} // namespace

std::unique_ptr<platform::WindowHooks> make_editor_scene() { return std::make_unique<EditorScene>(); }

} // namespace app::testing
