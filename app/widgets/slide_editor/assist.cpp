#include "app/context/app_ctx.hpp"
#include "app/widgets/slide_editor/slide_editor.hpp"
#include "app/widgets/slide_editor/text_buffer.hpp"

namespace app::widgets::slide_editor {

std::string SlideEditor::assist_selection() const {
    const std::optional<ResolvedTarget> found = resolved();
    if (!found || !presentation)
        return {};
    const std::optional<std::string> text = presentation->text_of(slide, found->target);
    if (!text)
        return {};
    if (!found->range)
        return *text;
    return TextBuffer(*text).slice(found->range->first, found->range->second);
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
    const TextBuffer buffer(*whole);
    const std::size_t end = buffer.chars();
    const auto [from, to] = found->range.value_or(std::pair{std::size_t{0}, end});
    core::Result<void> done;
    if (const auto* replace = std::get_if<assist_panel::AssistApply::Replace>(&apply.value)) {
        done = presentation->set_text(slide, found->target, buffer.slice(0, from) + replace->text + buffer.slice(to, end));
    } else {
        const std::string& below = std::get<assist_panel::AssistApply::InsertBelow>(apply.value).text;
        done = found->range ? presentation->set_text(slide, found->target,
                                                     buffer.slice(0, to) + "\n" + below + buffer.slice(to, end))
                            : presentation->append_text(slide, found->target, below);
    }
    if (!done) {
        ctx.report(jobs::JobError::from(done.error()));
        return;
    }
    changed();
    text_range.reset();
}

} // namespace app::widgets::slide_editor
