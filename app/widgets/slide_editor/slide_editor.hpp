// The slides body of the document editor: one presentation with the current
// slide, the selection, the text edited in place, a drag, and the save and
// PDF jobs. Every change is one call of the presentation model and adds one
// to `revision`; there is no undo. Saving and exporting run as jobs over
// copies. UI thread only.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "app/editor/fonts/glyph_atlas.hpp"
#include "app/editor/plain/plain_view.hpp"
#include "app/jobs/job_handle.hpp"
#include "app/widgets/assist_panel/assist_panel.hpp"
#include "app/widgets/slide_editor/art.hpp"
#include "app/widgets/slide_editor/frame_edit.hpp"
#include "app/widgets/slide_editor/pictures.hpp"
#include "core/error/core_error.hpp"
#include "core/job/job_context.hpp"
#include "core/presentation/presentation.hpp"
#include "core/presentation/runs.hpp"

namespace app::context {
class AppCtx;
}
namespace app::platform {
class FileDialogs;
}
namespace app::ui {
class Ui;
}

namespace app::widgets::slide_editor {

namespace fs = std::filesystem;
namespace pres = core::document::presentation;
using context::AppCtx;
using pres::Frame;
using pres::Presentation;
using pres::edit::TextTarget;

struct Drag {
    Frame frame;
    std::size_t slide = 0;
    std::size_t item = 0;
    ImVec2 origin;
    frame_edit::Handle handle;
    bool keep_aspect = false;
};

namespace command {
struct Save {};
struct SaveAs {};
struct AddSlide {
    std::size_t layout = 0;
};
struct DuplicateSlide {};
struct DeleteSlide {};
struct MoveUp {};
struct MoveDown {};
struct ExportPdf {};
struct Print {};
struct InsertTextBox {};
struct InsertImage {};
struct InsertShape {
    std::uint8_t kind = 0;
};
struct DeleteItem {};
struct Nudge {
    std::int64_t dx = 0, dy = 0;
};
struct Format {
    pres::runs::TextFormat format;
};
} // namespace command

using Command = std::variant<command::Save, command::SaveAs, command::AddSlide, command::DuplicateSlide,
                             command::DeleteSlide, command::MoveUp, command::MoveDown, command::ExportPdf,
                             command::Print, command::InsertTextBox, command::InsertImage, command::InsertShape,
                             command::DeleteItem, command::Nudge, command::Format>;

// What the export job needs besides the presentation.
struct PdfRequest {
    fs::path soffice;
    fs::path work_dir; // the job makes a folder of its own inside
    std::string stem;
    std::string extension;
    std::optional<fs::path> output; // none: the PDF stays in the job's folder
};

// On the export job's thread. The copy handed to LibreOffice lives in a
// folder made for this job alone and is deleted with it; without `output`
// the PDF is moved out beside that folder under a name of its own.
core::Result<fs::path> render_pdf(const Presentation& presentation, const PdfRequest& request,
                                  const core::CancelToken& cancel);

// The formatting at the caret that the format bar shows.
struct CaretFormat {
    std::optional<float> size;
    std::optional<pres::color::Rgb> color;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    float default_size = 18;
};

// The text that formats and the assistant address this frame: `target`
// with its range, else a selected text shape whole.
struct ResolvedTarget {
    TextTarget target;
    std::optional<std::pair<std::size_t, std::size_t>> range;
};

class SlideEditor {
public:
    static SlideEditor with(core::Result<Presentation> loaded, const AppCtx& ctx);
    // Never fails: a file that does not load gives the failure view.
    static SlideEditor open(fs::path path, const AppCtx& ctx);
    static SlideEditor blank(const AppCtx& ctx);
    // A legacy file already converted: unsaved from the start, no path.
    static SlideEditor imported(const fs::path& converted, const AppCtx& ctx);

    SlideEditor(SlideEditor&&) noexcept = default;
    SlideEditor& operator=(SlideEditor&&) noexcept = default;

    // Text typed while a save runs counts: it is in no file yet.
    bool has_unsaved_changes() const {
        return revision != saved_revision || (m_field && m_field->held) || m_held_notes.has_value();
    }
    core::Result<std::string> recovery_bytes() const;

    void save(AppCtx& ctx, platform::FileDialogs& dialogs);
    void save_as(AppCtx& ctx, platform::FileDialogs& dialogs);
    void save_to(fs::path path, AppCtx& ctx);
    void export_pdf(std::optional<fs::path> output, bool print, AppCtx& ctx);
    // Takes the finished save and export results.
    void poll(AppCtx& ctx);

