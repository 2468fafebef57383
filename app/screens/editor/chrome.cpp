// The chrome around a rich or plain body: the toolbar rows with the file
// controls, the ribbon and the document actions, the status bar, and the
// dispatch of what they, the keys and the dialogs ask for. Nothing here
// edits the document except through RichEditor::apply.
#include <algorithm>
#include <cmath>
#include <functional>

#include <fmt/format.h>
#include <imgui.h>

#include "app/context/app_ctx.hpp"
#include "app/doc_translate/ctx_host.hpp"
#include "app/editor/shortcuts/shortcuts.hpp"
#include "app/files/files.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/draw.hpp"
#include "app/ui/theme.hpp"
#include "app/widgets/file_picker.hpp"
#include "app/widgets/region.hpp"
#include "app/widgets/script.hpp"
#include "app/screens/editor/editor_screen.hpp"
#include "core/disk/files.hpp"
#include "core/doc_translate/import.hpp"
#include "core/text/encode.hpp"

namespace app::screens::editor {

namespace ribbon = app::editor::ribbon;
namespace rich = app::editor::rich;
namespace shortcuts = app::editor::shortcuts;
using ui::Key;
using ui::Mods;
using shortcuts::ScreenAction;

namespace {

// Where the next item of a toolbar row goes: beside the last one, or on the
// next line when `wrap` and it does not fit.
struct Place {
    // `wrap` is fixed by the caller: `rich_toolbar` keeps a single row, `other_toolbar` lets items
    // move to the next line. The width passed in matters only when wrapping.
    bool wrap = false;
    bool first = true;
    void operator()(float width) {
        // The first call only clears the flag, so the first item stays at the cursor. A `SameLine`
        // there would attach the row to whatever was drawn before it.
        if (std::exchange(first, false))
            return;
        if (wrap)
            widgets::same_line_or_wrap(width);
        else
            ImGui::SameLine();
    }
};

// Draws one icon button and returns true only for a click while enabled. `selected` gives the
// pressed look of a toggle, and the begin and end of the disabled state must stay paired under the
// same condition.
bool tool(ui::Ui& ui, std::string_view id, char32_t icon, const std::string& tooltip, bool enabled, bool selected,
          float size = 34, float glyph = 18) {
    if (!enabled)
        ImGui::BeginDisabled();
    const bool clicked = widgets::sized_tool_button(ui, id, widgets::glyph(icon), tooltip, {selected, size, size, glyph});
    if (!enabled)
        ImGui::EndDisabled();
    return clicked && enabled;
}

// The document actions' buttons: the icon, and the name unless the row is too narrow for it.
constexpr char32_t translate_icon = 0xE4A2;
constexpr char32_t transliterate_icon = 0xE6EE;
// The compact form is the icon alone. `document_actions_width` measures the full form, so both
// must go on building their labels here.
std::string action_label(const context::AppCtx& ctx, char32_t icon, std::string_view key, bool compact) {
    return compact ? widgets::glyph(icon) : widgets::glyph(icon) + "  " + ctx.t(key);
}

// 9 points wide and as high as the row, with the line over its middle 24 points.
void separator(ui::Ui& ui, float height) {
    // The position is read before the `Dummy` reserves the space, because the line is drawn into
    // that space afterwards. Flooring and adding 0.5 puts the line on a pixel centre: at x = 100
    // and scale 1 it gives 104.5. With a height of 34 the line starts 5 below the top and is 24
    // long; with a height of 20 it starts at the top and is 20 long.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(ui.px(9), height));
    const auto& stroke = ui.visuals().noninteractive.border;
    const float x = std::floor(at.x + ui.px(4.5f)) + 0.5f;
    const float top = at.y + std::max(0.0f, (height - ui.px(24)) / 2);
    ImGui::GetWindowDrawList()->AddLine(ImVec2(x, top), ImVec2(x, top + std::min(height, ui.px(24))),
                                        widgets::packed(stroke.colour), std::max(stroke.width, 1.0f));
}

void text_label(ui::Ui& ui, std::string_view id, const std::string& text, std::optional<ImU32> colour = {},
                std::string_view tooltip = {}) {
    // The text is registered with the fonts before it is drawn, as is done for the other labels
    // here. It is drawn unformatted, and the tooltip goes through "%s", so a percent sign in a
    // file name or translation is not read as a format.
    ui.fonts().add_text(text);
    ImGui::AlignTextToFramePadding();
    if (colour)
        ImGui::PushStyleColor(ImGuiCol_Text, *colour);
    ImGui::TextUnformatted(text.c_str());
    if (colour)
        ImGui::PopStyleColor();
    if (!tooltip.empty() && ImGui::IsItemHovered()) {
        ui.fonts().add_text(tooltip);
        ImGui::SetTooltip("%s", std::string(tooltip).c_str());
    }
    ui.probes().record({std::string(id), ui::Role::Text, text, widgets::item_rect()});
}

// The text plus the frame padding on both sides, as ImGui sizes a button: a text 60 wide with a
// padding of 8 gives 76. The font must be the one the button is drawn with, so the strong
// Translate label passes its own.
float text_button_width(std::string_view text, ImFont* font = nullptr) {
    const ImVec2 size = widgets::text_size(font ? font : ImGui::GetFont(), text);
    return size.x + 2 * ImGui::GetStyle().FramePadding.x;
}

// Rounded to whole percents for display only: 1.1 shows as 110%, and a further step to 1.21 as
// 121%.
std::string zoom_text(float zoom) { return fmt::format("{:.0f}%", zoom * 100); }

// The tooltip with the binding's written form, when there is one.
std::string with_binding(const context::AppCtx& ctx, std::string_view key, ScreenAction action) {
    return ribbon::Bar::tip(ctx.i18n, key, shortcuts::screen_shortcut(action));
}

// Only A to Z change, so "JPG" becomes "jpg" and the bytes of multi-byte UTF-8 characters stay as
// they are.
std::string lower_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A picture past the cap is told by its own notice (none), anything else
// that is not a file to read by its error.
core::Result<std::optional<std::vector<std::byte>>> read_image(const fs::path& path) {
    // The outcome has three forms: the bytes, an empty optional for a picture over the cap, or an
    // error. `poll_image` tells them apart in the same way.
    auto read = core::disk::read_input_file(path, max_image_bytes);
    if (read)
        return std::optional<std::vector<std::byte>>(std::move(*read));
    std::error_code ec;
    // Reached only after the read failed, to find out whether size was the reason. `file_size`
    // returns the largest possible number when it fails, which would pass the comparison, so `!ec`
    // keeps such a file an ordinary error. A file of exactly the cap is not too large.
    if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) > max_image_bytes && !ec)
        return std::optional<std::vector<std::byte>>();
    return core::fail(std::move(read).error());
}

} // namespace

