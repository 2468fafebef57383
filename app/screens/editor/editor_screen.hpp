// The editor route's screen: one body at a time (rich text, plain text, a
// workbook, slides, the document translation page, the missing-tool notice,
// a presentation being converted, or none), the open, save, print and
// transliteration jobs it polls each frame, and the prompts before unsaved
// work is lost or a format simplifies it.
//
// Every job result carries the stamp of the document it was started for; a
// result for a document that is no longer open only says so (a save also
// updates the recent files) and never touches the open one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/context/notices.hpp"
#include "app/doc_translate/doc_translate_panel.hpp"
#include "app/editor/dialogs/dialogs.hpp"
#include "app/editor/find/find_bar.hpp"
#include "app/editor/ribbon/ribbon.hpp"
#include "app/editor/start/start.hpp"
#include "app/editor/plain/plain_body.hpp"
#include "app/editor/rich/rich_editor.hpp"
#include "app/widgets/assist_panel/assist_panel.hpp"
#include "app/editor/story/paged_view.hpp"
#include "app/jobs/job_handle.hpp"
#include "app/recovery/autosave.hpp"
#include "app/screens/screen.hpp"
#include "app/ui/keys.hpp"
#include "app/ui/layout.hpp"
#include "app/widgets/sheet_editor/sheet_editor.hpp"
#include "app/widgets/slide_editor/slide_editor.hpp"
#include "core/document/io.hpp"
#include "core/document/kind.hpp"
#include "core/document/model.hpp"
#include "core/job/job_context.hpp"
#include "core/package/preserved.hpp"
#include "core/text/decode.hpp"
#include "core/translate/script.hpp"

namespace app::platform {
class FileDialogs;
}

namespace app::screens::editor {

namespace fs = std::filesystem;
using core::document::DocFormat;

// Where a save writes and how.
class SaveFormat {
public:
    enum class Kind : std::uint8_t { Document, Pdf, Doc, Plain };

    static constexpr SaveFormat document(DocFormat format) { return {Kind::Document, format}; }
    static constexpr SaveFormat pdf() { return {Kind::Pdf, DocFormat::Docx}; }
    static constexpr SaveFormat doc() { return {Kind::Doc, DocFormat::Docx}; }
    static constexpr SaveFormat plain() { return {Kind::Plain, DocFormat::Text}; }
    // ASCII case ignored; none for rtfd and anything unknown.
    static std::optional<SaveFormat> from_extension(std::string_view extension);

    constexpr Kind kind() const { return m_kind; }
    // The DocFormat of a Document target.
    std::optional<DocFormat> doc_format() const;
    // Of the default file name; Plain has none of its own ("txt").
    std::string_view extension() const;
    // Of the dialog's filter ("editor.format_" + it) and the lossy prompt.
    std::string_view filter_extension() const;

