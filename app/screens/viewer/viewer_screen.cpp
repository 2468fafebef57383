/*
 * Runs the viewer frame by frame: finished jobs are collected first, then either the empty card or
 * the open document is drawn. Opening clears what belonged to the old document and starts a
 * prepare job, and a later frame moves its result into `document` and `textures`, which are set
 * and cleared together. `page` is the current page, while `scroll_to` is a request to the pages
 * area, so changes of page, zoom or rotation write there and do not scroll by themselves. Jobs
 * capture copies of the services and the source, since the screen may move on to another file
 * while they run.
 */
#include "app/screens/viewer/viewer_screen.hpp"

#include <algorithm>
#include <utility>

#include <imgui.h>

#include "app/files/files.hpp"
#include "app/screens/viewer/chrome.hpp"
#include "app/screens/viewer/empty_card.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/job_view.hpp"
#include "app/ui/ui.hpp"
#include "app/widgets/file_picker.hpp"
#include "app/widgets/region.hpp"
#include "core/text/utf8.hpp"

namespace app::viewer {
namespace {

using Kind = core::document::DocumentKind::Kind;

// Kinds this screen shows itself; open_files hands everything else to the host.
bool viewer_kind(core::document::DocumentKind kind) {
    switch (kind.kind()) {
    case Kind::Pdf:
    case Kind::Djvu:
    case Kind::Image:
    case Kind::Workbook:
    case Kind::Presentation:
        return true;
    default:
        return false;
    }
}

// Empty text counts too, so a page without text and a page of blanks lead to the same notice.
bool all_white_space(std::string_view text) {
    return core::text::utf8::trim_white_space(text).empty();
}

// A panel at the right end of [left, right] of its remembered width, which a
// drag on its inner edge changes; gives back that edge.
template <typename Draw>
float right_panel(ui::Ui& ui, const char* id, float& width, float left, float right, float top, float height,
                  Draw draw) {
    // The width is kept in points, so the room is converted before the two are compared: with
    // ui.px(1) equal to 2, 600 pixels of room are 300 points.
    float room = std::max(0.0f, right - left) / ui.px(1);
    // Run in every frame and not just after a drag, because the window may have shrunk since, and
    // a width of 0 means none was chosen yet.
    width = side_panel_width(width, room);
    float edge = right - ui.px(width);
    ImGui::SetCursorScreenPos(ImVec2(edge, top));
    ImGui::BeginChild(id, ImVec2(ui.px(width), height), false, ImGuiWindowFlags_AlwaysUseWindowPadding);
    draw();
    ImGui::EndChild();
    // The grip is six points wide, three on either side of the edge.
    ImGui::SetCursorScreenPos(ImVec2(edge - ui.px(3), top));
    std::string grip = std::string(id) + "-edge";
    ImGui::InvisibleButton(grip.c_str(), ImVec2(ui.px(6), height));
    if (ImGui::IsItemHovered() || ImGui::IsItemActive())
        ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    // The panel is fixed at its right end, so moving the pointer left has to widen it: with
    // ui.px(1) equal to 1, a delta of -10 turns 300 into 310 before the limits apply. The panel is
    // already drawn, so the new width shows in the next frame.
    if (ImGui::IsItemActive() && ImGui::GetIO().MouseDelta.x != 0)
        width = side_panel_width(width - ImGui::GetIO().MouseDelta.x / ui.px(1), room);
    ui.probes().record({grip, ui::Role::Button, {}, widgets::item_rect()});
    ImGui::GetWindowDrawList()->AddLine(ImVec2(edge, top), ImVec2(edge, top + height),
                                        widgets::packed(ui.visuals().noninteractive.border.colour));
    return edge;
}

} // namespace

void DocumentActions::poll(ViewerHost& host) {
    if (!word_job)
        return;
    word_job->poll();
    auto result = word_job->take_result();
    if (!result)
        return;
    // The result has been moved into a local, so the handle can go before the host is called, and
    // no later frame takes the result again.
    word_job.reset();
    if (result->has_value()) {
        host.notify(widgets::toast::ToastKind::Success, "viewer.word_ready");
        host.open_path(**result);
    } else {
        host.report(result->error());
    }
}

std::size_t ViewerScreen::page_count() const {
    return document ? document->source.page_count() : 0;
}

// With 10 pages, a target of 12 lands on index 9. The early return for no pages also keeps count -
// 1 from wrapping around.
void ViewerScreen::go_to(std::size_t target) {
    std::size_t count = page_count();
    if (count == 0)
        return;
    page = std::min(target, count - 1);
    scroll_to = page;
}

void ViewerScreen::open_files(std::vector<std::filesystem::path> paths, ViewerHost& host) {
    if (paths.empty())
        return;
    auto kind = core::document::DocumentKind::detect(paths.front());
    if (viewer_kind(kind))
        open(paths.front(), host);
    else
        host.open_document(paths.front());
}

// Clears what belongs to one document. The user's layout (thumbnails, panel widths, side_by_side)
// and a running Word conversion stay. `file` must not refer to the member `path`, which is reset
// before `file` is read.
void ViewerScreen::reset_for(const std::filesystem::path& file) {
    // Released in this order; the jobs run on and their results go nowhere.
    path.reset();
    action_path.reset();
    companion_job.reset();
    open_job.reset();
    document.reset();
    textures.reset();
    search = Search{};
    copy_job.reset();
    page_input.clear();
    translate.forget_document();
    doc_translate.reset();
    // The pages area keeps its scroll offset across documents: a new one starts at its top.
    scroll_to = 0;
    page = 0;
    zoom = 1.0f;
    view_only = false;
    fit_width = true;
    missing_tool.reset();
    open_problem.reset();
    rotation = Rotation::Deg0;
    path = file;
}

void ViewerScreen::open(const std::filesystem::path& file, ViewerHost& host) {
    // The document shown stays when the new one cannot even be read.
    if (const std::optional<files::OpenProblem> problem = files::access_problem(file)) {
        host.open_failed(file, *problem);
        return;
    }
    OpenServices services = host.services();
    reset_for(file);
    auto kind = core::document::DocumentKind::detect(file);
    // With a tool missing, no job starts but `path` stays set, so empty_state can show the notice
    // and open the same file again once the user asks for another check.
    missing_tool = viewer::missing_tool(kind, services.tools);
    if (missing_tool)
        return;
    // The companion PDF is made in a job of its own, so the pages need not wait for it. Its result
    // lands in `action_path`.
    if (kind.kind() == Kind::Djvu) {
        companion_job = host.jobs().spawn([services, file](core::JobContext& job) {
            return companion_pdf(services, file, job.cancel);
        });
    }
    open_job = host.jobs().spawn([services, file, kind](core::JobContext& job) {
        return prepare(services, file, kind, job.cancel);
    });
}

// Needs `open_job` to be set. A success is moved out and the job dropped; a failure stays.
void ViewerScreen::take_opened(ViewerHost& host) {
    open_job->poll();
    // The result is only looked at here, not taken: a failed job keeps it, and the empty card
    // draws it in each later frame.
    const auto& result = open_job->result();
    if (!result)
        return;
    if (!result->has_value()) {
        // A readable file the engine refuses is damaged; the card keeps saying so.
        if (!open_problem && std::holds_alternative<jobs::JobError::Failed>(result->error().value)) {
            open_problem = files::OpenProblem::Damaged;
            if (path)
                host.open_failed(*path, *open_problem);
        }
        return;
    }
    // Only a file that opened goes into the recent files.
    if (path)
        host.remember(*path);
    // The take moves the value out of the job, so `result` must not be read after this line.
    Prepared prepared = std::move(*open_job->take_result()).value();
    OpenServices services = host.services();
    textures.reset();
    // The textures get copies of the source and the page sizes, so this has to stay above the line
    // that moves both into `document`.
    textures.emplace(PageTextures::with_source(
        RenderContext{prepared.source, services.pdf, prepared.page_sizes, {}}, host.repaint()));
    // The companion job may have finished first; a result without a path must not wipe the one it
    // delivered.
    if (prepared.action_path)
        action_path = std::move(prepared.action_path);
    view_only = prepared.view_only;
    document = OpenedDocument{std::move(prepared.source), std::move(prepared.page_sizes)};
    open_job.reset();
}

void ViewerScreen::poll_jobs(ui::Ui& ui, ViewerHost& host) {
    if (open_job)
        take_opened(host);
    if (companion_job) {
        companion_job->poll();
        // A companion that failed is dropped without a notice, and `action_path` stays as it was.
        if (auto result = companion_job->take_result()) {
            if (result->has_value())
                action_path = std::move(**result);
            companion_job.reset();
        }
    }
    // Stands before the test for a document, since a Word conversion can finish while the empty
    // card is shown.
    actions.poll(host);
    if (!document)
        return;
    textures->receive();
    if (search.job) {
        search.job->poll();
        if (auto result = search.job->take_result()) {
            if (result->has_value()) {
                // install gives back the page to jump to, if there is one; otherwise the view
                // stays where it is.
                if (auto first = search.install(std::move(**result)))
                    go_to(*first);
            } else {
                search.job.reset();
                host.report(result->error());
            }
        }
    }
    if (copy_job) {
        copy_job->poll();
        if (auto result = copy_job->take_result()) {
            // The handle goes whatever the outcome. Blank text never reaches the clipboard, so
            // what the user had there is kept.
            copy_job.reset();
            if (!result->has_value()) {
                host.report(result->error());
            } else if (all_white_space(**result)) {
                host.notify(widgets::toast::ToastKind::Info, "viewer.no_text");
            } else {
                ui.platform().set_clipboard(**result);
                host.notify(widgets::toast::ToastKind::Success, "viewer.text_copied");
            }
        }
    }
}

void ViewerScreen::copy_page_text(ViewerHost& host) {
    if (!document)
        return;
    OpenServices services = host.services();
    // The page index is captured now, so turning the page while the job runs does not change what
    // is copied. A second call replaces the handle, and the earlier result is no longer collected.
    copy_job = host.jobs().spawn([source = document->source, pdf = services.pdf, index = page](core::JobContext&) {
        return source.page_text(pdf, index);
    });
}

void ViewerScreen::start_search(ViewerHost& host) {
    // Only a source with a PDF behind it can be searched; for others the call does nothing.
    const core::pdf::PdfDocument* pdf_document = document ? document->source.pdf() : nullptr;
    if (!pdf_document)
        return;
    OpenServices services = host.services();
    // Old hits go at once, so none of them stay while the new search runs.
    search.hits.clear();
    search.job = host.jobs().spawn([pdf = services.pdf, described = *pdf_document,
                                    query = search.query](core::JobContext&) -> core::Result<SearchResult> {
        // A blank query succeeds with no hits and never asks for the engine. The query travels
        // with the result, so hits arrive together with the text they were found for.
        if (core::text::utf8::trim_white_space(query).empty())
            return SearchResult{query, {}};
        auto* engine = TRY(pdf());
        auto hits = TRY(engine->search(described, query));
        return SearchResult{query, std::move(hits)};
    });
}

// Zooming by hand ends the fit-width mode. The current page is requested again because the pages
// change size under the old scroll offset.
void ViewerScreen::zoom_by(float factor) {
    fit_width = false;
    zoom = clamp_zoom(zoom * factor);
    scroll_to = page;
}

void ViewerScreen::rotate() {
    rotation = next(rotation);
    // Without a document there is nothing to clear; the rotation still turns, and the next open
    // sets it back to zero.
    if (textures)
        textures->clear();
    scroll_to = page;
}

// The arrows are ignored while a text field has the keyboard, so moving its cursor turns no pages;
// the Ctrl keys and Escape still work there. Paging and zooming repeat while a key is held,
// opening and closing the search do not.
KeyFlags ViewerScreen::handle_keys(bool text_focused) const {
    const ImGuiIO& io = ImGui::GetIO();
    // GLFW key codes: = 61, - 45, keypad + 334 and - 333, F 70, arrows 262 and 263, Escape 256.
    KeyFlags keys;
    keys.next_page = !text_focused && ImGui::IsKeyPressed(262, true);
    keys.previous_page = !text_focused && ImGui::IsKeyPressed(263, true);
    keys.zoom_in = io.KeyCtrl && (ImGui::IsKeyPressed(61, true) || ImGui::IsKeyPressed(334, true));
    keys.zoom_out = io.KeyCtrl && (ImGui::IsKeyPressed(45, true) || ImGui::IsKeyPressed(333, true));
    keys.open_search = io.KeyCtrl && ImGui::IsKeyPressed(70, false);
    keys.close_search = ImGui::IsKeyPressed(256, false);
    return keys;
}

void ViewerScreen::apply_keys(const KeyFlags& keys) {
    // go_to bounds the upper end. The lower end needs the test below: `page` is unsigned, so 0 - 1
    // would wrap to a huge index and jump to the last page.
    if (keys.next_page)
        go_to(page + 1);
    if (keys.previous_page)
        go_to(page > 0 ? page - 1 : 0);
    if (keys.zoom_in)
        zoom_by(zoom_step);
    // Uses the inverse of the zoom-in factor, so one step out undoes one step in unless clamp_zoom
    // limits either.
    if (keys.zoom_out)
        zoom_by(1.0f / zoom_step);
    if (keys.open_search)
        search.open_bar();
    // When both keys arrive in one frame, opening wins.
    if (keys.close_search && !keys.open_search && search.open)
        search.close();
}

void ViewerScreen::empty_state(ui::Ui& ui, ViewerHost& host) {
    if (missing_tool) {
        // open resets `path` before it is done with its argument, so it has to get a copy;
        // value_or returns one.
        if (host.tool_missing(ui, *missing_tool, path.value_or(std::filesystem::path())))
            open(path.value_or(std::filesystem::path()), host);
        return;
    }
    const auto& i18n = host.i18n();
    chrome::CardTexts texts{"\uE702", i18n.t("viewer.empty_title"), i18n.t("viewer.empty_hint"), i18n.t("viewer.open"),
                            i18n.t("viewer.recent")};
    auto all_recent = host.recent_files();
    // The list is titled for PDFs: documents of other kinds have lists of their own.
    const files::FileKind kinds[] = {files::FileKind::Pdf};
    auto recent = files::recent_of(all_recent, kinds, 6);
    std::optional<chrome::CardStatus> status;
    if (open_job) {
        // A known problem comes first, then the job's own final status, then its progress. The
        // closure refers to locals of this call, so the card must run it before the function
        // returns.
        status = chrome::CardStatus{path ? files::file_name(*path) : std::string(), [&](ui::Ui& ui) {
                                        if (open_problem && path)
                                            widgets::hint(ui, "viewer-open-status",
                                                          i18n.tf(files::problem_key(*open_problem),
                                                                  {{"name", files::file_name(*path)}}));
                                        else if (open_job->finished())
                                            widgets::job_view::inline_status(ui, "viewer-open-status", host,
                                                                             *open_job);
                                        else
                                            widgets::job_view::progress_labeled(ui, "viewer-open-progress", i18n,
                                                                                *open_job, std::nullopt);
                                    }};
    }
    ImGui::BeginChild("viewer-empty", ImVec2(0, 0), false);
    auto pick = chrome::empty_card(ui, i18n, texts, recent, status);
    ImGui::EndChild();
    if (!pick)
        return;
    // Both picks go through the host and not through open, because the file may be of a kind that
    // another screen shows.
    if (auto* recent_pick = std::get_if<chrome::PickRecent>(&*pick)) {
        host.open_document(recent_pick->path);
    } else if (auto chosen = widgets::file_picker::pick_document(ui.platform().dialogs(), i18n)) {
        host.open_document(*chosen);
    }
}

// The caller has checked the document, its PDF and `action_path`; all three are dereferenced here
// untested. Closing the panel widens the pages, hence the new scroll request.
void ViewerScreen::side_panel(ui::Ui& ui, ViewerHost& host) {
    if (!translate.ui(ui, host.page_panel(), *document->source.pdf(), page, *action_path)) {
        side_by_side = false;
        scroll_to = page;
    }
}

float ViewerScreen::side_panels(ui::Ui& ui, ViewerHost& host, float left, float right, float top, float height) {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(ui.px(14), ui.px(14)));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, widgets::packed(ui.visuals().window_fill));
    // Panels are cut from the right one after the other: with `right` at 1000 and a first panel of
    // 300 pixels, the second one ends at 700.
    if (side_by_side && document->source.pdf() && action_path)
        right = right_panel(ui, "viewer-translate-panel", translate_width, left, right, top, height,
                            [&] { side_panel(ui, host); });
    if (doc_translate) {
        bool keep = true;
        right = right_panel(ui, "viewer-doc-translate-panel", doc_translate_width, left, right, top, height,
                            [&] { keep = doc_translate->ui(ui, host.doc_panel(), false); });
        // A panel with a translation under way stays until the run ends.
        if (!keep && !doc_translate->job())
            doc_translate.reset();
    }
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    return right;
}