// Collects the frame's key requests in one place without acting on them; `handle_keys` does that.
// The combination with Shift is asked for before plain Ctrl+S.
KeyRequests read_keys(ui::KeyEvents& keys) {
    KeyRequests requests;
    requests.save_as = keys.take_combination(Key::S, Mods::Ctrl | Mods::Shift);
    requests.save = keys.take_combination(Key::S, Mods::Ctrl);
    // The keypad key is asked for only when the main key was not pressed, so one call reports at
    // most one step in each direction.
    requests.zoom_in = keys.take_combination(Key::Equal, Mods::Ctrl);
    if (!requests.zoom_in)
        requests.zoom_in = keys.take_combination(Key::KeypadAdd, Mods::Ctrl);
    requests.zoom_out = keys.take_combination(Key::Minus, Mods::Ctrl);
    if (!requests.zoom_out)
        requests.zoom_out = keys.take_combination(Key::KeypadSubtract, Mods::Ctrl);
    requests.escape = keys.pressed(Key::Escape);
    requests.actions = shortcuts::screen_actions(keys);
    return requests;
}

// Falls back to the code itself when the list has no such language, so the status bar always has
// something to show for the current speller.
std::string language_name(const std::vector<spell::SpellLanguage>& languages, std::string_view code) {
    for (const auto& language : languages)
        if (language.code == code)
            return language.name;
    return std::string(code);
}

void EditorScreen::handle_keys(ui::Ui& ui, context::AppCtx& ctx) {
    const KeyRequests requests = read_keys(ui.keys());
    auto& dialogs = ui.platform().dialogs();
    // Save As wins when both were requested, so one frame never starts both.
    if (requests.save_as)
        save_as(ctx, dialogs);
    else if (requests.save)
        save(ctx, dialogs);
    for (const ScreenAction action : requests.actions)
        screen_action(action, ctx);
    // The body is looked up only now, after saving and the screen actions have run. Escape closes
    // the find bar only when no dialog is up, including a link dialog that a key opened just
    // above.
    if (app::editor::EditorBody* body = editor_body()) {
        // The query, the replacement and the options stay for the next time.
        if (requests.escape && !m_dialog && m_find.open)
            m_find.close(*body);
        if (requests.zoom_in)
            body->set_zoom(body->zoom() * 1.1f);
        if (requests.zoom_out)
            body->set_zoom(body->zoom() / 1.1f);
    }
}

// The one place where these actions are carried out, whether they came from the keys or from a
// ribbon button.
void EditorScreen::screen_action(ScreenAction action, context::AppCtx& ctx) {
    switch (action) {
    case ScreenAction::Link:
        // The link dialog starts from the caret's current state. With another kind of body, or a
        // rich one that takes no edits, the request is dropped.
        if (auto* rich = std::get_if<RichBody>(&m_body); rich && (*rich)->takes_edits())
            m_dialog = app::editor::dialogs::LinkDialog::create((*rich)->caret());
        break;
    case ScreenAction::Print: print(ctx); break;
    // Find leaves the replace row as it was: after a replace, find shows it too.
    case ScreenAction::Find: m_find.open_with(false); break;
    case ScreenAction::Replace: m_find.open_with(true); break;
    }
}