    friend constexpr bool operator==(SaveFormat a, SaveFormat b) {
        return a.m_kind == b.m_kind && (a.m_kind != Kind::Document || a.m_format == b.m_format);
    }

private:
    constexpr SaveFormat(Kind kind, DocFormat format) : m_kind(kind), m_format(format) {}
    Kind m_kind;
    DocFormat m_format;
};

// DOCX, ODT, RTF, HTML, text, Markdown, PDF, then DOC when LibreOffice was found.
std::vector<SaveFormat> rich_targets(bool soffice_found);

// What the user asked to do with the current document.
struct OpenRequest {
    fs::path path;
};
struct PickRequest {};
struct CloseRequest {};
// The quit guard's Save: once the document is saved, the window closes.
struct QuitRequest {};
using Request = std::variant<OpenRequest, PickRequest, CloseRequest, QuitRequest>;

struct UnsavedPrompt {
    Request request;
};
struct LossyPrompt {
    SaveFormat format;
    fs::path path;
    core::document::Losses losses;  // what the save would drop, named in the prompt
};
struct UnmappablePrompt {
    std::uint64_t count = 0;
    fs::path path;
};
// Reopening a modified plain text with another encoding drops its edits.
struct ReopenPrompt {
    core::text::Encoding encoding;
};
using Prompt = std::variant<UnsavedPrompt, LossyPrompt, UnmappablePrompt, ReopenPrompt>;
enum class Answer : std::uint8_t { Save = 0, Discard = 1, Proceed = 2, SaveAs = 3, Cancel = 4 };

struct OpenedNative {
    DocFormat format;
};
// The legacy word-processor sub-kind byte (0 doc or dot, 1 wps, ...).
struct OpenedImported {
    std::uint8_t legacy = 0;
};
struct OpenedText {};
using OpenedAs = std::variant<OpenedNative, OpenedImported, OpenedText>;

// What the open job read.
struct LoadedRich {
    core::document::Document document;
    bool imported = false;
    std::uint8_t format = 0; // the DocFormat, or the legacy sub-kind when imported
};
struct LoadedPlain {
    core::text::Decoded decoded;
    core::text::Bytes bytes;
    bool large = false;
};
using Loaded = std::variant<LoadedRich, LoadedPlain>;

// Longer than this, a text opens read-only and without a save target.
inline constexpr std::uintmax_t large_text_bytes = 20'971'520;

// The open job's body: word-processor files read directly, legacy ones
// converted to DOCX in `imported` first, text read and decoded whole.
core::Result<Loaded> load(const fs::path& path, core::document::DocumentKind kind,
                          const std::optional<fs::path>& soffice, const fs::path& imported,
                          const core::JobContext& job);
// The rich save job's writer. DOC goes through a DOCX in a private
// temporary folder that is removed whatever happens.
// What the format could not hold of the characters comes back (none for PDF and DOC).
core::Result<core::document::SaveReport> save_document(const core::document::Document& document, const fs::path& path,
                                                       SaveFormat format, const std::optional<fs::path>& soffice,
                                                       const core::CancelToken& cancel);

// Which document a job was started for: the generation moves on with every
// reset, close and new document, the body number with every body installed.
struct DocStamp {
    std::uint64_t generation = 0;
    std::uint64_t body = 0;
    friend bool operator==(const DocStamp&, const DocStamp&) = default;
};

// What the screen's own shortcuts asked for in one frame.
struct KeyRequests {
    bool save_as = false;
    bool save = false;
    bool zoom_in = false;
    bool zoom_out = false;
    bool escape = false;
    std::vector<app::editor::shortcuts::ScreenAction> actions;
};
// Takes the screen's combinations out of the frame: Ctrl+Shift+S before
// Ctrl+S, Ctrl+= (or else Ctrl++), Ctrl+-, then the screen actions; Escape
// is only looked at.
KeyRequests read_keys(ui::KeyEvents& keys);

// The name of the first language with exactly this code, else the code.
std::string language_name(const std::vector<spell::SpellLanguage>& languages, std::string_view code);

// A picture read for insertion is refused beyond this size.
inline constexpr std::uintmax_t max_image_bytes = 50ull << 20;

struct EmptyBody {};
struct ToolMissingBody {
    context::ToolDialog tool;
};
struct ImportingBody {
    jobs::JobHandle<fs::path> job;
};
using RichBody = std::unique_ptr<app::editor::rich::RichEditor>;
using PlainBodyPtr = std::unique_ptr<app::editor::plain::PlainBody>;
using TranslateBody = std::unique_ptr<doc_translate::DocTranslatePanel>;
using Body = std::variant<EmptyBody, ToolMissingBody, RichBody, PlainBodyPtr, TranslateBody,
                          widgets::sheet_editor::SheetEditor, widgets::slide_editor::SlideEditor, ImportingBody>;

class EditorScreen final : public Screen {
public:
    // Without a maker, text files are refused with a notice.
    explicit EditorScreen(app::editor::plain::PlainMaker make_plain = {});

    void show(ui::Ui& ui, context::AppCtx& ctx) override;
    // Opens the first path (asking first when the body has unsaved changes).
    void open_files(std::vector<fs::path> paths, context::AppCtx& ctx) override;
    bool has_unsaved_changes() const override;
    // Saves as Save does, asking for a name where there is none, in the next
    // frame; the window is asked to close once the save has succeeded.
    void save_unsaved(context::AppCtx& ctx) override;
    void write_recovery(context::AppCtx& ctx) override;

    // Every open, pick and close the user asks for: the unsaved prompt first
    // when the body is dirty and the request puts it away. A pick shows the
    // picker first and asks only once a file was chosen.
    void request(Request request, context::AppCtx& ctx, platform::FileDialogs* dialogs);
    void open(const fs::path& path, context::AppCtx& ctx);
    // Whether open shows the file here; anything else goes to the screen
    // that shows it and leaves this document as it is.
    static bool opens_here(const fs::path& path);
    // Whether carrying the request out puts the document away: opening a
    // file another screen shows does not.
    static bool drops_document(const Request& request);
    // The missing-tool notice's Check again: LibreOffice looked for anew, the file opened again.
    void check_again(context::AppCtx& ctx);
    void close_document();

