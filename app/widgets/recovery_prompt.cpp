/*
 * Draws the dialog of recoverable copies and carries out the button pressed in it. RecoveryPrompt
 * holds the entries; show lays the dialog out each frame, and entry_list passes up one Choice from
 * the rows. show acts on it through apply, or empties the list through dismiss, after the modal
 * has ended, so the entries do not change while their rows are being drawn. The measured list
 * height and the settle counter carry over between frames to size the scroll area.
 */
#include "app/widgets/recovery_prompt.hpp"

#include <ctime>

#include <imgui.h>

#include "app/ui/basic_widgets.hpp"
#include "app/ui/widgets.hpp"

namespace app::widgets::recovery_prompt {

namespace {

struct Choice {
    std::size_t index = 0;
    bool remove = false;
};

constexpr ImU32 delete_red = IM_COL32(220, 38, 38, 255);

// Shows the folder, not the whole path. An entry without an original, or whose original is a bare
// file name with no parent, gets the catalog's text.
std::string where_from(const recovery::RecoveryEntry& entry, const i18n::I18n& i18n) {
    if (entry.original && entry.original->has_parent_path())
        return entry.original->parent_path().string();
    return std::string(i18n.t("recovery.unsaved"));
}

// Name and two hint lines on the left; Delete at the right edge, Restore
// left of it, both centred on the text's height.
std::optional<Choice> entry_row(ui::Ui& ui, const i18n::I18n& i18n, const recovery::RecoveryEntry& entry,
                                std::size_t index) {
    const std::string id = "recovery.row." + std::to_string(index);
    const std::string restore_text(i18n.t("recovery.restore"));
    const std::string delete_text(i18n.t("recovery.discard"));
    const ImVec2 restore_size = primary_button_size(ui, restore_text);
    const ImVec2 delete_size = ui::button_size(ui, delete_text);
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const ImVec2 start = ImGui::GetCursorPos();
    const float width = ImGui::GetContentRegionAvail().x;
    const float buttons = restore_size.x + spacing + delete_size.x;
    // The buttons keep their size and the text takes the rest: 600 pixels wide with 200 of buttons
    // and a spacing of 8 leaves 384. The 80 point floor keeps the wrap width positive in a narrow
    // dialog.
    const float text_width = std::max(ui.px(80), width - buttons - 2 * spacing);

    ImGui::BeginGroup();
    ui::text_block(ui, id + ".name", entry.name, {.width = text_width, .family = ui::Family::Strong});
    ImGui::PushTextWrapPos(start.x + text_width);
    hint(ui, id + ".saved", i18n.tf("recovery.saved_at", {{"time", local_time_text(entry.saved)}}));
    hint(ui, id + ".from", where_from(entry, i18n));
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    const float text_height = ImGui::GetItemRectSize().y;
    const float row_height = std::max(text_height, restore_size.y);

    std::optional<Choice> choice;
    // Half the spare height goes above the button: a 60 pixel row and a 32 pixel button give 14.
    ImGui::SetCursorPos(ImVec2(start.x + width - buttons, start.y + (row_height - restore_size.y) / 2));
    if (primary_button(ui, id + ".restore", restore_text))
        choice = Choice{index, false};
    ImGui::SameLine();
    ImGui::SetCursorPosY(start.y + (row_height - delete_size.y) / 2);
    ImGui::PushStyleColor(ImGuiCol_Text, delete_red);
    if (ui::button(ui, id + ".discard", delete_text))
        choice = Choice{index, true};
    ImGui::PopStyleColor();
    ImGui::SetCursorPos(ImVec2(start.x, start.y + row_height + ImGui::GetStyle().ItemSpacing.y));
    return choice;
}

std::optional<Choice> entry_list(ui::Ui& ui, const i18n::I18n& i18n,
                                 const std::vector<recovery::RecoveryEntry>& entries) {
    std::optional<Choice> choice;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Rows after a press are still drawn, so the measured height covers the full list.
        if (auto row = entry_row(ui, i18n, entries[i], i))
            choice = row;
        ImGui::Separator();
    }
    return choice;
}

} // namespace