// Carries out what the ribbon returned, in order. Actions on the document are skipped when the
// body is not rich, while spelling and navigation work without one.
void EditorScreen::apply_ribbon(std::vector<ribbon::RibbonAction> actions, context::AppCtx& ctx,
                                platform::FileDialogs& dialogs) {
    namespace action = ribbon::action;
    namespace dialog = app::editor::dialogs;
    for (auto& next : actions) {
        // Looked up again for each action, since an earlier one in the list may have replaced the
        // body and left an older pointer dangling.
        auto* rich = std::get_if<RichBody>(&m_body);
        if (auto* command = std::get_if<rich::Command>(&next)) {
            if (rich)
                (*rich)->apply(std::move(*command));
        } else if (const auto* screen = std::get_if<action::Screen>(&next)) {
            screen_action(screen->action, ctx);
        } else if (std::holds_alternative<action::PageSetup>(next)) {
            if (rich) {
                const auto& section = (*rich)->document().section;
                m_dialog = dialog::PageSetupDialog::create(section.page, section.first.has_value());
            }
        } else if (std::holds_alternative<action::ParagraphDialog>(next)) {
            if (rich)
                m_dialog = dialog::ParagraphDialog::create((*rich)->ribbon_format());
        } else if (std::holds_alternative<action::WordCount>(next)) {
            open_word_count();
        } else if (std::holds_alternative<action::InsertImage>(next)) {
            insert_image(ctx, dialogs);
        } else if (auto* language = std::get_if<action::SpellLanguage>(&next)) {
            // The code is copied first because it is still needed after the calls that change the
            // speller's state.
            const std::string code = language->code;
            ctx.spell.set_language(code);
            // Turning it on marks the settings changed and loads the dictionary.
            ctx.spell.set_enabled(true);
            // A chosen language whose dictionary is offered but not installed is fetched as well,
            // so picking it in the ribbon is enough.
            for (const auto& offered : ctx.spell.languages())
                if (offered.code == code && !offered.installed)
                    ctx.spell.install(code);
        } else if (const auto* spelling = std::get_if<action::ToggleSpelling>(&next)) {
            ctx.spell.set_enabled(spelling->on);
        } else if (std::holds_alternative<action::Dictionaries>(next)) {
            ctx.navigate(route::Route::Models, {});
        }
    }
}

void EditorScreen::open_word_count() {
    auto* rich = std::get_if<RichBody>(&m_body);
    if (!rich)
        return;
    // The caret info is taken once and serves both the page count and the selected text. The page
    // count is raised to at least 1, so the dialog never shows zero pages.
    const rich::CaretInfo caret = (*rich)->caret();
    // The editor keeps the document's figures per edit count: opening the dialog again rescans nothing.
    app::editor::dialogs::WordCount count{std::nullopt, (*rich)->stats(), std::max<std::size_t>(caret.pages, 1)};
    // Without a selection the field stays empty rather than holding zeros. Only the selected text
    // is counted here.
    if (!caret.selected_text.empty())
        count.selection = core::document::edit::stats(caret.selected_text);
    m_dialog = std::move(count);
}

void EditorScreen::insert_image(context::AppCtx& ctx, platform::FileDialogs& dialogs) {
    // The kind of body is noted before the file dialog opens, and a picture chosen for any other
    // body is dropped.
    const bool rich_before = std::holds_alternative<RichBody>(m_body);
    static constexpr files::FileKind images[] = {files::FileKind::Image};
    auto chosen = widgets::file_picker::pick_files(dialogs, ctx.i18n, images, false);
    if (chosen.empty() || !rich_before)
        return;
    fs::path path = std::move(chosen.front());
    // The extension loses its dot and is put in lower case, so "Photo.PNG" is passed on as "png".
    // A file without an extension gives an empty string, and the guard keeps `erase` off it.
    std::string extension = path.extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    // Read on a job thread: a large file on a slow disk would stop the window.
    auto job = ctx.jobs.spawn(gated([path](core::JobContext&) { return read_image(path); }));
    // The stamp taken here is compared in `poll_image`, so the picture cannot land in a document
    // that has changed places with this one. Choosing another picture before the first has arrived
    // replaces the waiting one.
    m_inserting_image = InsertingImage{std::move(job), stamp(), lower_ascii(std::move(extension))};
}

// Finishes what `insert_image` started. Until the job has a result this returns at once, leaving
// the handle in place for the next call.
void EditorScreen::poll_image(context::AppCtx& ctx) {
    if (!m_inserting_image)
        return;
    m_inserting_image->job.poll();
    // The result is nested: the outer optional says whether the job is done, the `Result` inside
    // whether the read worked, and the innermost optional is empty for a picture over the cap.
    // Hence the one, two and three stars below.
    auto result = m_inserting_image->job.take_result();
    if (!result)
        return;
    // Moved out and reset before anything else, so each return below leaves no finished insertion
    // behind.
    InsertingImage done = std::move(*m_inserting_image);
    m_inserting_image.reset();
    // A read error is reported even when the document has changed meanwhile. The notice about size
    // comes after the stamp check, so it appears only for the document the picture was meant for.
    if (!*result) {
        ctx.report(result->error());
        return;
    }
    auto* rich = std::get_if<RichBody>(&m_body);
    if (done.stamp != stamp() || !rich)
        return;
    if (!**result) {
        ctx.notify(context::ToastKind::Error, "editor.image_too_large");
        return;
    }
    (*rich)->apply(rich::command::InsertImage{std::move(***result), std::move(done.extension)});
}

void EditorScreen::show_dialog(ui::Ui& ui, context::AppCtx& ctx) {
    if (!m_dialog)
        return;
    // The dialog only returns commands; it does not touch the document itself. `Keep` means it is
    // still open and will be shown again in the next frame.
    auto outcome = app::editor::dialogs::show(*m_dialog, ui, "editor.dialog", ctx.i18n);
    if (outcome.kind == app::editor::dialogs::Outcome::Keep)
        return;
    // Closed before its commands are applied, and for every outcome other than `Keep`. If the body
    // is no longer rich, the commands are dropped with it.
    m_dialog.reset();
    if (auto* rich = std::get_if<RichBody>(&m_body))
        for (auto& command : outcome.commands)
            (*rich)->apply(std::move(command));
}

// ---- Toolbars ----