    void save(context::AppCtx& ctx, platform::FileDialogs& dialogs);
    void save_as(context::AppCtx& ctx, platform::FileDialogs& dialogs);
    void save_to(const fs::path& path, SaveFormat format, bool force, context::AppCtx& ctx);
    void print(context::AppCtx& ctx);
    void transliterate(core::translate::Transliteration direction, context::AppCtx& ctx);
    // The ribbon's actions of one frame, in order; rich-only ones are dropped for other bodies.
    void apply_ribbon(std::vector<app::editor::ribbon::RibbonAction> actions, context::AppCtx& ctx,
                      platform::FileDialogs& dialogs);
    void screen_action(app::editor::shortcuts::ScreenAction action, context::AppCtx& ctx);
    // What the start page asked for.
    void start(app::editor::start::StartAction action, context::AppCtx& ctx, platform::FileDialogs* dialogs);
    // The plain body's bytes decoded again; asks first when it is dirty.
    void reopen_with(core::text::Encoding encoding);
    // Carries out a prompt's answer (what the modal's buttons do).
    void answer(Answer answer, context::AppCtx& ctx, platform::FileDialogs& dialogs);
    // One frame of job polling, as show does first; for headless callers.
    void poll_jobs(context::AppCtx& ctx);

    // ---- State ----
    const Body& body() const { return m_body; }
    Body& body() { return m_body; }
    app::editor::EditorBody* editor_body();
    const std::optional<fs::path>& path() const { return m_path; }
    const std::optional<std::pair<fs::path, SaveFormat>>& target() const { return m_target; }
    const std::optional<OpenedAs>& opened_as() const { return m_opened_as; }
    const std::optional<Prompt>& prompt() const { return m_prompt; }
    const std::optional<Request>& pending() const { return m_pending; }
    const std::vector<core::document::preserved::Preserved>& preserved() const { return m_preserved; }
    const std::optional<recovery::Autosave>& autosaver() const { return m_autosaver; }
    bool busy() const;
    const std::optional<app::editor::dialogs::Dialog>& dialog() const { return m_dialog; }
    app::editor::ribbon::Ribbon& ribbon() { return m_ribbon; }
    bool inserting_image() const { return m_inserting_image.has_value(); }
    const app::editor::find::FindBar& find_bar() const { return m_find; }
    const std::unique_ptr<doc_translate::DocTranslatePanel>& translate_panel() const { return m_translate_panel; }
    DocStamp stamp() const { return {m_generation, m_body_number}; }
    // Runs first on every job thread this screen starts; tests hold jobs with it.
    std::function<void()> job_gate;

private:
    struct Saved {
        fs::path path;
        SaveFormat format;
        core::document::SaveReport report;
    };
    struct Saving {
        jobs::JobHandle<Saved> job;
        DocStamp stamp;
        std::uint64_t counter = 0; // the body's edit count when its copy was taken
    };
    struct Printing {
        jobs::JobHandle<fs::path> job;
    };
    struct InsertingImage {
        // None when the file is past max_image_bytes.
        jobs::JobHandle<std::optional<std::vector<std::byte>>> job;
        DocStamp stamp;
        std::string extension;
    };
    struct Transliterating {
        jobs::JobHandle<std::vector<std::string>> job;
        DocStamp stamp;
        std::uint64_t counter = 0;
    };

    void frame(ui::Ui& ui, context::AppCtx& ctx);
    void reset(const fs::path& path, context::AppCtx& ctx);
    void install(Body body);
    void carry_out(Request request, context::AppCtx& ctx, platform::FileDialogs* dialogs);
    std::optional<fs::path> soffice(context::AppCtx& ctx);

    void poll_open(context::AppCtx& ctx);
    void poll_save(context::AppCtx& ctx);
    void poll_print(context::AppCtx& ctx);
    void poll_transliteration(context::AppCtx& ctx);
    void autosave(ui::Ui& ui, context::AppCtx& ctx);
    // The shown document's writer and serialiser, made ready; false for a
    // clean or plain-text document.
    bool prepare_autosave(context::AppCtx& ctx, recovery::Autosave::Serialiser& serialise);
    void discard_autosave();
    void clean_print_folder(context::AppCtx& ctx);

