// Applying the frame's one command: slide commands, nudges, inserts,
// deletes and formats. Model errors are reported and change nothing else.
#include <type_traits>

#include "app/context/app_ctx.hpp"
#include "app/widgets/file_picker.hpp"
#include "app/widgets/slide_editor/slide_editor.hpp"
#include "core/document/io.hpp"

namespace app::widgets::slide_editor {
namespace {

template <typename T>
bool is(const Command& command) {
    return std::holds_alternative<T>(command);
}

// Names the commands that only read the deck. A new read-only command has to be added here, or
// apply() drops it while a save is running.
bool changes_model(const Command& command) {
    return !(is<command::Save>(command) || is<command::SaveAs>(command) || is<command::ExportPdf>(command) ||
             is<command::Print>(command));
}

// Maps the raw kind byte of InsertShape to a geometry. A byte outside 0 to 3, say 7, becomes Other
// and is not rejected.
pres::edit::Geometry geometry_of(std::uint8_t kind) {
    switch (kind) {
    case 0: return pres::edit::Geometry::Rectangle;
    case 1: return pres::edit::Geometry::Rounded;
    case 2: return pres::edit::Geometry::Ellipse;
    case 3: return pres::edit::Geometry::Arrow;
    default: return pres::edit::Geometry::Other;
    }
}

} // namespace

// The four file commands return before the save_job test, so they still get through during a save.
// What follows is split into commands on whole slides and commands on one slide's items.
void SlideEditor::apply(const Command& command, AppCtx& ctx, platform::FileDialogs& dialogs) {
    if (is<command::Save>(command))
        return save(ctx, dialogs);
    if (is<command::SaveAs>(command))
        return save_as(ctx, dialogs);
    if (is<command::ExportPdf>(command))
        return export_dialog(ctx, dialogs);
    // Printing shares the PDF export: no target path and the flag true. export_dialog() passes the
    // chosen path and false.
    if (is<command::Print>(command))
        return export_pdf(std::nullopt, true, ctx);
    // The save result replaces the model when it arrives.
    if (save_job && changes_model(command))
        return;
    if (is<command::AddSlide>(command) || is<command::DuplicateSlide>(command) || is<command::DeleteSlide>(command) ||
        is<command::MoveUp>(command) || is<command::MoveDown>(command))
        return apply_slide(command, ctx);
    apply_item(command, ctx, dialogs);
}

// Suggests a PDF beside the open file: a deck stored as talk.pptx is offered as talk.pdf in the
// same folder. A deck without a path starts in the cache folder under the translated "untitled"
// name. Cancelling the dialog exports nothing.
void SlideEditor::export_dialog(AppCtx& ctx, platform::FileDialogs& dialogs) {
    const fs::path folder = path ? files::parent_dir(*path) : ctx.paths.cache;
    std::string name = path ? files::stem(*path) : std::string();
    if (name.empty())
        name = ctx.t("slides_editor.untitled");
    const std::array<files::FileKind, 1> pdf = {files::FileKind::Pdf};
    auto chosen = file_picker::save_dialog(dialogs, file_picker::dialog(ctx.i18n, pdf), folder / (name + ".pdf"));
    if (chosen)
        export_pdf(std::move(*chosen), false, ctx);
}

// Each branch of the visitor changes the deck and returns the index of the slide to show next. On
// an error the function returns early, so the current slide and the selection stay as they were.
void SlideEditor::apply_slide(const Command& command, AppCtx& ctx) {
    if (!presentation)
        return;
    Presentation& deck = *presentation;
    const std::size_t count = deck.views.size();
    core::Result<std::size_t> done = std::visit(
        [&](const auto& c) -> core::Result<std::size_t> {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, command::AddSlide>) {
                // An empty deck has no current slide to pass along, so the position is left unset.
                return deck.add_slide(count ? std::optional(slide) : std::nullopt, c.layout);
            } else if constexpr (std::is_same_v<T, command::DuplicateSlide>) {
                return deck.duplicate_slide(slide);
            } else if constexpr (std::is_same_v<T, command::DeleteSlide>) {
                // TRY returns the error from the lambda, so the index below is computed only after
                // a successful delete.
                TRY(deck.delete_slide(slide));
                const std::size_t left = deck.views.size();
                // The slide that moves into the gap is shown, or the new last one. Deleting index
                // 4 of 5 leaves 4 slides, and min(4, 3) gives 3; deleting the only slide gives 0.
                return left ? std::min(slide, left - 1) : 0;
            } else if constexpr (std::is_same_v<T, command::MoveUp> || std::is_same_v<T, command::MoveDown>) {
                const bool up = std::is_same_v<T, command::MoveUp>;
                // The first slide can't go up, nor the last one down: with 3 slides, index 2 fails
                // since 2 + 1 >= 3. Testing first also keeps slide - 1 from wrapping below zero.
                if (up ? slide == 0 : slide + 1 >= count)
                    return core::fail(pres::error("no slide to swap with"));
                const std::size_t to = up ? slide - 1 : slide + 1;
                TRY(deck.move_slide(slide, to));
                return to;
            } else {
                // The visitor must compile for every alternative of Command; apply() sends only
                // the five slide commands here.
                return slide;
            }
        },
        command);
    if (!done) {
        ctx.report(jobs::JobError::from(done.error()));
        return;
    }
    // The index is stored first, so changed() and clear_selection() run with the new slide
    // current.
    slide = *done;
    changed();
    clear_selection();
}