void EditorScreen::toolbar(ui::Ui& ui, context::AppCtx& ctx) {
    // This spacing must be popped on both paths: before the ribbon body in the rich branch, and at
    // the end for the other bodies.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ui.px(4), ImGui::GetStyle().ItemSpacing.y));
    if (auto* rich = std::get_if<RichBody>(&m_body)) {
        rich_toolbar(ui, ctx, (*rich)->caret().in_table);
        ImGui::PopStyleVar();
        // The dividing line runs through the middle of a strip 6 points high, which the `Dummy`
        // below reserves.
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const float width = ImGui::GetContentRegionAvail().x;
        ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x, at.y + ui.px(3)), ImVec2(at.x + width, at.y + ui.px(3)),
                                            widgets::packed(ui.visuals().noninteractive.border.colour), ui.px(1));
        ImGui::Dummy(ImVec2(width, ui.px(6)));
        ribbon::SpellView spell{ctx.spell.languages(), ctx.spell.effective_language(), ctx.spell.enabled,
                                ctx.spell.status()};
        // A button of the row (Home, Open) may have closed the document.
        std::vector<ribbon::RibbonAction> actions;
        if (auto* still = std::get_if<RichBody>(&m_body))
            actions = m_ribbon.body(ui, ctx.i18n, **still, spell);
        // Applied only after the ribbon has been drawn, so no action can replace the document
        // while its ribbon still refers to it.
        apply_ribbon(std::move(actions), ctx, ui.platform().dialogs());
        return;
    }
    other_toolbar(ui, ctx);
    ImGui::PopStyleVar();
}

// The file buttons shared by both toolbars; `place` decides how each joins the row. It is called
// right before each item, so the ones left out leave no gap.
void EditorScreen::file_controls(ui::Ui& ui, context::AppCtx& ctx, const std::function<void(float)>& place) {
    auto& dialogs = ui.platform().dialogs();
    place(ui.px(34));
    if (tool(ui, "editor.home", 0xE2C2, ctx.t("office_editor.home"), true, false))
        request(CloseRequest{}, ctx, &dialogs);
    place(ui.px(34));
    if (tool(ui, "editor.open", 0xE256, ctx.t("viewer.open"), true, false))
        request(PickRequest{}, ctx, &dialogs);
    place(ui.px(34));
    // The button looks selected while there are unsaved changes and is disabled while a save is
    // running.
    if (tool(ui, "editor.save", 0xE248, ctx.t("editor.save"), !m_saving, has_unsaved_changes()))
        save(ctx, dialogs);
    place(ui.px(34));
    if (tool(ui, "editor.save_as", 0xEAF4, ctx.t("editor.save_as"), !m_saving, false))
        save_as(ctx, dialogs);
    // Looked at only now: Home or Open may just have closed the document.
    if (std::holds_alternative<RichBody>(m_body)) {
        place(ui.px(34));
        if (tool(ui, "editor.export_pdf", 0xE702, ctx.t("editor.export_pdf"), !m_saving, false))
            export_pdf(ctx, dialogs);
        place(ui.px(34));
        if (tool(ui, "editor.print", 0xE3DC, with_binding(ctx, "editor.print", ScreenAction::Print), !m_printing,
                 false))
            print(ctx);
    }
    if (m_saving || m_printing) {
        place(ui.px(34));
        // The first `Dummy` takes the space, then the cursor moves inside it for the spinner. The
        // second `Dummy` at the same spot makes the whole box the last item again, so the next
        // item follows the box and the probe records its rectangle.
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::Dummy(ImVec2(ui.px(24), ui.px(34)));
        ImGui::SetCursorScreenPos(ImVec2(at.x + ui.px(4), at.y + ui.px(9)));
        ui::spinner(ui, ui.px(8), widgets::packed(ui.visuals().accent));
        ImGui::SetCursorScreenPos(at);
        ImGui::Dummy(ImVec2(ui.px(24), ui.px(34)));
        ui.probes().record({"editor.busy", ui::Role::Panel, "", widgets::item_rect()});
    }
}

void EditorScreen::export_pdf(context::AppCtx& ctx, platform::FileDialogs& dialogs) {
    const fs::path source = m_path ? *m_path : fs::path(ctx.t("office_editor.untitled"));
    // Suggests the document's own folder and name with a new extension: "/docs/report.v2.docx"
    // gives "/docs/report.v2.pdf". A document without a path has no parent folder, so only the
    // translated untitled name is suggested.
    const fs::path suggested = source.parent_path() / (source.stem().string() + ".pdf");
    static constexpr files::FileKind pdf[] = {files::FileKind::Pdf};
    // A cancelled dialog returns nothing, and no export starts.
    if (auto chosen = widgets::file_picker::save_file(dialogs, ctx.i18n, pdf, suggested))
        save_to(*chosen, SaveFormat::pdf(), false, ctx);
}

void EditorScreen::find_button(ui::Ui& ui, context::AppCtx& ctx) {
    if (tool(ui, "editor.find", 0xE30C, with_binding(ctx, "editor.find", ScreenAction::Find), true, m_find.open))
        m_find.open_with(false);
}