    // True when the body was replaced by the request that waited for its save.
    template <typename Editor>
    bool after_body_save(Editor& editor, context::AppCtx& ctx, platform::FileDialogs& dialogs);
    void show_prompt(ui::Ui& ui, context::AppCtx& ctx);
    void show_importing(ui::Ui& ui, context::AppCtx& ctx);
    void show_text_body(ui::Ui& ui, context::AppCtx& ctx);
    void show_assist(ui::Ui& ui, context::AppCtx& ctx);
    void toolbar(ui::Ui& ui, context::AppCtx& ctx);
    void rich_toolbar(ui::Ui& ui, context::AppCtx& ctx, bool in_table);
    void other_toolbar(ui::Ui& ui, context::AppCtx& ctx);
    // `place` puts the cursor where the next button of the row goes.
    void file_controls(ui::Ui& ui, context::AppCtx& ctx, const std::function<void(float)>& place);
    // Drawn right to left from the row's right edge; `compact` drops the labels.
    void document_actions(ui::Ui& ui, context::AppCtx& ctx, ui::Row& row, bool compact);
    // With their labels.
    float document_actions_width(ui::Ui& ui, context::AppCtx& ctx) const;
    void export_pdf(context::AppCtx& ctx, platform::FileDialogs& dialogs);
    void find_button(ui::Ui& ui, context::AppCtx& ctx);
    void translate_action(context::AppCtx& ctx);
    void status_bar(ui::Ui& ui, context::AppCtx& ctx);
    void zoom_group(ui::Ui& ui, context::AppCtx& ctx, app::editor::rich::RichEditor& editor);
    void show_dialog(ui::Ui& ui, context::AppCtx& ctx);
    void open_word_count();
    void insert_image(context::AppCtx& ctx, platform::FileDialogs& dialogs);
    void poll_image(context::AppCtx& ctx);
    // The plain body's encodings: the one to reopen with, when one was picked.
    std::optional<core::text::Encoding> encoding_menu(ui::Ui& ui, context::AppCtx& ctx,
                                                      app::editor::plain::PlainBody& body);
    void empty_state(ui::Ui& ui, context::AppCtx& ctx);
    void handle_keys(ui::Ui& ui, context::AppCtx& ctx);
    void start_page(ui::Ui& ui, context::AppCtx& ctx);

    // The job's body behind this screen's gate.
    template <typename Body>
    auto gated(Body body) const {
        return [gate = job_gate, body = std::move(body)](core::JobContext& job) mutable {
            if (gate)
                gate();
            return body(job);
        };
    }

    std::optional<fs::path> m_path;
    std::optional<std::pair<fs::path, SaveFormat>> m_target;
    std::optional<jobs::JobHandle<Loaded>> m_opening;
    std::optional<Saving> m_saving;
    std::optional<Transliterating> m_transliterating;
    std::optional<Printing> m_printing;
    std::optional<InsertingImage> m_inserting_image;
    Body m_body;
    std::optional<Prompt> m_prompt;
    std::optional<Request> m_pending;
    std::unique_ptr<doc_translate::DocTranslatePanel> m_translate_panel;
    std::optional<widgets::assist_panel::AssistPanel> m_assist;
    app::editor::ribbon::Ribbon m_ribbon;
    std::optional<app::editor::dialogs::Dialog> m_dialog;
    app::editor::find::FindBar m_find;
    app::editor::start::RecentOffice m_recent;
    float m_toolbar_height = 46;
    std::optional<recovery::Autosave> m_autosaver;
    std::vector<core::document::preserved::Preserved> m_preserved;
    std::optional<OpenedAs> m_opened_as;
    app::editor::plain::PlainMaker m_make_plain;
    // LibreOffice as last looked for; looked for again by the missing-tool notice.
    std::optional<std::optional<fs::path>> m_soffice;
    std::uint64_t m_generation = 0;
    std::uint64_t m_body_number = 0;
    std::uint64_t m_sheet_generation = 0;
    bool m_print_folder_cleaned = false;
    // The quit guard asked for a save, to start with the dialogs at hand.
    bool m_save_for_quit = false;
    // The save the quit waited for is done: the window may close.
    bool m_close_window = false;
};

} // namespace app::screens::editor
