/*
 * Gives the assistant panel the text picked on a slide and writes its answer back into the model.
 * Reading and writing both start from resolved(), which yields a target and perhaps a character
 * range; without a range the target's whole text counts. Ranges count code points, so they are
 * turned into byte offsets before the text is cut.
 */
#include "app/context/app_ctx.hpp"
#include "app/widgets/slide_editor/slide_editor.hpp"
#include "core/text/utf8.hpp"

namespace app::widgets::slide_editor {

namespace {

namespace utf8 = core::text::utf8;

// The characters [start, end) of `text`, counted as code points like the model's ranges.
std::string slice(std::string_view text, std::size_t start, std::size_t end) {
    // A start past the end gives an empty string instead of an unsigned wrap: for start 5 and end
    // 3 the count is 3 - 3 = 0.
    const std::size_t from = utf8::advance(text, 0, start);
    return std::string(text.substr(from, utf8::advance(text, from, end - std::min(start, end)) - from));
}

} // namespace

std::string SlideEditor::assist_selection() const {
    const std::optional<ResolvedTarget> found = resolved();
    if (!found || !presentation)
        return {};
    const std::optional<std::string> text = presentation->text_of(slide, found->target);
    if (!text)
        return {};
    if (!found->range)
        return *text;
    return slice(*text, found->range->first, found->range->second);
}

void SlideEditor::toggle_assist() {
    if (assist)
        assist.reset();
    else
        assist.emplace(assist_panel::Editor::PowerPoint);
}

void SlideEditor::apply_assist(const assist_panel::AssistApply& apply, AppCtx& ctx) {
    const std::optional<ResolvedTarget> found = resolved();
    if (!found || !presentation || save_job)
        return;
    const std::optional<std::string> whole = presentation->text_of(slide, found->target);
    if (!whole)
        return;
    const std::size_t end = utf8::length(*whole);
    // Without a range `from` is 0 and `to` the length, so Replace leaves nothing of the old text.
    const auto [from, to] = found->range.value_or(std::pair{std::size_t{0}, end});
    core::Result<void> done;
    if (const auto* replace = std::get_if<assist_panel::AssistApply::Replace>(&apply.value)) {
        done = presentation->set_text(slide, found->target, slice(*whole, 0, from) + replace->text + slice(*whole, to, end));
    } else {
        const std::string& below = std::get<assist_panel::AssistApply::InsertBelow>(apply.value).text;
        done = found->range ? presentation->set_text(slide, found->target,
                                                     slice(*whole, 0, to) + "\n" + below + slice(*whole, to, end))
                            : presentation->append_text(slide, found->target, below);
    }
    if (!done) {
        ctx.report(jobs::JobError::from(done.error()));
        return;
    }
    changed();
    // The range counted characters of the text before the edit.
    text_range.reset();
}

} // namespace app::widgets::slide_editor
