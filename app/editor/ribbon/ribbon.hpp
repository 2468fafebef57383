// The rich editor's ribbon: the tab strip and the selected tab's groups of
// controls. It never changes the document: every control appends one
// RibbonAction to the frame's Bar and the editor screen carries the list out
// after the ribbon is drawn. Only the View and Review tabs set the editor's
// view settings (layout mode, zoom, ruler, comments panel) directly. Every
// control records a probe under "ribbon." and its label key's last part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <imgui.h>

#include "app/centres/spelling.hpp"
#include "app/editor/rich/command.hpp"
#include "app/editor/rich/rich_editor.hpp"
#include "app/editor/shortcuts/shortcuts.hpp"
#include "app/i18n/i18n.hpp"
#include "core/document/page.hpp"

namespace app::ui {
class Ui;
}

namespace app::editor::ribbon {

namespace doc = core::document;
using rich::Command;
using shortcuts::ScreenAction;

namespace action {
struct Screen {
    ScreenAction action = ScreenAction::Link;
    bool operator==(const Screen&) const = default;
};
struct PageSetup {
    bool operator==(const PageSetup&) const = default;
};
struct ParagraphDialog {
    bool operator==(const ParagraphDialog&) const = default;
};
struct WordCount {
    bool operator==(const WordCount&) const = default;
};
struct InsertImage {
    bool operator==(const InsertImage&) const = default;
};
struct SpellLanguage {
    std::string code;
    bool operator==(const SpellLanguage&) const = default;
};
struct ToggleSpelling {
    bool on = false;
    bool operator==(const ToggleSpelling&) const = default;
};
struct Dictionaries {
    bool operator==(const Dictionaries&) const = default;
};
} // namespace action

using RibbonAction = std::variant<Command, action::Screen, action::PageSetup, action::ParagraphDialog,
                                  action::WordCount, action::InsertImage, action::SpellLanguage,
                                  action::ToggleSpelling, action::Dictionaries>;

// A command's own tag (0..31); 32 and up for the ribbon's variants in order.
std::uint8_t tag(const RibbonAction& action);

enum class RibbonTab : std::uint8_t { Home = 0, Insert = 1, Layout = 2, Review = 3, View = 4, Table = 5 };

// What the Review tab shows of spelling, built by the editor screen each frame.
struct SpellView {
    std::vector<spell::SpellLanguage> languages;
    std::optional<std::string> current;
    bool enabled = false;
    std::optional<spell::SpellStatus> status;
};

// The frame's collector that every control writes to.
struct Bar {
    std::vector<RibbonAction> actions;
    const i18n::I18n& i18n;
    bool compact = false;

    std::string t(std::string_view key) const;
    // The key's text, with the combination's written form in parentheses after a blank.
    static std::string tip(const i18n::I18n& i18n, std::string_view key,
                           const std::optional<shortcuts::Combination>& combination);
    // A command or one of the ribbon's own actions.
    template <class Action>
    void push(Action&& action) {
        if constexpr (std::is_constructible_v<Command, Action&&>)
            push_command(Command(std::forward<Action>(action)));
        else
            push_action(RibbonAction(std::forward<Action>(action)));
    }
    void push_command(Command command);
    void push_action(RibbonAction action);
    // A 30 × 30 tool button for one command, its binding in the tooltip.
    void command(ui::Ui& ui, std::string_view icon, std::string_view key, bool selected, Command command);
    bool big(ui::Ui& ui, std::string_view icon, std::string_view key, bool selected);
    bool big_menu(ui::Ui& ui, std::string_view icon, std::string_view key);
    bool big_with(ui::Ui& ui, std::string_view icon, std::string_view key, bool selected,
                  const std::optional<shortcuts::Combination>& combination, bool menu);
};

// The groups' flow over the rows of the body: each group's width is
// remembered for the next frame, which decides where rows end.
struct Flow {
    bool first = true;  // the next group starts a row
    bool compact = false;
    float right = 0;       // the body's right edge (screen pixels)
    float last_right = 0;  // the right edge of the row's last group