// Works as a toggle: an open panel is closed and nothing else happens. Otherwise the document goes
// to the panel when its file can be translated as a file, or else as plain text to the text
// translation page.
void EditorScreen::translate_action(context::AppCtx& ctx) {
    if (m_translate_panel) {
        m_translate_panel.reset();
        return;
    }
    // True for a file opened natively, or imported with `legacy` equal to 0. Any other way of
    // opening leaves it false, as does having no record of one, and the document then takes the
    // plain text route.
    const bool own_file = m_opened_as && (std::holds_alternative<OpenedNative>(*m_opened_as) ||
                                          (std::holds_alternative<OpenedImported>(*m_opened_as) &&
                                           std::get<OpenedImported>(*m_opened_as).legacy == 0));
    // The panel is given the path, so all three are required: a path, a file of the right origin,
    // and a supported format.
    if (m_path && own_file && core::doc_translate::supports(*m_path)) {
        doc_translate::CtxPanelHost host(ctx);
        m_translate_panel = std::make_unique<doc_translate::DocTranslatePanel>(*m_path, host);
        return;
    }
    // Sends the text the body holds now, including edits that were not saved.
    if (app::editor::EditorBody* body = editor_body())
        ctx.navigate_with(route::Route::TextTranslate, {}, context::Intent{context::Intent::Text{body->plain_text()}});
}

// The width of the row with full labels, measured before anything is drawn so that `rich_toolbar`
// can choose the compact form. Labels, fonts, the gap of 4 and the 20 for the spinner must match
// what `document_actions` draws, or the choice will be off.
float EditorScreen::document_actions_width(ui::Ui& ui, context::AppCtx& ctx) const {
    const float gap = ui.px(4);
    const std::string translate = action_label(ctx, translate_icon, "viewer.action_translate", false);
    const std::string convert = action_label(ctx, transliterate_icon, "ocr.transliterate", false);
    ui.fonts().add_text(translate);
    ui.fonts().add_text(convert);
    return text_button_width(translate, theme::strong_font(ui, ui::text_size::button)) + gap +
           text_button_width(convert) + (m_transliterating ? gap + ui.px(20) : 0);
}

// The row runs from right to left, so what is drawn first stands furthest right: Translate, then
// the conversion menu, then the spinner. The caller goes on with the same `row` to add its own
// buttons.
void EditorScreen::document_actions(ui::Ui& ui, context::AppCtx& ctx, ui::Row& row, bool compact) {
    const float height = std::max(ui.px(34), ImGui::GetFrameHeight());
    // 1. Translate: white strong text on the accent.
    {
        const std::string label = action_label(ctx, translate_icon, "viewer.action_translate", compact);
        ui.fonts().add_text(label);
        ImFont* strong = theme::strong_font(ui, ui::text_size::button);
        // Measured in the strong font that is pushed below. The row needs the exact width to place
        // an item by its right edge.
        row.next(text_button_width(label, strong));
        const ImU32 accent = widgets::packed(ui.visuals().accent);
        ImGui::PushStyleColor(ImGuiCol_Button, accent);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, widgets::packed(widgets::accent_at(ui, 90)));
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, widgets::packed(widgets::accent_at(ui, 80)));
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 255, 255, 255));
        ImGui::PushFont(strong);
        // The part after "##" gives ImGui a fixed id without being shown, so the button keeps its
        // identity when the label switches to the compact form or another language.
        const bool clicked = ImGui::Button((label + "##editor.translate").c_str(), ImVec2(0, height));
        ImGui::PopFont();
        ImGui::PopStyleColor(4);
        // In the compact form the name is missing from the button, so the tooltip puts it on a
        // line above the hint.
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", (compact ? ctx.t("viewer.action_translate") + "\n" : std::string()).append(
                                        ctx.t("viewer.action_translate_hint")).c_str());
        ui.probes().record({"editor.translate", ui::Role::Button, label, widgets::item_rect(), true,
                            ImGui::IsItemHovered(), ImGui::IsItemActive(), m_translate_panel != nullptr});
        if (clicked)
            translate_action(ctx);
    }
    // 2. Latin ↔ Cyrillic, a menu of the conversions.
    std::optional<core::translate::Transliteration> chosen;
    {
        app::editor::EditorBody* body = editor_body();
        // Conversion needs an editable body and no other conversion running. The body is looked up
        // after the Translate click was handled.
        const bool enabled = !m_transliterating && body && !body->read_only();
        const std::string label = action_label(ctx, transliterate_icon, "ocr.transliterate", compact);
        ui.fonts().add_text(label);
        row.next(text_button_width(label));
        if (!enabled)
            ImGui::BeginDisabled();
        const bool clicked = ImGui::Button((label + "##editor.transliterate").c_str(), ImVec2(0, height));
        if (!enabled)
            ImGui::EndDisabled();
        // A disabled item does not count as hovered by default. The flag keeps the name readable
        // when only the greyed icon is shown.
        if (compact && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip("%s", ctx.t("ocr.transliterate").c_str());
        ui.probes().record({"editor.transliterate", ui::Role::Button, label, widgets::item_rect(), enabled,
                            ImGui::IsItemHovered(), ImGui::IsItemActive()});
        if (clicked && enabled)
            ImGui::OpenPopup("editor.transliterate_menu");
        // Opens the menu below the button, at its left edge. ImGui applies this to the next window
        // begun, so it must come before `BeginPopup` and while the button is still the last item.
        ImGui::SetNextWindowPos(ImVec2(ImGui::GetItemRectMin().x, ImGui::GetItemRectMax().y));
        if (ImGui::BeginPopup("editor.transliterate_menu")) {
            const auto choices = widgets::script::transliteration_choices({});
            for (std::size_t i = 0; i < choices.size(); ++i) {
                const std::string entry = widgets::script::direction_label(ctx.i18n, choices[i].language, choices[i].from);
                ui.fonts().add_text(entry);
                const std::string id = fmt::format("editor.transliterate.{}", i);
                if (ImGui::Selectable((entry + "##" + id).c_str())) {
                    chosen = choices[i];
                    ImGui::CloseCurrentPopup();
                }
                ui.probes().record({id, ui::Role::Button, entry, widgets::item_rect()});
            }
            ImGui::EndPopup();
        }
    }
    // 3. The running conversion.
    if (m_transliterating) {
        row.next(ui.px(20));
        // The spinner is centred by moving the cursor, then a `Dummy` over the full height takes
        // its place as the item that the tooltip and the probe refer to.
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::SetCursorScreenPos(ImVec2(at.x + ui.px(2), at.y + (height - ui.px(16)) / 2));
        ui::spinner(ui, ui.px(8), widgets::packed(ui.visuals().accent));
        ImGui::SetCursorScreenPos(at);
        ImGui::Dummy(ImVec2(ui.px(20), height));
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", ctx.t("ocr.transliterating").c_str());
        ui.probes().record({"editor.transliterating", ui::Role::Panel, "", widgets::item_rect()});
    }
    // Carried out after the popup and the row are finished, so starting the conversion cannot
    // disturb the `Begin` and `End` pairs above.
    if (chosen)
        transliterate(*chosen, ctx);
}