void ViewerScreen::show(ui::Ui& ui, ViewerHost& host) {
    // Polled first, so a document whose job has just finished is drawn in this same frame.
    poll_jobs(ui, host);
    if (!document) {
        empty_state(ui, host);
        return;
    }
    apply_keys(handle_keys(ImGui::GetIO().WantTextInput));

    ImVec2 origin = ImGui::GetCursorScreenPos();
    ImVec2 available = ImGui::GetContentRegionAvail();
    // 34 points for the row plus 6 above and below it, the vertical padding pushed for the toolbar
    // further down.
    float toolbar_height = ui.px(34 + 12);
    if (actions_wrap(ui, host.i18n(), available.x - 2 * ui.px(8)))
        toolbar_height += ui.px(34) + ImGui::GetStyle().ItemSpacing.y;
    float status_height = ImGui::GetFrameHeight() + ui.px(12);
    // Kept at 1 or more because BeginChild reads 0 as all the remaining room and a negative size
    // as a distance from the far edge.
    float middle_height = std::max(1.0f, available.y - toolbar_height - status_height);
    ImU32 panel_fill = widgets::packed(ui.visuals().panel_fill);
    ImU32 separator = widgets::packed(ui.visuals().noninteractive.border.colour);
    ImDrawList* list = ImGui::GetWindowDrawList();

    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(ui.px(8), ui.px(6)));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, panel_fill);
    ImGui::SetCursorScreenPos(origin);
    ImGui::BeginChild("viewer-toolbar", ImVec2(available.x, toolbar_height), false,
                      ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar);
    toolbar(ui, host);
    ImGui::EndChild();
    list->AddLine(ImVec2(origin.x, origin.y + toolbar_height), ImVec2(origin.x + available.x, origin.y + toolbar_height),
                  separator);

    float status_top = origin.y + toolbar_height + middle_height;
    ImGui::SetCursorScreenPos(ImVec2(origin.x, status_top));
    ImGui::BeginChild("viewer-status", ImVec2(available.x, status_height), false,
                      ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar);
    chrome::status_bar(ui, host.i18n(), {path, page, page_count(), zoom, view_only});
    ImGui::EndChild();
    list->AddLine(ImVec2(origin.x, status_top), ImVec2(origin.x + available.x, status_top), separator);

    float left = origin.x;
    if (thumbnails) {
        float strip = ui.px(168);
        ImGui::SetCursorScreenPos(ImVec2(left, origin.y + toolbar_height));
        ImGui::BeginChild("viewer-thumbnails", ImVec2(strip, middle_height), false,
                          ImGuiWindowFlags_AlwaysUseWindowPadding);
        thumbnail_strip(ui);
        ImGui::EndChild();
        left += strip;
        list->AddLine(ImVec2(left, origin.y + toolbar_height), ImVec2(left, status_top), separator);
    }
    // Popped here because the side panels push a padding and a fill of their own.
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();

    // The thumbnails have moved `left` and the panels now move `right`; the pages get what remains
    // between them, which is why they are drawn last.
    float right = side_panels(ui, host, left, origin.x + available.x, origin.y + toolbar_height, middle_height);

    ImGui::SetCursorScreenPos(ImVec2(left, origin.y + toolbar_height));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::BeginChild("viewer-pages", ImVec2(std::max(1.0f, right - left), middle_height), false,
                      ImGuiWindowFlags_HorizontalScrollbar);
    pages_area(ui);
    ImGui::EndChild();
    ImGui::PopStyleVar();
    // The parts were placed at absolute positions out of order, so the cursor is moved to the end
    // of the whole area.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + available.y));
}

} // namespace app::viewer