    // One titled group; its probe is the title key's control_id.
    void group(ui::Ui& ui, Bar& bar, std::string_view title_key, const std::function<void()>& contents);
};

// Controls side by side, 30 px high.
void row(ui::Ui& ui, const std::function<void()>& contents);
// Controls stacked inside a row.
void column(ui::Ui& ui, const std::function<void()>& contents);

// The large icon-over-label button: 62 px high, 50..104 px wide by its
// label, 40 px with the icon alone when compact.
bool big_button(ui::Ui& ui, std::string_view id, std::string_view icon, std::string_view label,
                std::string_view tooltip, bool selected, bool compact, bool menu);
// A 30 × 30 tool button with a 17 px glyph and no command.
bool small(ui::Ui& ui, std::string_view id, std::string_view icon, std::string_view tooltip, bool selected);
// Opens the popup `id` under the last item when `clicked`; true while it is
// open (pair with ImGui::EndPopup). Clicks inside leave it open.
bool popup_menu(ui::Ui& ui, std::string_view id, bool clicked, float width = 0);
// Inside a popup: closes it once a click inside it has been handled.
void close_on_click();

std::string role_label(const i18n::I18n& i18n, doc::Role role);
bool style_tile(ui::Ui& ui, const i18n::I18n& i18n, doc::Role role, bool selected);
void styles(ui::Ui& ui, Bar& bar, doc::Role current);

bool swatch(ui::Ui& ui, std::string_view id, doc::Rgb colour, bool selected);
std::optional<doc::Rgb> palette(ui::Ui& ui, std::span<const doc::Rgb> colours, const std::optional<doc::Rgb>& current);
std::span<const doc::Rgb> text_colours();
std::span<const doc::Rgb> highlight_colours();

// The 8 × 8 table-size grid; the size clicked.
std::optional<std::pair<std::size_t, std::size_t>> grid_picker(ui::Ui& ui, const i18n::I18n& i18n);

// The Layout tab's menu buttons with their popups; each choice pushes a SectionSetup.
bool paper_menu(ui::Ui& ui, Bar& bar, const doc::PageSetup& setup);
bool margins_menu(ui::Ui& ui, Bar& bar, const doc::PageSetup& setup);
bool orientation_menu(ui::Ui& ui, Bar& bar, const doc::PageSetup& setup);
// The line-spacing menu's contents for the paragraph's format.
void spacing_menu(ui::Ui& ui, Bar& bar, const doc::ParagraphFormat& format);

// The symbol moved to the front of the recent list, at most ten kept.
void remember_symbol(std::vector<std::string>& recent, std::string_view symbol);

// The family button's look: the caption, whether it is drawn slanted
// (missing) and its tooltip.
struct FamilyLook {
    std::string caption;
    bool missing = false;
    std::string tooltip;
};
FamilyLook family_look(const i18n::I18n& i18n, const std::optional<doc::Symbol>& font,
                       const std::vector<std::string>* families);

enum class ColorKind : std::uint8_t { Text, Highlight };

struct Ribbon {
    std::string font_search;
    std::vector<std::string> recent_symbols;
    std::optional<std::string> size_text;
    RibbonTab tab = RibbonTab::Home;
    doc::Rgb text_color{192, 0, 0};
    doc::Rgb highlight_color{255, 255, 0};
    bool compact = false;  // as the last body frame had it

    // The tab strip; without `in_table` the Table tab is gone and Home replaces it.
    void tabs(ui::Ui& ui, const i18n::I18n& i18n, bool in_table);
    // The selected tab's groups; the frame's actions in drawing order.
    std::vector<RibbonAction> body(ui::Ui& ui, const i18n::I18n& i18n, rich::RichEditor& editor,
                                   const SpellView& spell);

    void home(ui::Ui& ui, Bar& bar, Flow& flow, rich::RichEditor& editor);
    void insert(ui::Ui& ui, Bar& bar, Flow& flow, rich::RichEditor& editor);
    void color_split(ui::Ui& ui, Bar& bar, ColorKind kind, const std::optional<doc::Rgb>& current);
    // The symbol clicked this frame, after moving it to the front of recent_symbols.
    std::optional<std::string> symbol_picker(ui::Ui& ui, const i18n::I18n& i18n);

private:
    void family_button(ui::Ui& ui, Bar& bar, const doc::RunStyle& style);
    void family_picker(ui::Ui& ui, Bar& bar, const doc::RunStyle& style, bool opened);
    void size_box(ui::Ui& ui, Bar& bar, float shown);
};

void layout_tab(ui::Ui& ui, Bar& bar, Flow& flow, rich::RichEditor& editor);
void table_tab(ui::Ui& ui, Bar& bar, Flow& flow, rich::RichEditor& editor);
void review_tab(ui::Ui& ui, Bar& bar, Flow& flow, rich::RichEditor& editor, const SpellView& spell);
void view_tab(ui::Ui& ui, Bar& bar, Flow& flow, rich::RichEditor& editor);

// "ribbon." and the key after its first dot.
std::string control_id(std::string_view key);

} // namespace app::editor::ribbon
