// The word-processor body over one Document: caret story and selection,
// commands, whole-document snapshot undo, the pending typing style, the
// format painter, header and footer editing, the internal clipboard and the
// counters that tell whether the document is dirty. Every change goes
// through core::document::edit. Nothing here needs a GUI frame: the views
// show stories and report the caret back through set_caret.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/editor/editor_body.hpp"
#include "app/editor/rich/command.hpp"
#include "app/editor/rich/snapshot.hpp"
#include "app/editor/story/story_frame.hpp"
#include "app/editor/story/story_id.hpp"
#include "core/document/edit.hpp"
#include "core/document/history.hpp"
#include "core/document/model.hpp"

namespace app::ui {
class KeyEvents;
}
namespace app::platform {
class Platform;
}
namespace core::spell {
class Speller;
}
namespace app::editor::story {
class PagedStories;
}

namespace app::editor::rich {

namespace doc = core::document;
using story::StoryId;

inline constexpr std::size_t history_limit = 200;
// The undo kind of an edit that never joins the one before; typing and
// deleting come with the story buffer's own kinds.
inline constexpr std::uint8_t kind_other = doc::edit::edit_kind_command;

struct CaretInfo {
    std::string selected_text;
    std::optional<doc::Symbol> link;
    std::optional<StoryId> story;
    std::size_t page = 1;   // from 1
    std::size_t pages = 1;  // at least 1
    bool in_table = false;
};

// The style the next insertion at `position` of `story` takes.
struct PendingStyle {
    StoryId story;
    std::size_t position = 0;
    std::optional<doc::RunStyle> style;
};

struct SelectRequest {
    StoryId story;
    doc::edit::Range range;
    bool operator==(const SelectRequest&) const = default;
};

struct RevealRequest {
    StoryId story;
    std::size_t position = 0;
};

// What the last frame measured; the views fill it.
struct FrameInfo {
    std::optional<std::size_t> caret_page;  // from 0
    std::size_t view_page = 0;              // from 0
    std::size_t page_count = 0;
    std::size_t columns = 1;                // pages side by side
};

// The internal clipboard: the plain text of the last copy and the paragraphs it came from.
struct Clip {
    std::string text;
    std::vector<doc::Paragraph> paragraphs;
};

// Copies of the paragraphs of a story that a range touches; `offset` is the
// story position where the first of them begins.
struct StoryWindow {
    std::vector<doc::Paragraph> paragraphs;
    std::size_t offset = 0;
};

// Which widget has the keyboard: key bindings apply only with none or the caret story's.
enum class Focus : std::uint8_t { None, CaretStory, Other };

enum class ZoomFit : std::uint8_t { None = 0, PageWidth = 1, MultiPage = 2 };

// One match of a search: its story and characters there.
struct SearchHit {
    StoryId story;
    doc::edit::Range range;
    bool operator==(const SearchHit&) const = default;
};

// The last search, kept until the query, the options or the document change.
struct Search {
    std::string query;
    std::vector<SearchHit> hits;  // in document order
    std::uint64_t searched_at = 0;
    std::size_t current = 0;
    doc::edit::SearchOptions options;
    // Each story's matches with a fingerprint of its text, so a search after
    // an edit searches again only the stories whose text changed.
    struct StoryMatches {
        StoryId story;
        std::uint64_t fingerprint = 0;
        std::vector<doc::edit::Range> ranges;
    };
    std::vector<StoryMatches> by_story;
};

// A picture on the page: the paragraph block and the run of its atom. The
// same image index may stand in two places after a paste; this is the one
// the user picked.
struct PictureAt {
    std::size_t block = 0;
    std::size_t run = 0;
    bool operator==(const PictureAt&) const = default;
};

// Above this many pixels a picture is neither inserted nor decoded whole.
inline constexpr std::uint64_t max_picture_pixels = 100'000'000;

// The word under a secondary click, for the context menu.
struct ContextTarget {
    std::string word;
    std::optional<std::vector<std::string>> suggestions; // asked once per menu
    StoryId story;
    doc::edit::Range range;
    bool misspelled = false;
};

class RichEditor final : public EditorBody {
public:
    // `id` seeds the identities of the widgets the editor creates.
    RichEditor(doc::Document document, std::uint64_t id);
    ~RichEditor() override;
    RichEditor(RichEditor&&) noexcept;
    RichEditor& operator=(RichEditor&&) noexcept;

    // ---- Frames ----
    // Whether the frames take keys and the pointer: off while a modal over the body has them.
    void set_input(bool input) { m_input = input; }
    // The pages the frames draw (made on first use), for what hosts read of them.
    story::PagedStories& view();
    const story::PagedStories* shown_view() const { return m_view.get(); }

