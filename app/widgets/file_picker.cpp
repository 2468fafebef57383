/*
 * Builds the filters and start values of native dialogs, runs them through FileDialogs, and draws
 * the widgets that edit a caller's vector of paths. The save helpers all end in save_dialog, and
 * pick_files turns single and multiple choice into one vector. file_list and compact_list call
 * pick_files on a click, merge the result with add_or_replace and leave the rows to list_rows. No
 * state survives a frame here: the returned flag tells the caller that its vector changed.
 */
#include "app/widgets/file_picker.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "app/i18n/i18n.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/layout.hpp"
#include "app/ui/widgets.hpp"
#include "app/ui/wrap.hpp"
#include "app/widgets/region.hpp"
#include "core/document/kind.hpp"

namespace app::widgets::file_picker {
namespace {

// office_extensions hands out a span over this table, which stays valid because the array and its
// literals live as long as the program. The size is written out, so it has to follow the list: too
// small a number fails to compile, too large a one adds empty entries.
constexpr std::array<std::string_view, 21> office{"docx", "docm", "dotx", "dotm", "doc",  "dot",  "pptx",
                                                  "pptm", "potx", "potm", "ppsx", "ppsm", "ppt",  "pps",
                                                  "pot",  "xlsx", "xlsm", "xltx", "xltm", "xls",  "xlt"};
// The formats offered when saving a spreadsheet; the legacy xls and xlt of the table above are
// absent.
constexpr std::array<std::string_view, 4> excel{"xlsx", "xlsm", "xltx", "xltm"};

// A template because the tables are arrays of different lengths and therefore of different types.
template <typename Range>
platform::FileFilter filter(std::string_view name, const Range& extensions) {
    platform::FileFilter out{std::string(name), {}};
    for (auto ext : extensions)
        out.extensions.emplace_back(ext);
    return out;
}

platform::FileFilter csv_filter(const I18n& i18n) {
    return filter(i18n.t("office_editor.csv"), std::array<std::string_view, 1>{"csv"});
}

// The border is at least 1 wide, so the frame stays visible under a theme whose own border width
// is 0.
ui::CardStyle frame_style(const ui::Ui& ui) {
    const auto& v = ui.visuals();
    return {18, 10, packed(v.window_fill), packed(v.noninteractive.border.colour),
            std::max(1.0f, v.noninteractive.border.width)};
}

// Moves the cursor so an item of `width` pixels sits centred in the available width.
void centre(float width) {
    // With 400 available and a width of 120 the slack is 280 and the cursor moves 140. An item
    // wider than the space stays at the left instead of starting outside it.
    float slack = ImGui::GetContentRegionAvail().x - width;
    if (slack > 0)
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + slack / 2);
}

// Without `several` the old choice is dropped first, so callers must not pass an empty pick: a
// cancelled dialog would wipe the list. With `several` nothing is compared, and a path picked
// twice is listed twice.
void add_or_replace(std::vector<fs::path>& chosen, std::vector<fs::path> picked, bool several) {
    if (!several)
        chosen.clear();
    chosen.insert(chosen.end(), picked.begin(), picked.end());
}

} // namespace

DialogSpec dialog(const I18n& i18n, Kinds kinds) {
    DialogSpec spec;
    for (auto kind : kinds)
        spec.filters.push_back(filter(files::label(i18n, kind), files::extensions(kind)));
    return spec;
}

// Appends to the filters already in `spec`, so a more specific one stays in front:
// pick_office_document lists the office filter first, while pick_document starts from an empty
// spec and gets this one alone.
DialogSpec documents_dialog(const I18n& i18n, DialogSpec spec) {
    spec.filters.push_back(filter(i18n.t("files.documents"), core::document::open_extensions()));
    return spec;
}

std::optional<fs::path> save_dialog(FileDialogs& dialogs, DialogSpec spec, const fs::path& proposed) {
    // When the proposed path has no folder, start_folder stays as the caller left it.
    if (auto folder = files::parent_dir(proposed); !folder.empty())
        spec.start_folder = folder;
    spec.proposed_name = files::file_name(proposed);
    return dialogs.save_file(spec);
}

// Both dialogs end in the same shape: a single pick becomes a vector of one and a cancelled one an
// empty vector, so callers need only test empty().
std::vector<fs::path> pick_files(FileDialogs& dialogs, const I18n& i18n, Kinds kinds, bool several) {
    auto spec = dialog(i18n, kinds);
    if (several)
        return dialogs.pick_files(spec);
    if (auto one = dialogs.pick_file(spec))
        return {*one};
    return {};
}