std::string local_time_text(recovery::WallClock::time_point time) {
    const std::time_t seconds = recovery::WallClock::to_time_t(time);
    std::tm local{};
    if (!::localtime_r(&seconds, &local))
        return {};
    char text[32];
    // The text takes 16 characters for a four-digit year. strftime returns 0 when it does not fit,
    // which gives an empty string, as a failed conversion above does.
    const std::size_t length = std::strftime(text, sizeof(text), "%d.%m.%Y %H:%M", &local);
    return std::string(text, length);
}

RecoveryPrompt RecoveryPrompt::load(const std::filesystem::path& data) {
    return RecoveryPrompt(recovery::pending(data), recovery::restore_dir(data));
}

std::optional<RecoveryAction> RecoveryPrompt::show(ui::Ui& ui, const i18n::I18n& i18n) {
    if (m_entries.empty())
        return std::nullopt;
    ui.modals().begin(ui, "recovery", 520);
    ui::text_block(ui, "recovery.title", i18n.t("recovery.title"), {.family = ui::Family::Strong, .points = 20});
    ui::text_block(ui, "recovery.body", i18n.t("recovery.body"), {.colour = packed(ui.visuals().weak_text)});
    ImGui::Dummy(ImVec2(0, ui.px(12)));
    // As tall as the rows were last frame, at most 320 points; scrolls beyond.
    const float wanted = m_list_height > 0 ? m_list_height : ui.px(320);
    // A height of 0 would mean all the room left to ImGui, so an unmeasured list starts at 320
    // points.
    ImGui::BeginChild("recovery.list", ImVec2(0, std::min(ui.px(320), wanted)), false);
    const std::optional<Choice> choice = entry_list(ui, i18n, m_entries);
    // Read before EndChild, while the cursor is still the child's; it includes the scroll offset,
    // so scrolling does not change the height.
    const float measured = ImGui::GetCursorPosY();
    ImGui::EndChild();
    // A dialog is laid out in the frame after it first appears, the list's new
    // height reaches the child and then the window a frame later each: draw
    // those frames without waiting for input.
    if (measured != m_list_height)
        m_settle_frames = 3;
    m_list_height = measured;
    if (m_settle_frames > 0) {
        --m_settle_frames;
        ui.platform().request_repaint();
    }
    ImGui::Dummy(ImVec2(0, ui.px(12)));
    const std::string later_text(i18n.t("recovery.later"));
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - ui::button_size(ui, later_text).x);
    const bool later = ui::button(ui, "recovery.later", later_text);
    const bool close = ui.modals().end(ui);
    // A row's button wins over Later or closing in the same frame.
    if (choice)
        return apply(choice->index, choice->remove, i18n);
    if (later || close)
        return dismiss();
    return std::nullopt;
}

// Runs the file operation first and drops the row only when it succeeded. Erasing shifts the rows
// behind it, so an index holds only for the list it was drawn from.
std::optional<RecoveryAction> RecoveryPrompt::apply(std::size_t index, bool remove, const i18n::I18n& i18n) {
    if (index >= m_entries.size())
        return std::nullopt;
    const recovery::RecoveryEntry& entry = m_entries[index];
    RecoveryAction action = Discarded{};
    core::Result<void> done;
    if (remove) {
        done = entry.discard();
    } else if (core::Result<std::filesystem::path> restored = entry.restore(m_restore_dir, i18n.t("recovery.file_suffix"))) {
        action = Restored{std::move(*restored)};
    } else {
        done = core::fail(std::move(restored).error());
    }
    if (!done) {
        const core::CoreError& error = done.error();
        // The system's own message of an I/O error, as the user can act on it.
        const std::string detail = error.source() ? error.source()->message() : error.text();
        return Failed{i18n.tf("recovery.failed", {{"error", detail}})};
    }
    // entry refers into the vector and must not be used from here on; action already owns the
    // restored path.
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    return action;
}

RecoveryAction RecoveryPrompt::dismiss() {
    m_entries.clear();
    return Dismissed{};
}

} // namespace app::widgets::recovery_prompt