    // ---- EditorBody ----
    void ui(ui::Ui& ui, const i18n::I18n& i18n) override;
    bool is_dirty() const override { return m_edits != m_saved_edits; }
    void mark_saved() override { m_saved_edits = m_edits; }
    doc::edit::TextStats stats() override;
    float zoom() const override { return m_zoom; }
    void set_zoom(float zoom) override;
    std::pair<std::size_t, std::size_t> search(std::string_view query,
                                               const doc::edit::SearchOptions& options) override;
    void step_search(bool forward) override;
    void reveal_current() override;
    void replace_current(std::string_view replacement) override;
    std::size_t replace_all(std::string_view replacement) override;
    void clear_search() override;
    std::string plain_text() const override { return m_document.plain_text(); }
    bool read_only() const override { return !m_editable; }
    std::uint64_t edit_count() const override { return m_edits; }
    void mark_saved_at(std::uint64_t count) override { m_saved_edits = count; }

    // ---- Commands ----
    void apply(Command command);
    void undo();
    void redo();
    // The format painter's style onto the selection, once (after a pointer release over it).
    void paint_format();
    // Takes a whole-document step and puts the blocks and pictures of
    // `document` in place of the current ones, keeping this editor's section,
    // notes and comments; the new notes and pictures are appended and the
    // references to them renumbered.
    void replace_document(doc::Document document);
    // One step; writes the texts into the body's plain runs in order (edit::set_run_texts).
    void update_texts(const std::vector<std::string>& texts);

    // ---- Insertions (Command's insertion alternatives land here) ----
    void insert_text(std::string_view text);
    void insert_link(std::string_view text, std::string_view address);
    void insert_atom(doc::Run run);
    void insert_footnote();
    // Into the caret's body flow only, at the selection's end.
    void insert_block(doc::Block block);
    void insert_image(doc::Bytes data, std::string media_type);
    // 0..8 as Command::Table; only with the caret in a table cell.
    void table_command(std::uint8_t operation);

    // ---- Pictures and column handles on the page ----
    const std::optional<PictureAt>& selected_picture() const { return m_selected_picture; }
    void select_picture(std::optional<PictureAt> picture) { m_selected_picture = picture; }
    // The image index of the picture atom at `at`; none when that run is no picture.
    std::optional<std::size_t> picture_image(const PictureAt& at) const;
    // Removes the selected picture's run (its image stays in the list) as one step.
    bool delete_selected_picture();
    // The text column width in points that pictures and tables fit, at least 36.
    float available_width() const;
    // A handle drag is one step: begun before the first change, kept at the
    // end only when something changed.
    void begin_drag();
    void end_drag();
    bool dragging() const { return m_drag_before.has_value(); }
    // During a drag: the image's width in points (clamped to 1..available
    // width), its height following the aspect ratio it had.
    void resize_image(std::size_t image, float width);
    // During a drag: Table::set_width of one column of the table at `block`.
    void resize_column(std::size_t block, std::size_t column, float width);

    // ---- Keys and clipboard ----
    // This frame's bindings: consumes the presses it takes and applies their commands.
    void shortcuts(ui::KeyEvents& keys, Focus focus);
    // A copy or cut of the selection: its text goes to the system clipboard
    // as plain text and, with its paragraphs, to the internal clipboard.
    void copy(platform::Platform& platform);
    // A paste of `text` into the caret story: a rich paste when the internal
    // clipboard holds exactly that text (line ends as "\n"). False leaves the
    // paste to the text widget, as plain text.
    bool paste(std::string_view text, Focus focus);

    // ---- Caret and stories ----
    void focus_start();
    // What the caret story's widget reports after a frame.
    void set_caret(std::optional<StoryId> story, doc::edit::Range selection);
    // A copy of the story's paragraphs; none when it no longer exists.
    std::optional<std::vector<doc::Paragraph>> story_paragraphs(const StoryId& story) const;
    std::optional<std::string> story_text(const StoryId& story) const;
    // story_paragraphs cut down to what `range` touches, so a long body flow is not copied whole.
    std::optional<StoryWindow> story_window(const StoryId& story, doc::edit::Range range) const;
    // Every story search visits, in document order: body flows, the cells of
    // each table row by row, then the notes. Bands are not listed.
    std::vector<StoryId> stories() const;
    // Puts a band's, note's or cell's paragraphs back (an empty list as one
    // empty paragraph); body flows and stories that no longer exist drop them.
    void put_story(const StoryId& story, std::vector<doc::Paragraph> paragraphs);
    // A body flow's paragraphs in place of the flow's blocks; the sections'
    // ends stay (commit_story moves them by the edits that made these).
    void splice_flow(std::size_t start, std::vector<doc::Paragraph> paragraphs);
    // The frame protocol of one shown story: its input, the view's report,
    // then the edit with its undo step; the caller puts the paragraphs back.
    story::StoryInput story_input(const StoryId& story, float width, float zoom);
    void finish_story(const StoryId& story, const story::StoryOutput& output);
    std::vector<doc::Paragraph> commit_story(const StoryId& story, story::StoryOutput output);
    // Recomputes the ribbon's style and format from the caret story and selection.
    void refresh_ribbon();