std::optional<fs::path> pick_folder(FileDialogs& dialogs, const fs::path& start) {
    DialogSpec spec;
    spec.start_folder = start;
    return dialogs.pick_folder(spec);
}

std::optional<fs::path> pick_document(FileDialogs& dialogs, const I18n& i18n) {
    return dialogs.pick_file(documents_dialog(i18n, {}));
}

std::optional<fs::path> pick_office_document(FileDialogs& dialogs, const I18n& i18n) {
    DialogSpec spec;
    spec.filters.push_back(filter(i18n.t("office.filter"), office));
    return dialogs.pick_file(documents_dialog(i18n, std::move(spec)));
}

std::optional<fs::path> save_file(FileDialogs& dialogs, const I18n& i18n, Kinds kinds, const fs::path& proposed) {
    return save_dialog(dialogs, dialog(i18n, kinds), proposed);
}

std::optional<fs::path> save_spreadsheet(FileDialogs& dialogs, const I18n& i18n, const fs::path& proposed) {
    DialogSpec spec;
    // Order matters to the dialog's list: the Excel formats come first, CSV second.
    spec.filters = {filter(i18n.t("office.excel"), excel), csv_filter(i18n)};
    return save_dialog(dialogs, std::move(spec), proposed);
}

std::optional<fs::path> pick_csv(FileDialogs& dialogs, const I18n& i18n) {
    DialogSpec spec;
    spec.filters = {csv_filter(i18n)};
    return dialogs.pick_file(spec);
}

std::optional<fs::path> save_csv(FileDialogs& dialogs, const I18n& i18n, const fs::path& proposed) {
    DialogSpec spec;
    spec.filters = {csv_filter(i18n)};
    return save_dialog(dialogs, std::move(spec), proposed);
}

std::vector<fs::path> accepted(std::vector<fs::path> paths, Kinds kinds) {
    // erase_if keeps the survivors in their order; `paths` is the function's own copy, so the
    // caller's list is untouched unless it was moved in.
    std::erase_if(paths, [&](const fs::path& path) { return !files::is_any(path, kinds); });
    return paths;
}

std::span<const std::string_view> office_extensions() { return office; }

// The dialog runs in the middle of the frame, and the rows are drawn after it, so files picked now
// already show below the card in this same frame. `several` also decides whether the rows can be
// reordered.
bool file_list(ui::Ui& ui, std::string_view id, const I18n& i18n, std::vector<fs::path>& chosen, Kinds kinds,
               bool several) {
    const auto& v = ui.visuals();
    std::string name(id);
    bool changed = false;
    ui::begin_card(ui, name, frame_style(ui));
    {
        float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x - ui.px(18);
        // The edge holds for this block only; the rows below the card use the full width again.
        RightEdge edge(right);
        std::string icon = glyph(0xE61E);
        ui.fonts().add_text(icon);
        ImFont* big = font_at(ui, ui::Family::Proportional, 40);
        centre(text_size(big, icon).x);
        ImGui::PushFont(big);
        ImGui::PushStyleColor(ImGuiCol_Text, packed(v.accent));
        ImGui::TextUnformatted(icon.c_str());
        ImGui::PopStyleColor();
        ImGui::PopFont();

        auto button_text = i18n.t(several ? "files.choose_many" : "files.choose_one");
        ImFont* strong = theme::strong_font(ui, 15);
        // Worked out before drawing, because centre needs the width in advance. At scale 1 with a
        // padding of 8, a text of 80 gives 96 and is raised to 120, while one of 150 gives 166. If
        // there is no strong font, the current one is measured.
        float button_width = std::max(ui.px(120), text_size(strong ? strong : ImGui::GetFont(), button_text).x +
                                                      2 * ImGui::GetStyle().FramePadding.x);
        centre(button_width);
        if (primary_button(ui, name + ".choose", button_text)) {
            auto picked = pick_files(ui.platform().dialogs(), i18n, kinds, several);
            // Empty means cancelled; the earlier choice is then kept and no change is reported.
            if (!picked.empty()) {
                add_or_replace(chosen, std::move(picked), several);
                changed = true;
            }
        }
        auto drop = i18n.t("files.or_drop");
        ui::TextBlockSpec centred{.align = ui::TextAlign::Centre, .colour = packed(v.weak_text)};
        ui::text_block(ui, name + ".drop", drop, centred);
        // The separator goes before every label but the first, so three labels read "A · B · C"
        // with no stray dot at either end.
        std::string kinds_text;
        for (const auto& label : files::labels(i18n, kinds))
            kinds_text += (kinds_text.empty() ? "" : " \u00B7 ") + label;
        centred.points = ui::text_size::small;
        ui::text_block(ui, name + ".kinds", kinds_text, centred);
    }
    ui::end_card(ui);
    if (!chosen.empty()) {
        ImGui::Dummy(ImVec2(0, ui.px(12)));
        // list_rows stands on the left of || on purpose: the other way round, a pick made above
        // would short-circuit it and the rows would vanish for that frame.
        changed = list_rows(ui, name + ".rows", chosen, several) || changed;
    }
    return changed;
}

