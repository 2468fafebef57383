/*
 * Runs the rich editor in a bare scene filling the window, for window tests and a frame-time
 * benchmark, set up through environment variables. The first frame registers the document formats,
 * reads the switches and starts a job that opens the document; a later frame takes the job's
 * result and creates the editor. From then on each frame handles keys, draws the optional ribbon,
 * the find bar and the pages, and records what the editor holds as JSON probes. Once a frame is
 * rendered, its timing may be added to a log. Before the editor exists, only a short state with
 * readiness and error is recorded.
 */
#include "app/testing/editor_scene.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>
#include <nlohmann/json.hpp>

#include "app/editor/layout/layout.hpp"
#include "app/editor/dialogs/dialogs.hpp"
#include "app/editor/find/find_bar.hpp"
#include "app/editor/ribbon/ribbon.hpp"
#include "app/editor/shortcuts/shortcuts.hpp"
#include "app/editor/rich/rich_editor.hpp"
#include "app/editor/story/paged_view.hpp"
#include "app/i18n/i18n.hpp"
#include "app/jobs/job_runner.hpp"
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

// Unset and empty variables both read as "", so callers cannot tell them apart and treat either as
// not given.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

core::Result<core::document::Document> open_document(const fs::path& path) {
    auto kind = core::document::DocumentKind::detect(path);
    std::optional<core::document::DocFormat> format = kind.word_format();
    // Plain text gets its format here whatever word_format answered; a kind still without one is
    // refused below.
    if (kind.kind() == core::document::DocumentKind::Kind::Text)
        format = core::document::DocFormat::Text;
    if (!format)
        return core::fail(core::CoreError::convert("not a document this scene opens"));
    return core::document::read_path(path, *format);
}

core::document::DocFormat save_format(const fs::path& target) {
    std::string extension = target.extension().string();
    // extension() keeps the dot, so ".DOCX" loses it here and becomes "docx" after lowering.
    if (!extension.empty())
        extension.erase(0, 1);
    std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto kind = core::document::extension_kind(extension);
    // DOCX is the answer for a missing extension, an unknown one and a kind without a word format.
    return kind ? kind->word_format().value_or(core::document::DocFormat::Docx) : core::document::DocFormat::Docx;
}

// A list marker ("•", "1.") or a number alone (a note's mark), which text
// extraction may take for a line of its own.
bool is_marker(std::string_view word) {
    if (word == "\u2022" || word == "\u25E6" || word == "\u25AA" || word == "-")
        return true;
    // One closing dot is dropped, so "12." and "12" are both markers. "1.2" is not, as its inner
    // dot fails the digit test, and neither is ".", which becomes empty; all_of alone would accept
    // an empty word.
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
            // Text belongs to the line when its baseline lies within 3 units and it starts inside
            // the line or up to 30 units left of it. That margin lets in a list marker hanging
            // before the text, and the right bound keeps out text beyond the line on the same
            // baseline.
            if (text && !text->glyphs.empty() && std::fabs(text->baseline - line.baseline) <= 3 &&
                text->x >= line.left - 30 && text->x < line.right)
                marks.push_back(text);
        }
        // The first word is wanted by position, whatever order the marks were stored in.
        std::sort(marks.begin(), marks.end(), [](auto* a, auto* b) { return a->x < b->x; });
        std::string words;
        for (const auto* mark : marks)
            words += mark->text + " ";
        // Each text was followed by a space, so find succeeds for every start inside words and end
        // is never npos. In "1. Hello world " the marker at 0 is skipped and the word at 3,
        // "Hello", is taken.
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
    // A line of markers alone adds no entry, so the result can be shorter than page.lines.
    return out;
}

core::Result<core::spell::Speller> read_speller(const fs::path& base) {
    // replace_extension changes a path in place, hence the temporary copies of base. For "dict/uz"
    // the pair is dict/uz.aff and dict/uz.dic.
    const std::string aff = TRY(core::spell::read_bytes(fs::path(base).replace_extension(".aff")));
    const std::string dic = TRY(core::spell::read_bytes(fs::path(base).replace_extension(".dic")));
    return core::spell::Speller::from_bytes(base.stem().string(), core::spell::Apostrophes::Plain,
                                            std::as_bytes(std::span(aff)), std::as_bytes(std::span(dic)));
}