    // ---- Undo state ----
    Snapshot snapshot_state();
    void restore(const Snapshot& snapshot);
    // A change of `kind` is about to happen: records the state before it (or
    // joins the previous step). The caller then changes the document and counts it.
    void record(std::uint8_t kind);
    void count_edit() { ++m_edits; }

    // ---- State ----
    const doc::Document& document() const { return m_document; }
    const doc::edit::History<Snapshot>& history() const { return m_history; }
    CaretInfo caret() const;
    // The effective typing style: the pending one where it applies, else the ribbon's.
    doc::RunStyle selection_style() const;
    std::size_t page_count() const { return m_frame.page_count == 0 ? 1 : m_frame.page_count; }
    const std::optional<StoryId>& caret_story() const { return m_caret; }
    doc::edit::Range selection() const { return m_selection; }
    const std::optional<SelectRequest>& select_request() const { return m_select_request; }
    std::optional<SelectRequest> take_select_request() { return std::exchange(m_select_request, std::nullopt); }
    const std::optional<RevealRequest>& reveal_request() const { return m_reveal_request; }
    const PendingStyle& typing() const { return m_typing; }
    const std::optional<doc::RunStyle>& painter() const { return m_painter; }
    const std::optional<Clip>& clip() const { return m_clip; }
    bool copy_requested() const { return m_copy_requested; }
    void set_copy_requested(bool requested) { m_copy_requested = requested; }
    const std::optional<std::size_t>& bands_page() const { return m_bands_page; }
    // Header and footer editing of page `page` (from 0), the caret at the
    // start of its header or footer (the first page's band on page 0 when the
    // section has first-page bands); a band without paragraphs gets an empty
    // one. Nothing on a read-only document.
    void enter_bands(std::size_t page, bool footer);
    // Header and footer editing off: the caret goes back to where it was
    // before the bands took it (else to the body's start), and a band given
    // its paragraph on entering and left untouched is empty again.
    void leave_bands();
    const std::optional<std::size_t>& editing_note() const { return m_editing_note; }
    const Search& search_state() const { return m_search; }
    const doc::ParagraphFormat& ribbon_format() const { return m_ribbon_format; }
    const FrameInfo& frame() const { return m_frame; }
    void set_frame(const FrameInfo& frame) { m_frame = frame; }
    std::uint64_t id() const { return m_id; }
    bool editable() const { return m_editable; }
    void set_editable(bool editable) { m_editable = editable; }
    // Several pages side by side are a view to look over: they take no edit until one page is brought up.
    bool side_by_side() const { return m_frame.columns > 1; }
    // Whether commands may change the document now.
    bool takes_edits() const { return m_editable && !side_by_side(); }
    ZoomFit zoom_fit() const { return m_zoom_fit; }
    void set_zoom_fit(ZoomFit fit) { m_zoom_fit = fit; }
    // The zoom a fit mode computed for this frame; the mode stays.
    void set_fitted_zoom(float zoom) { m_zoom = clamp_zoom(zoom); }
    // Ruler drags by handle identity (start x, pointer x), from frame to frame.
    std::map<std::uint32_t, std::pair<float, float>>& ruler_drags() { return m_ruler_drags; }
    const std::optional<ContextTarget>& context() const { return m_context; }
    std::optional<ContextTarget>& context() { return m_context; }
    void set_context(std::optional<ContextTarget> target) { m_context = std::move(target); }
    // The note edited in place in the notes area; none ends that.
    void set_editing_note(std::optional<std::size_t> note) { m_editing_note = note; }
    // The reveal request: the first place the comment is anchored (body
    // flows, table cells, then notes); nothing when it is anchored nowhere.
    void reveal_comment(std::size_t comment);
    // Follows a link within the document ("#" and a bookmark's name): the
    // caret goes to where the bookmark starts, in view. False for any other
    // target or a bookmark the document lacks.
    bool follow_link(std::string_view target);
    std::optional<RevealRequest> take_reveal_request() { return std::exchange(m_reveal_request, std::nullopt); }
    // The context target's word replaced by `suggestion` (one step, the style
    // of the word's first character); nothing on a read-only document.
    void choose_suggestion(std::string_view suggestion);
    // Spelling results are stale (a word was added or ignored): views check every paragraph again.
    void clear_spelling() { ++m_spelling_generation; }
    std::uint64_t spelling_generation() const { return m_spelling_generation; }
    bool web_layout() const { return m_web_layout; }
    void set_web_layout(bool web) { m_web_layout = web; }
    bool show_comments() const { return m_show_comments; }
    void set_show_comments(bool show) { m_show_comments = show; }
    bool show_ruler() const { return m_show_ruler; }
    void set_show_ruler(bool show) { m_show_ruler = show; }
    // The spelling centre's speller, set by the screen each frame; none while spelling is off.
    const std::shared_ptr<const core::spell::Speller>& speller() const { return m_speller; }
    void set_speller(std::shared_ptr<const core::spell::Speller> speller) { m_speller = std::move(speller); }

private:
    // Runs `edit` on the story's paragraph list (an emptied list gets one
    // default paragraph); the splices it notes move a body flow's section
    // ends. False when the story no longer exists.
    using StoryEdit = std::function<void(std::vector<doc::Paragraph>&, doc::edit::Splices&)>;
    bool edit_story(const StoryId& story, const StoryEdit& edit);
    // edit_story on the caret story as one step of kind 2, recorded and
    // counted only when the paragraphs changed; the selection is asked for
    // again. Returns whether they changed.
    bool change_caret_story(const StoryEdit& edit);