void EditorScreen::rich_toolbar(ui::Ui& ui, context::AppCtx& ctx, bool in_table) {
    // The row is filled from both ends, so its starting point is kept: first the file controls and
    // tabs from the left, then the cursor returns here for the actions from the right.
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float row_height = ui.px(34);
    Place place{false};
    // `std::ref` matters: a `std::function` would otherwise keep its own copy of `place`. The flag
    // here would still be set, and the separator would begin a new line instead of following the
    // file buttons.
    file_controls(ui, ctx, std::ref(place));
    place(ui.px(9));
    separator(ui, row_height);
    place(0);
    // The tab strip, centred in the row.
    const ImVec2 tabs_at = ImGui::GetCursorScreenPos();
    // Centres the strip of 26 points in the row of 34, which puts it 4 points down.
    ImGui::SetCursorScreenPos(ImVec2(tabs_at.x, start.y + std::max(0.0f, (row_height - ui.px(26)) / 2)));
    m_ribbon.tabs(ui, ctx.i18n, in_table);
    // Read straight after the tabs, while the last item is still one of theirs.
    const float tabs_right = ImGui::GetItemRectMax().x;
    // Right to left from the right edge: document actions, then the assistant.
    ImGui::SetCursorScreenPos(start);
    // The available width counts from the cursor, so this is correct only after the cursor has
    // gone back to `start`.
    const float right = start.x + ImGui::GetContentRegionAvail().x;
    // The last term is the room for the find and assistant buttons, each 34 wide with a gap of 4,
    // so 76 in all. At scale 1, tabs ending at 700 and actions 260 wide need 700 + 12 + 260 + 76 =
    // 1048. A right edge at 1048 still keeps the names, one at 1040 leaves only the icons.
    const bool compact = tabs_right + ui.px(12) + document_actions_width(ui, ctx) + 2 * ui.px(4 + 34) > right;
    ui::Row row(ui::Direction::RightToLeft, ui.px(4));
    document_actions(ui, ctx, row, compact);
    row.next(ui.px(34));
    find_button(ui, ctx);
    row.next(ui.px(34));
    // A second click closes the assistant by destroying its panel, so a later click starts with a
    // new one.
    if (tool(ui, "editor.assist", 0xE6A2, ctx.t("assist.title"), true, m_assist.has_value())) {
        if (m_assist)
            m_assist.reset();
        else
            m_assist.emplace(widgets::assist_panel::Editor::Word);
    }
    // Items placed from the right leave the cursor somewhere in the row, so it is set below by
    // hand. The empty `Dummy` is there because ImGui extends the window's content by items, not by
    // cursor moves.
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + row_height));
    ImGui::Dummy(ImVec2(0, 0));
}