// The members fill in stages: the runner, the texts and the switches on the first frame, the
// editor once the document has been read. The helpers that show calls after its early return use
// m_editor and m_i18n without checking them.
class EditorScene final : public platform::WindowHooks {
public:
    void frame(ui::Ui& ui) override {
        // Taken first, so the logged time covers all of frame. The input figures are copied
        // because ImGui clears them when its frame ends, before rendered needs them.
        m_frame_began = std::chrono::steady_clock::now();
        m_frame_chars = ImGui::GetIO().InputQueueCharacters.size();
        m_frame_wheel = ImGui::GetIO().MouseWheel;
        // m_jobs also marks the first frame: it is set in this block and never reset, so the setup
        // runs once.
        if (!m_jobs) {
            // If the file cannot be opened the pointer stays null and rendered writes nothing.
            if (auto log = variable("RAVILO_TEST_FRAME_LOG"); !log.empty())
                m_frame_log.reset(std::fopen(log.c_str(), "w"));
            // The formats are registered before the reading job is spawned, so the job cannot meet
            // a half-filled registry.
            auto& registry = core::document::FormatRegistry::shared();
            core::document::docx::install_reader(registry);
            core::document::docx::install_writer(registry);
            core::document::odt::install(registry);
            core::document::rtf::install(registry);
            core::document::text::install(registry);
            core::document::html::install(registry);
            core::document::markdown::install(registry);
            // The callback keeps a reference to the platform, which therefore has to outlive the
            // runner.
            m_jobs.emplace([&platform = ui.platform()] { platform.request_repaint(); });
            fs::path path = variable("RAVILO_TEST_DOC");
            // The path is captured by value, because the job can still be running after this
            // block's variable is gone.
            m_opening = m_jobs->spawn([path](core::JobContext&) { return open_document(path); });
            // The variable counts pages from 1 and m_start_page from 0, so "3" stores 2. Text that
            // does not start with a number leaves start at 0, and no page is set.
            if (auto page = variable("RAVILO_TEST_EDITOR_PAGE"); !page.empty()) {
                std::size_t start = 0;
                std::from_chars(page.data(), page.data() + page.size(), start);
                if (start > 0)
                    m_start_page = start - 1;
            }
            // A Hunspell pair ("PATH.aff", "PATH.dic") as the editor screen's spelling centre would give it.
            if (auto spell = variable("RAVILO_TEST_SPELL"); !spell.empty())
                if (auto speller = read_speller(spell))
                    m_speller = std::make_shared<const core::spell::Speller>(std::move(*speller));
            const std::string locale = variable("RAVILO_TEST_LOCALE");
            m_i18n.emplace(locale.empty() ? "uz" : locale);
            // Only the exact value "1" turns these two switches on.
            m_dark = variable("RAVILO_TEST_DARK") == "1";
            m_with_ribbon = variable("RAVILO_TEST_RIBBON") == "1";
            theme::apply(ui, m_dark);
        }
        if (m_opening) {
            m_opening->poll();
            // Nothing is returned while the job runs. Once it answers, well or badly, the handle
            // is dropped below, so this branch is not entered again.
            if (auto result = m_opening->take_result()) {
                // There are two layers: the optional says that the job ended, the result inside it
                // whether the document could be read.
                if (*result) {
                    m_editor.emplace(std::move(**result), 1);
                    if (m_start_page)
                        m_editor->view().scroll_to_page(*m_start_page);
                    m_editor->focus_start();
                    // The speller is null when no pair was named or the pair could not be read.
                    m_editor->set_speller(m_speller);
                } else
                    m_error = result->error().debug();
                m_opening.reset();
            }
        }
        ImGuiIO& io = ImGui::GetIO();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::PushStyleColor(ImGuiCol_WindowBg, m_dark ? IM_COL32(30, 33, 39, 255) : IM_COL32(236, 239, 243, 255));
        ImGui::Begin("editor-scene", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBringToFrontOnFocus);
        // Begin has already drawn the background, so popping the colour here keeps it from windows
        // opened inside show.
        ImGui::PopStyleColor();
        show(ui, io);
        ImGui::End();
    }