    void dispatch(Command&& command);
    void toggle(bool doc::RunStyle::*flag);
    void change_runs(const doc::edit::StyleChange& change);
    void font_step(bool grow);
    void change_paragraphs(const std::function<void(doc::ParagraphFormat&)>& change);
    void shift_level(std::int8_t step);
    void section_setup(const doc::PageSetup& setup);
    void different_first_page(bool on);
    void edit_header_footer();
    void format_painter();
    void after_history(const Snapshot& was, bool undone);
    // insert_block's work: the index the block went to.
    std::optional<std::size_t> put_block(doc::Block block);
    // edit::ensure_editable, a paragraph it adds joining the sections.
    void ensure_editable();
    // What a search reads of the story, hashed; equal prints, equal matches.
    std::uint64_t fingerprint(const StoryId& story) const;
    // Reveals `hit`: opens its note for editing and asks its story to scroll there.
    void reveal(const SearchHit& hit);
    bool table_tab(ui::KeyEvents& keys);
    void request_select(const StoryId& story, doc::edit::Range range);
    // The caret to `range` of `story`, selected and scrolled into view.
    void go_to(const StoryId& story, doc::edit::Range range);
    // The selection of `story` as the internal clipboard holds it.
    std::optional<Clip> selection_clip(const StoryId& story) const;
    bool pending_applies() const;

    // An empty band given its paragraph by enter_bands: the edit count it left.
    struct AddedBand {
        StoryId story;
        std::uint64_t edits = 0;
        bool was_saved = false;
    };
    void drop_untouched_band();

    doc::Document m_document;
    std::unique_ptr<story::PagedStories> m_view;
    doc::edit::History<Snapshot> m_history{history_limit};
    SnapshotTaker m_snapshots;
    std::optional<Clip> m_clip;
    FrameInfo m_frame;
    std::optional<std::pair<std::uint64_t, doc::edit::TextStats>> m_stats_cache;
    std::optional<std::size_t> m_bands_page;
    std::optional<std::pair<StoryId, doc::edit::Range>> m_body_caret; // before the bands took the caret
    std::optional<AddedBand> m_added_band;
    std::shared_ptr<const core::spell::Speller> m_speller;
    std::optional<std::size_t> m_editing_note;
    Search m_search;
    std::optional<PictureAt> m_selected_picture;
    std::optional<Snapshot> m_drag_before;
    std::optional<doc::RunStyle> m_painter;
    PendingStyle m_typing;
    std::optional<StoryId> m_caret;
    std::optional<SelectRequest> m_select_request;
    std::optional<RevealRequest> m_reveal_request;
    std::optional<ContextTarget> m_context;
    std::map<std::uint32_t, std::pair<float, float>> m_ruler_drags;
    std::uint64_t m_spelling_generation = 0;
    std::uint64_t m_id = 0;
    doc::edit::Range m_selection;
    std::uint64_t m_edits = 0;
    std::uint64_t m_saved_edits = 0;
    doc::RunStyle m_ribbon_style;
    doc::ParagraphFormat m_ribbon_format;
    float m_zoom = 1.0f;
    bool m_web_layout = false;
    bool m_editable = true;
    bool m_show_comments = true;
    bool m_show_ruler = true;
    bool m_copy_requested = false;
    bool m_input = true;
    ZoomFit m_zoom_fit = ZoomFit::None;
};

} // namespace app::editor::rich
