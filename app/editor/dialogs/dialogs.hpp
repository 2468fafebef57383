// The rich editor's four dialogs (link, page setup, paragraph, word count)
// and the frame they share. A dialog edits its own copy of the settings and
// hands back editor commands on Apply; the holder applies them in order
// through RichEditor::apply, so a dialog goes the ribbon's way into undo.
// A field the user leaves alone is never sent: each one is compared with
// the value the dialog first showed for it (after clamping), so a value
// outside a field's range survives an Apply of another field.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/editor/dialogs/margin_preset.hpp"
#include "app/editor/rich/command.hpp"
#include "app/editor/rich/rich_editor.hpp"
#include "app/i18n/i18n.hpp"
#include "core/document/edit.hpp"
#include "core/document/model.hpp"

namespace app::ui {
class Ui;
}

namespace app::editor::dialogs {

using rich::Command;

// One frame's result.
struct Outcome {
    enum Kind : std::uint8_t { Keep, Close, Apply };
    Kind kind = Keep;
    std::vector<Command> commands;  // Apply's, in order; may be empty
};

// An address as typed, trimmed, with "https://" or "mailto:" put in front
// when it names no scheme.
std::string normalize_url(std::string_view text);

struct LinkDialog {
    std::string text;
    std::string url;
    std::string selected_text;
    bool editing = false;  // the caret or selection had a link when it opened
    bool focus_url = true;

    static LinkDialog create(const rich::CaretInfo& caret);
    // What Insert would send now; none while the address is blank.
    std::optional<Command> command() const;
    Outcome ui(ui::Ui& ui, const i18n::I18n& i18n);
};

struct PageSetupDialog {
    doc::PageSetup initial;
    std::array<float, 4> margins{};  // cm: top, right, bottom, left
    float header = 0, footer = 0;    // cm
    std::optional<doc::PaperSize> paper;
    bool landscape = false;
    bool different_first = false;
    bool initial_different_first = false;
    // What the fields first showed: margins, header, footer (cm, clamped), paper and orientation.
    std::array<float, 6> shown{};
    std::optional<doc::PaperSize> shown_paper;

    static constexpr float max_cm = 10;

    static PageSetupDialog create(const doc::PageSetup& setup, bool different_first);
    // The page the dialog describes now; untouched fields keep their points.
    doc::PageSetup setup() const;
    std::vector<Command> commands() const;
    Outcome ui(ui::Ui& ui, const i18n::I18n& i18n);
};

enum class FirstLine : std::uint8_t { None, Indent, Hanging };

struct ParagraphDialog {
    doc::ParagraphFormat initial;
    float line_spacing = 1.15f;
    float space_before = 0, space_after = 0;  // pt
    float indent_left = 0, indent_right = 0;  // cm
    float first_line = 0;                     // cm, never negative
    FirstLine first_line_mode = FirstLine::None;
    // What the fields first showed, after clamping: line spacing, before, after, left, right, first line.
    std::array<float, 6> shown{};
    FirstLine shown_mode = FirstLine::None;

    static constexpr float max_indent_cm = 15;
    static constexpr float max_space_pt = 144;

    static ParagraphDialog create(const doc::ParagraphFormat& format);
    std::vector<Command> commands() const;
    Outcome ui(ui::Ui& ui, const i18n::I18n& i18n);
};

struct WordCount {
    std::optional<doc::edit::TextStats> selection;
    doc::edit::TextStats document;
    std::size_t pages = 1;

    // The selection's four counts, or Pages and the document's four.
    std::vector<std::pair<std::string, std::string>> rows(const i18n::I18n& i18n) const;
    Outcome ui(ui::Ui& ui, const i18n::I18n& i18n);
};

using Dialog = std::variant<LinkDialog, PageSetupDialog, ParagraphDialog, WordCount>;

// One frame of the open dialog in a modal of the stack (320 points wide for
// the word count, 440 for the others). Escape or a click outside closes it
// like Cancel; a button clicked in the same frame wins.
Outcome show(Dialog& dialog, ui::Ui& ui, std::string_view id, const i18n::I18n& i18n);

// The dialog's heading: strong text at 18 points, then 6 points of space.
void title(ui::Ui& ui, std::string_view text);
// Apply (primary) and Cancel; `build` runs only on Apply.
void apply_row(ui::Ui& ui, const i18n::I18n& i18n, Outcome& outcome,
               const std::function<std::vector<Command>()>& build);
// A centimetre field: 0.05 per point of drag, 2 decimals, " " + unit after
// the number, held in 0..maximum (also a value it opened with).
bool cm_value(ui::Ui& ui, std::string_view id, float& value, std::string_view unit, float maximum);

} // namespace app::editor::dialogs