    bool close_requested() override { return true; }

    // One line a frame, for the frame-time benchmark: when the frame began and
    // was rendered (steady clock, ns), the characters and wheel it read, the
    // pages laid out again, the page count and the first page on screen.
    void rendered(platform::GlfwWindow&) override {
        if (!m_frame_log)
            return;
        auto ns = [](std::chrono::steady_clock::time_point t) {
            return static_cast<long long>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
        };
        // Until the editor has drawn pages this is the empty view. The first visible page is
        // logged counting from 1, which leaves 0 to mean that none is on screen.
        const auto& visible = paged().visible();
        fmt::print(m_frame_log.get(), "{} {} {} {} {} {} {}\n", ns(m_frame_began), ns(std::chrono::steady_clock::now()),
                   m_frame_chars, m_frame_wheel, paged().relaid().value_or(0), paged().layout().count(),
                   visible.empty() ? 0 : visible.front() + 1);
        // Flushing each line keeps the log complete up to the last frame even if the process is
        // killed.
        std::fflush(m_frame_log.get());
    }

private:
    // The order counts: commands and keys are applied before the pages are drawn, and the state is
    // recorded last, so a probe shows the outcome of the input read in the same frame.
    void show(ui::Ui& ui, ImGuiIO& io) {
        // An error kept by the scene itself hides one reported by the pages.
        nlohmann::json state{{"ready", paged().ready()}, {"error", m_error.empty() ? paged().error() : m_error}};
        // This return is what lets everything below use m_editor unchecked.
        if (!m_editor) {
            ui.probes().record({"editor.state", ui::Role::Panel, state.dump(), {0, 0, io.DisplaySize.x, io.DisplaySize.y}});
            return;
        }
        // The ribbon, the editor's key bindings, the pages below, then Ctrl+S into RAVILO_TEST_SAVE
        // in the format its extension names (DOCX for any other).
        if (m_with_ribbon) {
            ribbon(ui, state);
            dialog(ui, state);
        } else {
            // With the ribbon these shortcuts are handled inside ribbon(), so they are read in one
            // place in either mode.
            for (auto action : editor::shortcuts::screen_actions(ui.keys()))
                screen_action(action);
        }
        find_bar(ui);
        m_editor->ui(ui, *m_i18n);
        // Fetched after the editor's ui call, because that drawing can replace the empty view with
        // the editor's own pages.
        const auto& view = paged().body();
        if (ui.keys().consume(ui::Key::S, ui::Mods::Ctrl)) {
            fs::path target = variable("RAVILO_TEST_SAVE");
            // The whole document is built in memory first, and the file is replaced only by a
            // complete result. With no target set, the attempt is reported as a failed save.
            auto bytes = core::document::write(m_editor->document(), save_format(target));
            if (!target.empty() && bytes && core::document::write_atomically(target, *bytes)) {
                m_editor->mark_saved();
                ++m_saved;
            } else {
                m_error = bytes ? "the save failed" : bytes.error().debug();
            }
        }
        page_items(state);
        state["edits"] = m_editor->edit_count();
        state["saved"] = m_saved;
        // Bands, notes and margins as edited on the pages.
        const auto& document = m_editor->document();
        // Indexes start at 0, so -1 stands for none here and in the fields below.
        state["bands"] = m_editor->bands_page() ? static_cast<long long>(*m_editor->bands_page()) : -1;
        state["editing_note"] = m_editor->editing_note() ? static_cast<long long>(*m_editor->editing_note()) : -1;
        state["margins"] = {document.section.page.margin_left, document.section.page.margin_right};
        state["header"] = m_editor->story_text(editor::story::Header{false}).value_or("");
        nlohmann::json notes = nlohmann::json::array();
        // At most 20 notes are reported, which bounds the work and the probe's size in each frame.
        for (std::size_t n = 0; n < document.notes.size() && n < 20; ++n)
            notes.push_back(m_editor->story_text(editor::story::Note{n}).value_or(""));
        state["notes"] = notes;
        state["page_columns"] = paged().columns();
        nlohmann::json bands = nlohmann::json::array();
        for (const auto& band : paged().break_bands())
            bands.push_back({band.min.x, band.min.y, band.max.x, band.max.y});
        state["break_bands"] = bands;
        // Filled only when the document opens with a paragraph; with another kind of block in
        // front the "first" entry is absent.
        if (const auto* first = std::get_if<core::document::Paragraph>(&m_editor->document().blocks.front()))
            state["first"] = {{"list", first->format.list.has_value()},
                              {"align", static_cast<int>(first->format.align)},
                              {"text", first->text()}};
        const auto& layout = paged().layout();
        for (const auto& shown : paged().shown()) {
            const typeset::Page& page = layout[shown.index];
            const float k = shown.k;
            // Page units are scaled by k and moved to the page's corner on screen: at k 1.5 and x
            // 100, a page 600 wide spans 100 to 1000.
            const ui::ProbeRect rect{shown.x, shown.y, shown.x + page.width * k, shown.y + page.height * k};
            nlohmann::json starts = line_starts(page);
            ui.probes().record({"editor.page." + std::to_string(shown.index + 1), ui::Role::Panel, starts.dump(), rect});
            // Each placed line on screen: its story ("b" body, "c" cell, "n" note, "h"/"f" band),
            // block, row and cell, and its rectangle.
            nlohmann::json lines = nlohmann::json::array();
            for (const auto& line : page.lines) {
                // Indexed by the numeric value of the line's story, so the order must follow that
                // enum.
                static constexpr const char* stories[] = {"b", "h", "f", "n", "e"};
                const auto& source = line.source;
                // A line counts as a cell's by its row, which takes precedence over its story
                // letter. Outside a table both row and cell are reported as -1.
                const bool in_cell = source.row != typeset::Source::none;
                lines.push_back({in_cell ? "c" : stories[static_cast<int>(source.story)], source.block,
                                 in_cell ? static_cast<long long>(source.row) : -1,
                                 in_cell ? static_cast<long long>(source.cell) : -1, shown.x + line.left * k,
                                 shown.y + line.top * k, shown.x + line.right * k, shown.y + line.bottom * k});
            }
            ui.probes().record({"editor.lines." + std::to_string(shown.index + 1), ui::Role::Panel, lines.dump(), rect});
        }
        state["caret"] = {{"anchor", view.state().anchor}, {"caret", view.state().caret}, {"focused", view.focused()}};
        // The text of the paragraph the caret stands in.
        if (const auto& story = m_editor->caret_story())
            if (auto window = m_editor->story_window(*story, {view.state().caret, view.state().caret})) {
                // Carets count characters through the story, with one extra position for the break
                // after each paragraph. From offset 10 with lengths 5 and 8, the first paragraph
                // covers carets 10 to 15 and the second starts at 16, so the first end not below
                // the caret gives the right paragraph.
                std::size_t at = window->offset;
                for (const auto& paragraph : window->paragraphs) {
                    if (view.state().caret <= at + paragraph.char_len()) {
                        state["paragraph"] = paragraph.text();
                        std::string bold;
                        nlohmann::json runs = nlohmann::json::array();
                        for (const auto& run : paragraph.runs) {
                            if (run.style.bold)
                                bold += run.text;
                            // A run without a font or size of its own reports "" and 0.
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
        // Asked again after drawing, while "ready" was read before it, so the page count can
        // appear in a state that still says not ready.
        if (paged().ready())
            state["pages"] = layout.count();
        state["zoom"] = paged().zoom();
        state["visible"] = paged().visible();
        state["atlas_pages"] = paged().atlas().page_count();
        state["atlas_bytes"] = paged().atlas().bytes();
        ui.probes().record({"editor.state", ui::Role::Panel, state.dump(), {0, 0, io.DisplaySize.x, io.DisplaySize.y}});
    }

    // The ribbon over the pages: commands go to the editor, the screen's own
    // actions are only listed, and both are listed by tag.
    void ribbon(ui::Ui& ui, nlohmann::json& state) {
        m_ribbon.tabs(ui, *m_i18n, m_editor->caret().in_table);
        for (auto& action : m_ribbon.body(ui, *m_i18n, *m_editor, {})) {
            if (auto* command = std::get_if<editor::rich::Command>(&action)) {
                // The tag is taken first, because apply receives the command by move.
                m_commands.push_back(editor::rich::tag(*command));
                m_editor->apply(std::move(*command));
            } else {
                // Listed even when open_dialog has no dialog for the action, so a test can still
                // see that it was triggered.
                m_screen_actions.push_back(editor::ribbon::tag(action));
                open_dialog(action);
            }
        }
        for (auto action : editor::shortcuts::screen_actions(ui.keys()))
            screen_action(action);
        state["tab"] = static_cast<int>(m_ribbon.tab);
        state["compact"] = m_ribbon.compact;
        state["fit"] = static_cast<int>(m_editor->zoom_fit());
        state["web"] = m_editor->web_layout();
        state["commands"] = m_commands;
        state["screen_actions"] = m_screen_actions;
    }

    void screen_action(editor::shortcuts::ScreenAction action) {
        using editor::shortcuts::ScreenAction;
        // The link dialog is drawn only in ribbon mode, so without the ribbon this action does
        // nothing.
        if (action == ScreenAction::Link && m_with_ribbon)
            open_dialog(editor::ribbon::action::Screen{action});
        else if (action == ScreenAction::Find || action == ScreenAction::Replace)
            m_find.open_with(action == ScreenAction::Replace);
    }

    // The find bar above the pages, as the editor screen shows it: Escape
    // closes it; Replace all's count is reported.
    void find_bar(ui::Ui& ui) {
        // Runs ahead of the editor's own ui, so an open bar takes Escape before the editor can see
        // it.
        if (m_find.open && ui.keys().consume(ui::Key::Escape, ui::Mods::None))
            m_find.close(*m_editor);
        // The last count is kept until another arrives, so it stays in the states of later frames.
        if (m_find.open)
            if (auto count = m_find.ui(ui, *m_i18n, *m_editor))
                m_replaced = *count;
    }

    // After the pages: the search, the pictures on the shown pages and the table boundaries, for the window tests.
    void page_items(nlohmann::json& state) {
        const auto& search = m_editor->search_state();
        state["find"] = {{"open", m_find.open}, {"current", search.current}, {"hits", search.hits.size()},
                         {"replaced", m_replaced ? static_cast<long long>(*m_replaced) : -1}};
        nlohmann::json pictures = nlohmann::json::array();
        for (const auto& box : paged().picture_boxes(*m_editor)) {
            // Each box refers to its image by index, and at throws if the index is out of range.
            const auto& image = m_editor->document().images.at(box.image);
            pictures.push_back({{"block", box.at.block}, {"run", box.at.run}, {"image", box.image},
                                {"rect", {box.min.x, box.min.y, box.max.x, box.max.y}},
                                {"points", {image.width, image.height}},
                                {"selected", m_editor->selected_picture() == box.at},
                                {"texture", texture_state(image)}});
        }
        state["pictures"] = pictures;
        nlohmann::json edges = nlohmann::json::array();
        for (const auto& edge : paged().column_edges(*m_editor))
            edges.push_back({edge.block, edge.column, edge.x, edge.top, edge.bottom});
        state["column_edges"] = edges;
        state["history"] = m_editor->history().undo_depth();
    }

    // "pending", "ready" or "failed"; "" before the pages asked for it.
    std::string texture_state(const core::document::Image& image) const {
        const auto* textures = paged().textures();
        // Without a texture store, or with an image the store does not know, the answer is the
        // same empty string.
        const auto state = textures ? textures->known(image.data) : std::nullopt;
        using State = editor::story::PictureTextures::State;
        return !state ? "" : *state == State::Ready ? "ready" : *state == State::Failed ? "failed" : "pending";
    }

    // As the editor screen will: the ribbon's dialog actions open their
    // dialog (replacing one that is open), Apply goes through the editor.
    void open_dialog(const editor::ribbon::RibbonAction& action) {
        namespace dialogs = editor::dialogs;
        namespace ribbon_action = editor::ribbon::action;
        // A dialog is filled from the editor's state at this moment. It changes the document only
        // later, through the commands that dialog() applies.
        const editor::rich::RichEditor& editor = *m_editor;
        if (const auto* screen = std::get_if<ribbon_action::Screen>(&action)) {
            // Link is the one screen action with a dialog here, and it opens only while the
            // document can be edited.
            if (screen->action == editor::shortcuts::ScreenAction::Link && editor.editable())
                m_dialog = dialogs::LinkDialog::create(editor.caret());
        } else if (std::holds_alternative<ribbon_action::PageSetup>(action)) {
            const auto& section = editor.document().section;
            m_dialog = dialogs::PageSetupDialog::create(section.page, section.first.has_value());
        } else if (std::holds_alternative<ribbon_action::ParagraphDialog>(action)) {
            m_dialog = dialogs::ParagraphDialog::create(editor.ribbon_format());
        } else if (std::holds_alternative<ribbon_action::WordCount>(action)) {
            const auto caret = editor.caret();
            // The selection's figures start as none and are filled only when text is selected, so
            // no selection differs from a count of zero.
            dialogs::WordCount count{std::nullopt, m_editor->stats(), caret.pages};
            if (!caret.selected_text.empty())
                count.selection = core::document::edit::stats(caret.selected_text);
            m_dialog = std::move(count);
        }
    }

    void dialog(ui::Ui& ui, nlohmann::json& state) {
        if (!m_dialog)
            return;
        // The number is the dialog's position in the variant, so reordering its alternatives
        // changes what tests read. It is recorded before show, so the frame that closes a dialog
        // still reports it.
        state["dialog"] = m_dialog->index();
        auto outcome = editor::dialogs::show(*m_dialog, ui, "editor.dialog", *m_i18n);
        if (outcome.kind == editor::dialogs::Outcome::Keep)
            return;
        // Any answer but Keep closes the dialog. The outcome is a separate value, so its commands
        // remain usable after the reset.
        m_dialog.reset();
        for (auto& command : outcome.commands) {
            m_commands.push_back(editor::rich::tag(command));
            m_editor->apply(std::move(command));
        }
    }

    // Declared before m_opening, so the job handle is destroyed before the runner it came from.
    std::optional<jobs::JobRunner> m_jobs;
    std::optional<jobs::JobHandle<core::document::Document>> m_opening;
    std::optional<editor::rich::RichEditor> m_editor;
    // The editor's pages once it has drawn them; an empty view before.
    const editor::story::PagedStories& paged() const {
        const auto* shown = m_editor ? m_editor->shown_view() : nullptr;
        return shown ? *shown : m_no_pages;
    }
    editor::story::PagedStories m_no_pages;
    // Counted from 0 and used once, when the editor is created; none leaves the view where it
    // starts.
    std::optional<std::size_t> m_start_page;
    std::shared_ptr<const core::spell::Speller> m_speller;
    int m_saved = 0;
    std::string m_error;
    // unique_ptr does not call its deleter for a null pointer, so fclose never receives one.
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> m_frame_log;
    // This and the two input figures are written by frame and read by rendered, which has to
    // follow it for the same frame.
    std::chrono::steady_clock::time_point m_frame_began;
    std::size_t m_frame_chars = 0;
    float m_frame_wheel = 0;
    std::optional<i18n::I18n> m_i18n;
    editor::ribbon::Ribbon m_ribbon;
    std::vector<int> m_commands;  // tags of the ribbon's commands, in order
    // Neither tag list is cleared, so the newest entry is the last one. Commands from dialogs join
    // m_commands as well.
    std::vector<int> m_screen_actions;
    std::optional<editor::dialogs::Dialog> m_dialog;
    editor::find::FindBar m_find;
    // None until a Replace all has reported its count, and shown as -1 in the state; 0 is a real
    // count.
    std::optional<std::size_t> m_replaced;
    bool m_dark = false;
    bool m_with_ribbon = false;
};

} // namespace

std::unique_ptr<platform::WindowHooks> make_editor_scene() { return std::make_unique<EditorScene>(); }

} // namespace app::testing