    // The frame: panels, canvas, and the one command of the frame applied.
    void show(ui::Ui& ui, AppCtx& ctx);
    void apply(const Command& command, AppCtx& ctx, platform::FileDialogs& dialogs);

    // The text of the unsupported-content notice; empty when there is none.
    std::string notice(const AppCtx& ctx) const;
    std::optional<ResolvedTarget> resolved() const;
    std::optional<CaretFormat> caret_format() const;
    const pres::Slide* current() const;

    std::optional<Presentation> presentation;
    std::optional<std::string> open_error;
    std::optional<fs::path> path;
    std::string format = "pptx";
    std::size_t slide = 0;
    std::optional<std::size_t> selected;
    std::optional<TextTarget> target;
    std::optional<std::pair<std::size_t, std::size_t>> text_range;
    std::optional<Drag> drag;
    bool focus_text = false;
    std::string color_text;
    pres::UnsupportedContent unsupported;
    // The running save and the revision its copy was taken at.
    struct Saving {
        jobs::JobHandle<std::pair<fs::path, Presentation>> job;
        std::uint64_t revision = 0;
    };
    std::optional<Saving> save_job;
    std::optional<jobs::JobHandle<fs::path>> export_job;
    bool printing = false;
    std::uint64_t id = 0;
    std::unique_ptr<Pictures> pictures = std::make_unique<Pictures>();
    std::uint64_t revision = 0;
    std::uint64_t saved_revision = 0;
    // Without GL (frames driven by a test) glyphs and pictures are not uploaded.
    bool gl = true;
    std::optional<assist_panel::AssistPanel> assist;

    // The assistant's text: the selected characters of the edited text, else
    // the whole text of the edited or selected text shape, else nothing.
    std::string assist_selection() const;
    // Replace takes the place of exactly the characters handed over (the whole
    // text when no range was); Insert below goes after them on a new line, or
    // at the end of the text.
    void apply_assist(const assist_panel::AssistApply& apply, AppCtx& ctx);
    void toggle_assist();

private:
    SlideEditor() = default;

    void poll_save(AppCtx& ctx);
    void poll_export(AppCtx& ctx);
    void export_dialog(AppCtx& ctx, platform::FileDialogs& dialogs);
    void apply_slide(const Command& command, AppCtx& ctx);
    void apply_item(const Command& command, AppCtx& ctx, platform::FileDialogs& dialogs);
    void inserted(std::size_t item);
    void changed() { ++revision; }
    void clear_selection();

    std::optional<Command> shortcuts(ui::Ui& ui);
    void toolbar(ui::Ui& ui, AppCtx& ctx, std::optional<Command>& command);
    void format_bar(ui::Ui& ui, AppCtx& ctx, std::optional<Command>& command);
    void thumbnails(ui::Ui& ui, AppCtx& ctx);
    void notes(ui::Ui& ui, AppCtx& ctx);
    void canvas(ui::Ui& ui, AppCtx& ctx);
    void workspace(ui::Ui& ui, AppCtx& ctx, bool saving, ImVec2 margin, ImU32 panel);
    void failure(ui::Ui& ui);
    void show_editor(ui::Ui& ui, const ImRect& box, const art::Styler& styler, const std::string& text,
                     pres::TextAlign align, pres::TextAnchor anchor, float scale);
    art::SlideArt art(ui::Ui& ui, const AppCtx& ctx);

    struct Painting {
        explicit Painting(bool gl) : atlas(editor::fonts::GlyphAtlas::Limits{.gl = gl}) {}
        art::TextCache cache;
        editor::fonts::GlyphAtlas atlas;
    };
    std::unique_ptr<Painting> m_painting;
    // The in-place field: the shared text-edit widget over the edited text, for one target.
    // Text typed while a save runs: where it goes once the save has ended.
    struct Held {
        std::size_t slide = 0;
        TextTarget target;
    };
    struct TextField {
        explicit TextField(std::string key, std::string_view text, bool gl)
            : key(std::move(key)), text(std::string(text)),
              view(nullptr, editor::fonts::GlyphAtlas::Limits{.gl = gl}) {}
        std::string key;
        editor::plain::PlainText text;
        editor::plain::PlainView view;
        std::optional<Held> held;
    };
    std::unique_ptr<TextField> m_field;
    // Notes typed while a save runs, with their slide.
    std::optional<std::pair<std::size_t, std::string>> m_held_notes;
    // After a save: what was typed during it goes into the model, unsaved.
    void put_held();
};

// Every editor takes the next number: ids, panels and picture keys never
// mix between two editors.
std::uint64_t next_editor_id();

} // namespace app::widgets::slide_editor