// Common end of all inserts: selects the new item and drops any text range or drag that belonged
// to the earlier selection. A new shape also becomes the text target and asks for focus, so typing
// can start at once; a picture gets neither.
void SlideEditor::inserted(std::size_t item) {
    changed();
    text_range.reset();
    drag.reset();
    selected = item;
    const pres::Slide* view = current();
    // The item index is checked against the current slide before use, and anything but a shape
    // gives null.
    const auto* shape = view && item < view->items.size() ? std::get_if<pres::edit::ShapeItem>(&view->items[item].kind)
                                                           : nullptr;
    if (shape) {
        target = TextTarget{TextTarget::Shape{shape->index}};
        focus_text = true;
    } else {
        target.reset();
        focus_text = false;
    }
}

void SlideEditor::apply_item(const Command& command, AppCtx& ctx, platform::FileDialogs& dialogs) {
    if (is<command::InsertImage>(command)) {
        platform::DialogSpec spec;
        spec.filters = {{ctx.t("files.image"), {"png", "jpg", "jpeg"}}};
        auto chosen = dialogs.pick_file(spec);
        if (!chosen || !presentation)
            return;
        auto bytes = core::document::read_file(*chosen);
        if (!bytes) {
            ctx.report(jobs::JobError::from(bytes.error()));
            return;
        }
        // The view borrows the bytes just read, so they must stay alive until the call returns.
        auto item = presentation->insert_image(
            slide, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        if (!item) {
            ctx.report(jobs::JobError::from(item.error()));
            return;
        }
        pictures->bump();
        inserted(*item);
        return;
    }
    if (!presentation)
        return;
    core::Result<void> done;
    if (is<command::InsertTextBox>(command) || is<command::InsertShape>(command)) {
        // std::get throws on the wrong alternative; it is reached only once InsertTextBox is ruled
        // out, which leaves InsertShape.
        auto item = is<command::InsertTextBox>(command)
                        ? presentation->insert_text_box(slide)
                        : presentation->insert_shape(slide, geometry_of(std::get<command::InsertShape>(command).kind));
        if (!item) {
            ctx.report(jobs::JobError::from(item.error()));
            return;
        }
        inserted(*item);
        return;
    }
    if (is<command::DeleteItem>(command)) {
        if (!selected)
            return;
        done = presentation->delete_item(slide, *selected);
        // The selection is cleared only on success; after a failed delete the item stays selected.
        if (done) {
            pictures->bump();
            changed();
            clear_selection();
        }
    } else if (const auto* nudge = std::get_if<command::Nudge>(&command)) {
        const pres::Slide* view = current();
        // An item without a frame has no position to shift, so the nudge is ignored without an
        // error.
        if (!selected || !view || *selected >= view->items.size() || !view->items[*selected].frame)
            return;
        // Works on a copy: the offsets move x and y, the size stays, and the model changes only
        // through set_frame().
        Frame frame = *view->items[*selected].frame;
        frame.x += nudge->dx;
        frame.y += nudge->dy;
        done = presentation->set_frame(slide, *selected, frame);
        if (done)
            changed();
    } else if (const auto* format = std::get_if<command::Format>(&command)) {
        const auto found = resolved();
        if (!found || format->format.is_empty())
            return;
        // The range counts only while a text target is set; otherwise no range is passed with the
        // resolved target.
        done = presentation->format_text(slide, found->target, target ? found->range : std::nullopt, format->format);
        if (done)
            changed();
    }
    // Shared error report for delete, nudge and format; the inserts report their own and return
    // earlier.
    if (!done)
        ctx.report(jobs::JobError::from(done.error()));
}

} // namespace app::widgets::slide_editor