void EditorScreen::other_toolbar(ui::Ui& ui, context::AppCtx& ctx) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    // This row may wrap, unlike the rich one, so each width passed to `place` decides whether the
    // item still fits.
    Place place{true};
    file_controls(ui, ctx, std::ref(place));
    place(ui.px(9));
    separator(ui, ui.px(34));
    if (auto* plain = std::get_if<PlainBodyPtr>(&m_body)) {
        auto& body = **plain;
        // A working copy: the buttons change it, and the body is told once afterwards, only if
        // something differs. The table preview is offered only for text that has a delimiter.
        auto toggles = body.toggles();
        place(ui.px(34));
        if (tool(ui, "editor.wrap", 0xEC96, ctx.t("editor.wrap"), true, toggles.wrap))
            toggles.wrap = !toggles.wrap;
        place(ui.px(34));
        if (tool(ui, "editor.monospace", 0xE1BC, ctx.t("editor.monospace"), true, toggles.monospace))
            toggles.monospace = !toggles.monospace;
        if (body.has_delimiter()) {
            place(ui.px(34));
            if (tool(ui, "editor.table_preview", 0xE476, ctx.t("editor.table_preview"), true, toggles.table_preview))
                toggles.table_preview = !toggles.table_preview;
        }
        if (toggles != body.toggles())
            body.set_toggles(toggles);
        place(ui.px(9));
        separator(ui, ui.px(34));
    }
    place(ui.px(34));
    find_button(ui, ctx);
    if (app::editor::EditorBody* body = editor_body()) {
        place(ui.px(34));
        if (tool(ui, "editor.zoom_out", 0xE30E, ctx.t("viewer.zoom_out"), true, false))
            body->set_zoom(body->zoom() / 1.1f);
        const std::string value = zoom_text(body->zoom());
        // A minimum width keeps the zoom buttons from shifting when the value goes from 90% to
        // 100%; a longer text still widens the button.
        const float width = std::max(ui.px(52), text_button_width(value));
        place(width);
        ui.fonts().add_text(value);
        const bool reset = ImGui::Button((value + "##editor.zoom_value").c_str(), ImVec2(width, ui.px(34)));
        ui.probes().record({"editor.zoom_value", ui::Role::Button, value, widgets::item_rect(), true,
                            ImGui::IsItemHovered(), ImGui::IsItemActive()});
        if (reset)
            body->set_zoom(1.0f);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", ctx.t("viewer.zoom_reset").c_str());
        place(ui.px(34));
        if (tool(ui, "editor.zoom_in", 0xE310, ctx.t("viewer.zoom_in"), true, false))
            body->set_zoom(body->zoom() * 1.1f);
    }
    // The document actions at the right end of the first line.
    const ImVec2 end = ImGui::GetCursorScreenPos();
    // The lower edge of the last button, taken before the document actions become the last item.
    // If the row wrapped, this includes the extra lines: with a start at 100, rows of 34 and a gap
    // of 4, the second line ends at 172, and the body begins there instead of at 134.
    const float bottom = std::max(ImGui::GetItemRectMax().y, start.y + ui.px(34));
    ImGui::SetCursorScreenPos(start);
    ui::Row row(ui::Direction::RightToLeft, ui.px(4));
    document_actions(ui, ctx, row, false);
    (void)end;
    ImGui::SetCursorScreenPos(ImVec2(start.x, bottom));
    ImGui::Dummy(ImVec2(0, 0));
}

// ---- Status bar ----

void EditorScreen::status_bar(ui::Ui& ui, context::AppCtx& ctx) {
    // Draws from the left the labels about the file and its state, then the figures, with the zoom
    // controls at the right for a rich body. Each early return must pop the spacing pushed below.
    app::editor::EditorBody* body = editor_body();
    auto* rich = std::get_if<RichBody>(&m_body);
    auto* plain = std::get_if<PlainBodyPtr>(&m_body);
    const ImU32 accent = widgets::packed(ui.visuals().accent);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ui.px(10), ImGui::GetStyle().ItemSpacing.y));
    const ImVec2 start = ImGui::GetCursorScreenPos();
    text_label(ui, "editor.status.name",
               widgets::glyph(0xE23A) + "  " + (m_path ? files::file_name(*m_path) : std::string()));
    if (body && body->is_dirty()) {
        ImGui::SameLine();
        text_label(ui, "editor.status.edited", ctx.t("editor.edited"), accent);
    }
    if (m_opened_as && std::holds_alternative<OpenedImported>(*m_opened_as)) {
        ImGui::SameLine();
        text_label(ui, "editor.status.imported", ctx.t("editor.imported"), std::nullopt, ctx.t("editor.imported_hint"));
    }
    if (!m_preserved.empty()) {
        ImGui::SameLine();
        text_label(ui, "editor.status.preserved", widgets::glyph(0xE2CE) + "  " + ctx.t("office_editor.preserved"),
                   std::nullopt, ctx.t("office_editor.preserved_hint"));
    }
    if (plain) {
        static constexpr std::string_view endings[] = {"LF", "CRLF", "CR"};
        const auto& format = (*plain)->file_encoding();
        // The line ending selects the name by its number, so 1 gives "CRLF". The limit of 2 keeps
        // any larger value inside the array.
        const std::string label = core::text::label(format) + " \u00B7 " +
                                  std::string(endings[std::min<std::size_t>(static_cast<std::size_t>(format.line_ending), 2)]);
        ImGui::SameLine();
        if (ui::button(ui, "editor.encoding", label))
            ImGui::OpenPopup("editor.encoding_menu");
        if (ImGui::BeginPopup("editor.encoding_menu")) {
            if (auto reopen = encoding_menu(ui, ctx, **plain))
                reopen_with(*reopen);
            ImGui::EndPopup();
        }
    }
    // The encoding menu may have replaced the plain body.
    body = editor_body();
    // After the menu there may be no body at all. `plain` is not used past this point, because it
    // may refer to the body that was replaced.
    if (!body) {
        ImGui::PopStyleVar();
        return;
    }
    if (body->read_only()) {
        ImGui::SameLine();
        text_label(ui, "editor.status.read_only", widgets::glyph(0xE308) + "  " + ctx.t("editor.read_only"));
    }
    const auto stats = body->stats();
    const std::string counts = ctx.i18n.tf("editor.stats", {{"words", std::to_string(stats.words)},
                                                            {"chars", std::to_string(stats.chars)}});
    // For other bodies the counts are plain text at the right end, measured first because the row
    // places items by their width. This branch is also where a frame ends in which the encoding
    // menu was used, since `rich` was null then.
    if (!rich) {
        ui.fonts().add_text(counts);
        ImGui::SetCursorScreenPos(start);
        ui::Row row(ui::Direction::RightToLeft, ui.px(8));
        row.next(widgets::text_size(ImGui::GetFont(), counts).x);
        text_label(ui, "editor.status.stats", counts);
        row.end();
        ImGui::PopStyleVar();
        return;
    }
    auto& editor = **rich;
    const rich::CaretInfo caret = editor.caret();
    ImGui::SameLine();
    text_label(ui, "editor.status.page", ctx.i18n.tf("editor.page_of", {{"current", std::to_string(caret.page)},
                                                                        {"total", std::to_string(caret.pages)}}));
    ImGui::SameLine();
    // The click is only remembered here and acted on at the end, once the bar is drawn and the
    // style restored.
    bool word_count = ui::button(ui, "editor.status.stats", counts);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", ctx.t("editor.word_count").c_str());
    // The language button appears only while there is a current speller. It does not change the
    // language itself but brings the Review tab of the ribbon forward.
    if (const auto speller = ctx.spell.current()) {
        ImGui::SameLine();
        const std::string label = widgets::glyph(0xE606) + "  " + language_name(ctx.spell.languages(), speller->code());
        if (ui::button(ui, "editor.status.language", label))
            m_ribbon.tab = ribbon::RibbonTab::Review;
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", ctx.t("editor.spell_language").c_str());
    }
    // The zoom group starts again at the top of the bar, so the lower edge of the left part is
    // kept and the taller of the two decides where the next content begins.
    const float bottom = ImGui::GetItemRectMax().y;
    ImGui::SetCursorScreenPos(start);
    zoom_group(ui, ctx, editor);
    ImGui::SetCursorScreenPos(ImVec2(start.x, std::max(bottom, ImGui::GetCursorScreenPos().y)));
    ImGui::PopStyleVar();
    if (word_count)
        apply_ribbon({ribbon::action::WordCount{}}, ctx, ui.platform().dialogs());
}

