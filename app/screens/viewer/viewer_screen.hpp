// The viewer: one read-only document at a time in a scrolling column of
// pages, with the toolbar, thumbnails, status bar and action bar. Opening
// runs as a job; the pages render on the document's own thread. Every step
// here runs on the UI thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/jobs/job_handle.hpp"
#include "app/screens/viewer/layout.hpp"
#include "app/screens/viewer/open.hpp"
#include "app/screens/viewer/renderer.hpp"
#include "app/screens/viewer/search.hpp"
#include "app/screens/viewer/viewer_host.hpp"

namespace app::ui {
class Ui;
}

namespace app::viewer {

struct OpenedDocument {
    PageSource source;
    std::vector<Size> page_sizes; // points, unrotated
};

// The one edit-in-Word conversion the bar may run; it outlives documents.
struct DocumentActions {
    std::optional<jobs::JobHandle<std::filesystem::path>> word_job;

    void poll(ViewerHost& host);
};

struct KeyFlags {
    bool next_page = false;
    bool previous_page = false;
    bool zoom_in = false;
    bool zoom_out = false;
    bool open_search = false;
    bool close_search = false;
};

class ViewerScreen {
public:
    // The plain values first. The owning fields follow in the reverse of the
    // order they are released in, since members are destroyed last first:
    // the path goes first, the action bar last.
    std::optional<std::size_t> scroll_to;
    std::size_t page = 0;
    float zoom = 1.0f;
    float toolbar_width = 0;
    // The open search bar's field and buttons, as drawn last frame; 0 when closed.
    float search_width = 0;
    bool view_only = false;
    bool fit_width = true;
    bool thumbnails = true;
    bool side_by_side = false;
    // The translation panels' widths as the user left them; 0 before the first frame.
    float translate_width = 0;
    float doc_translate_width = 0;
    std::optional<MissingTool> missing_tool;
    Rotation rotation = Rotation::Deg0;

    std::optional<doc_translate::DocTranslatePanel> doc_translate;
    page_translate::TranslatePanel translate;
    DocumentActions actions;
    std::string page_input;
    std::optional<jobs::JobHandle<std::string>> copy_job;
    Search search;
    std::optional<PageTextures> textures;
    std::optional<OpenedDocument> document;
    std::optional<jobs::JobHandle<Prepared>> open_job;
    std::optional<jobs::JobHandle<std::filesystem::path>> companion_job;
    std::optional<std::filesystem::path> action_path;
    std::optional<std::filesystem::path> path;
    // Why the last open failed, once it is known.
    std::optional<files::OpenProblem> open_problem;

    void show(ui::Ui& ui, ViewerHost& host);
    // Only the first path counts; kinds the viewer does not show go to the router.
    void open_files(std::vector<std::filesystem::path> paths, ViewerHost& host);
    void open(const std::filesystem::path& file, ViewerHost& host);

    std::size_t page_count() const;
    // Sets the page (bounded by the last one) and asks the pages view to scroll there.
    void go_to(std::size_t target);
    KeyFlags handle_keys(bool text_focused) const;
    void apply_keys(const KeyFlags& keys);
    void zoom_by(float factor);
    void rotate();
    void copy_page_text(ViewerHost& host);
    void start_search(ViewerHost& host);

private:
    void reset_for(const std::filesystem::path& file);
    void poll_jobs(ui::Ui& ui, ViewerHost& host);
    void take_opened(ViewerHost& host);
    void empty_state(ui::Ui& ui, ViewerHost& host);
    void toolbar(ui::Ui& ui, ViewerHost& host);
    // Whether the right part of the toolbar, at its narrowest, no longer fits
    // beside the navigation of the last frame in `row`. Then it moves to a
    // second row, after the search bar's field and buttons.
    bool actions_wrap(ui::Ui& ui, const i18n::I18n& i18n, float row) const;
    // False when the open dialog was shown: the rest of the row waits a frame.
    // With `below`, an open search bar's field and buttons go there.
    bool navigation(ui::Ui& ui, ViewerHost& host, std::optional<ImVec2> below);
    void page_controls(ui::Ui& ui, ViewerHost& host);
    void search_bar(ui::Ui& ui, ViewerHost& host, std::optional<ImVec2> below);
    void translate_document_button(ui::Ui& ui, ViewerHost& host);
    void pages_area(ui::Ui& ui);
    // The translation panels at the right edge of the room between `left`
    // and `right`; gives back the new right edge.
    float side_panels(ui::Ui& ui, ViewerHost& host, float left, float right, float top, float height);
    void side_panel(ui::Ui& ui, ViewerHost& host);
    void thumbnail_strip(ui::Ui& ui);
    void paint_highlights(ui::Ui& ui, std::size_t page_index, float min_x, float min_y);
};

} // namespace app::viewer