bool compact_list(ui::Ui& ui, std::string_view id, const I18n& i18n, std::vector<fs::path>& chosen, Kinds kinds,
                  bool several) {
    std::string name(id);
    bool changed = false;
    ui::begin_card(ui, name, frame_style(ui));
    {
        float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x - ui.px(18);
        RightEdge edge(right);
        // Here the rows come before the button, so files picked below appear in them from the next
        // frame on. The flag is assigned here and can only be raised further down.
        changed = list_rows(ui, name + ".rows", chosen, several);
        ImGui::Dummy(ImVec2(0, ui.px(4)));
        std::string label = glyph(0xE3D4) + "  " + std::string(i18n.t(several ? "files.add_more" : "files.replace"));
        if (ui::button(ui, name + ".more", label)) {
            auto picked = pick_files(ui.platform().dialogs(), i18n, kinds, several);
            if (!picked.empty()) {
                add_or_replace(chosen, std::move(picked), several);
                changed = true;
            }
        }
    }
    ui::end_card(ui);
    return changed;
}

// Clicks are only noted during the loop and applied after it, so indices and the row count hold
// still while rows are being drawn. Each row places its icon, its buttons from the right and then
// the name in what is left between them.
bool list_rows(ui::Ui& ui, std::string_view id, std::vector<fs::path>& chosen, bool reorder) {
    std::string name(id);
    std::optional<std::size_t> remove;
    std::optional<std::pair<std::size_t, std::size_t>> swap;
    bool movable = reorder && chosen.size() >= 2;
    ImFont* icons = font_at(ui, ui::Family::Proportional, 20);
    const std::string file_icon = glyph(0xE23A), up = glyph(0xE08E), down = glyph(0xE03E), cross = glyph(0xE4F6);
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        // The id is built from the position, not the path, so the same file listed twice still
        // gives two distinct rows.
        std::string row = name + "." + std::to_string(i);
        ImGui::PushID(row.c_str());
        float left = ImGui::GetCursorScreenPos().x;
        float right = left + ImGui::GetContentRegionAvail().x;
        float top = ImGui::GetCursorScreenPos().y;
        float height = std::max(ImGui::GetFrameHeight(), icons->FontSize);
        ui.fonts().add_text(file_icon);
        draw_text(icons, ImVec2(left, top + (height - icons->FontSize) / 2), ImGui::GetColorU32(ImGuiCol_Text), file_icon);
        // The buttons, right to left: remove, then down and up.
        float spacing = ImGui::GetStyle().ItemSpacing.x;
        float x = right;
        float button_top = top + (height - ImGui::GetFrameHeight()) / 2;
        // Places one button at the right end of the free space and steps past it, so the order of
        // calls is the order from right to left. With a right edge of 400, buttons 30 wide and a
        // spacing of 8, remove sits at 370, down at 332 and up at 294, and x ends at 286.
        auto small = [&](std::string_view key, const std::string& icon, bool enabled) {
            float w = ui::button_size(ui, icon).x;
            x -= w;
            ImGui::SetCursorScreenPos(ImVec2(x, button_top));
            x -= spacing;
            return ui::button(ui, row + "." + std::string(key), icon, enabled ? ui::Enabled::Yes : ui::Enabled::No);
        };
        if (small("remove", cross, true))
            remove = i;
        if (movable) {
            // Down is disabled on the last row and up on the first, where there is no neighbour to
            // swap with. They are drawn all the same, which keeps the buttons of all rows in line.
            // Both store the upper row first: down on row 1 and up on row 2 each give (1, 2).
            if (small("down", down, i + 1 < chosen.size()))
                swap = std::pair(i, i + 1);
            if (small("up", up, i > 0))
                swap = std::pair(i - 1, i);
        }
        auto file = files::file_name(chosen[i]);
        ui.fonts().add_text(file);
        float name_left = left + text_size(icons, file_icon).x + spacing;
        ImGui::SetCursorScreenPos(ImVec2(name_left, top + (height - ImGui::GetFontSize()) / 2));
        {
            // x now lies one spacing left of the last button drawn, which is where the name has to
            // end.
            RightEdge edge(x);
            ui::text_block(ui, row + ".name", file, {.max_rows = 1});
        }
        // ImGui's hover test asks about the last item, so this must come right after the name and
        // before the Dummy below.
        if (ImGui::IsItemHovered()) {
            auto full = chosen[i].string();
            // The path goes in as an argument, since a percent sign in a file name would otherwise
            // be read as a format.
            ImGui::SetTooltip("%s", full.c_str());
        }
        // Back to the row's start, then one item over the full row: the layout advances by exactly
        // `height`, wherever the buttons and the name left the cursor.
        ImGui::SetCursorScreenPos(ImVec2(left, top));
        ImGui::Dummy(ImVec2(right - left, height));
        ImGui::PopID();
    }
    if (swap)
        std::swap(chosen[swap->first], chosen[swap->second]);
    if (remove)
        chosen.erase(chosen.begin() + static_cast<std::ptrdiff_t>(*remove));
    // Tests whether the optionals hold something, not what they hold, so removing row 0 counts as
    // a change too.
    return swap || remove;
}