// Laid out from the right: the zoom value, zoom in, the slider, zoom out, a separator, then the
// three view buttons. On screen they therefore read in the opposite order of the code.
void EditorScreen::zoom_group(ui::Ui& ui, context::AppCtx& ctx, rich::RichEditor& editor) {
    ui::Row row(ui::Direction::RightToLeft, ui.px(4));
    const float small = ui.px(22);
    // Vertically centred on the status bar's frame-high labels.
    const float offset = std::max(0.0f, (ImGui::GetFrameHeight() - small) / 2);
    // Takes a place in the row and lowers the button by `offset`: with a frame height of 30 and a
    // button of 22 it sits 4 lower.
    auto small_tool = [&](std::string_view id, char32_t icon, std::string_view key, bool selected) {
        row.next(small);
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + offset);
        return tool(ui, id, icon, ctx.t(key), true, selected, 22, 14);
    };
    const std::string value = zoom_text(editor.zoom());
    row.next(std::max(ui.px(44), text_button_width(value)));
    // Resets to 100%. Like the other direct zoom choices in this group, it also ends a fit mode,
    // so the multi-page button stops being selected.
    if (ui::button(ui, "editor.status.zoom", value)) {
        editor.set_zoom(1.0f);
        editor.set_zoom_fit(rich::ZoomFit::None);
    }
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", ctx.t("viewer.zoom_reset").c_str());
    if (small_tool("editor.status.zoom_in", 0xE3D4, "viewer.zoom_in", false)) {
        editor.set_zoom(editor.zoom() * 1.1f);
        editor.set_zoom_fit(rich::ZoomFit::None);
    }
    row.next(ui.px(110));
    ImGui::SetNextItemWidth(ui.px(110));
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + std::max(0.0f, (ImGui::GetFrameHeight() - ImGui::GetFrameHeight()) / 2));
    float zoom = editor.zoom();
    if (ImGui::SliderFloat("##editor.status.slider", &zoom, app::editor::min_zoom, app::editor::max_zoom, "")) {
        // ImGui lets a user Ctrl+click a slider and type a number, which may lie outside its ends,
        // so the value is clamped before use.
        editor.set_zoom(app::editor::clamp_zoom(zoom));
        editor.set_zoom_fit(rich::ZoomFit::None);
    }
    ui.probes().record({"editor.status.slider", ui::Role::Panel, zoom_text(editor.zoom()), widgets::item_rect()});
    if (small_tool("editor.status.zoom_out", 0xE32A, "viewer.zoom_out", false)) {
        editor.set_zoom(editor.zoom() / 1.1f);
        editor.set_zoom_fit(rich::ZoomFit::None);
    }
    row.next(ui.px(9));
    separator(ui, ImGui::GetFrameHeight());
    // Taken once before the view buttons, so all of them judge the same state even after one was
    // clicked. In web layout it is false whatever the fit mode is.
    const bool multi_before = !editor.web_layout() && editor.zoom_fit() == rich::ZoomFit::MultiPage;
    // Works as a toggle: a click in multi-page view ends the fit, and any other click leaves web
    // layout and turns the fit on.
    if (small_tool("editor.status.multi_page", 0xE546, "editor.zoom_multi_page", multi_before)) {
        editor.set_web_layout(false);
        editor.set_zoom_fit(multi_before ? rich::ZoomFit::None : rich::ZoomFit::MultiPage);
    }
    // Only switches the layout on; a second click has no further effect, and the way back is
    // through either of the other two view buttons.
    if (small_tool("editor.status.web", 0xE0F4, "editor.view_web", editor.web_layout()))
        editor.set_web_layout(true);
    // Selected when neither web layout nor multi-page view is on. Only the multi-page fit is ended
    // here, so a different fit mode survives the click.
    if (small_tool("editor.status.print_layout", 0xE23A, "editor.view_page", !editor.web_layout() && !multi_before)) {
        editor.set_web_layout(false);
        if (multi_before)
            editor.set_zoom_fit(rich::ZoomFit::None);
    }
    row.end();
}

} // namespace app::screens::editor