// `current` is only shown; storing the new folder is up to the caller, who gets none both without
// a click and when the chooser returns none. The chooser must hold a function, because calling an
// empty std::function throws.
std::optional<fs::path> output_row(ui::Ui& ui, std::string_view id, const I18n& i18n, std::string_view label_key,
                                   const fs::path& current, const FolderChooser& chooser) {
    std::string name(id);
    ui::label(ui, name + ".label", i18n.t(label_key));
    ImFont* icons = font_at(ui, ui::Family::Proportional, 18);
    const std::string folder_icon = glyph(0xE24A);
    ui.fonts().add_text(folder_icon);
    float left = ImGui::GetCursorScreenPos().x;
    float right = left + ImGui::GetContentRegionAvail().x;
    float top = ImGui::GetCursorScreenPos().y;
    float height = std::max(ImGui::GetFrameHeight(), icons->FontSize);
    draw_text(icons, ImVec2(left, top + (height - icons->FontSize) / 2), ImGui::GetColorU32(ImGuiCol_Text), folder_icon);
    auto change = i18n.t("files.change");
    // The button is measured and drawn before the path, which may only use the room that remains.
    float button_left = right - ui::button_size(ui, change).x;
    ImGui::SetCursorScreenPos(ImVec2(button_left, top + (height - ImGui::GetFrameHeight()) / 2));
    bool clicked = ui::button(ui, name + ".change", change);
    auto path = current.string();
    ui.fonts().add_text(path);
    float path_left = left + text_size(icons, folder_icon).x + ImGui::GetStyle().ItemSpacing.x;
    // With the button at 300, a spacing of 8 and the path starting at 26, 266 remain. The floor of
    // 1 keeps a very narrow window from giving a negative width.
    float path_width = std::max(1.0f, button_left - ImGui::GetStyle().ItemSpacing.x - path_left);
    ImFont* font = ImGui::GetFont();
    // Used only to learn whether the path gets cut; text_block does the drawing. Width, font and
    // row limit must match that call, or the tooltip would appear for paths that fit or be missing
    // for cut ones.
    auto cut = ui::wrap_text(path, path_width, 1, [font](std::string_view s) { return text_size(font, s).x; });
    ImGui::SetCursorScreenPos(ImVec2(path_left, top + (height - ImGui::GetFontSize()) / 2));
    ui::text_block(ui, name + ".path", path, {.width = path_width, .max_rows = 1});
    if (cut.clamped && ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", path.c_str());
    ImGui::SetCursorScreenPos(ImVec2(left, top));
    ImGui::Dummy(ImVec2(right - left, height));
    // Runs last, when the row is completely laid out, because the chooser may open a dialog that
    // blocks.
    if (clicked)
        return chooser();
    return std::nullopt;
}

} // namespace app::widgets::file_picker
