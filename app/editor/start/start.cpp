/*
 * Draws the start page anew each frame and hands back the click, if there was one, as a
 * `StartAction`. `start_page` lays out a centred card, collects the results of one `family_row`
 * per document family and of `recent_rows`, and adds the open-file button itself. The enum values
 * of `Family` and `Template` index the tables here, so both must stay in step. Apart from the
 * drawing, `word_document` turns a template into paragraphs, and `RecentOffice` filters a list of
 * paths while limiting how often it goes to disk.
 */
#include "app/editor/start/start.hpp"

#include <algorithm>
#include <array>
#include <system_error>

#include <fmt/format.h>
#include <imgui.h>

#include "app/files/files.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/layout.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/ui.hpp"
#include "app/widgets/region.hpp"
#include "core/doc_translate/format.hpp"
#include "core/document/kind.hpp"

namespace app::editor::start {
namespace {

namespace doc = core::document;
namespace format = core::doc_translate::format;

// `key` is a translation key, not text to show; a Blank line's key is not looked up.
struct TemplateLine {
    Line kind;
    std::string_view key;
};

constexpr std::array<TemplateLine, 8> letter{{
    {Line::Right, "office_templates.letter_sender"},
    {Line::Right, "office_templates.letter_date"},
    {Line::Blank, ""},
    {Line::Body, "office_templates.letter_greeting"},
    {Line::Body, "office_templates.letter_body"},
    {Line::Blank, ""},
    {Line::Body, "office_templates.letter_closing"},
    {Line::Body, "office_templates.letter_signature"},
}};

constexpr std::array<TemplateLine, 9> report{{
    {Line::Title, "office_templates.report_title"},
    {Line::Heading, "office_templates.report_intro"},
    {Line::Body, "office_templates.report_intro_body"},
    {Line::Heading, "office_templates.report_findings"},
    {Line::Bullet, "office_templates.report_point_one"},
    {Line::Bullet, "office_templates.report_point_two"},
    {Line::Bullet, "office_templates.report_point_three"},
    {Line::Heading, "office_templates.report_conclusion"},
    {Line::Body, "office_templates.report_conclusion_body"},
}};

// Templates without word-processor lines, Blank as well as Budget and Contacts, give an empty
// span. The others point into constants, so the span stays valid after the return.
std::span<const TemplateLine> lines_of(Template kind) {
    switch (kind) {
    case Template::Letter: return letter;
    case Template::Report: return report;
    default: return {};
    }
}

doc::Paragraph paragraph_of(const i18n::I18n& i18n, const TemplateLine& line) {
    if (line.kind == Line::Blank)
        return doc::Paragraph{};
    doc::Paragraph paragraph = doc::Paragraph::plain(i18n.t(line.key));
    // Body has no case of its own: it keeps the paragraph's default format.
    switch (line.kind) {
    case Line::Title: paragraph.format.role = doc::Role::title(); break;
    case Line::Heading: paragraph.format.role = doc::Role::heading(1); break;
    case Line::Right: paragraph.format.align = doc::Align::Right; break;
    case Line::Bullet: paragraph.format.list = doc::ListItem{doc::ListKind::Bullet, 0, {}, {}, {}}; break;
    default: break;
    }
    return paragraph;
}

// The first three serve both the family headings and the recent file rows.
constexpr char32_t word_icon = 0xEB1E, slides_icon = 0xEB20, sheet_icon = 0xEB22, file_icon = 0xE23A;

char32_t format_icon(const fs::path& path) {
    auto package = format::from_path(path);
    if (!package)
        package = format::from_legacy_path(path);
    // Odf stands in when neither lookup knows the extension. It has no case below, so a text file,
    // for example, ends up with the general file icon.
    switch (package.value_or(format::DocFormat::Odf)) {
    case format::DocFormat::Word: return word_icon;
    case format::DocFormat::Presentation: return slides_icon;
    case format::DocFormat::Spreadsheet: return sheet_icon;
    default: return file_icon;
    }
}

ImU32 colour(ui::Premultiplied premultiplied) { return widgets::packed(premultiplied); }

// Draws at the cursor and then claims the same area with a Dummy, so that the next item is placed
// after the text. The position must be read before the Dummy moves the cursor, because the probe's
// rectangle is built from it.
void text(ui::Ui& ui, std::string_view id, std::string_view value, ImFont* font, ImU32 colour) {
    ui.fonts().add_text(value);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 size = widgets::text_size(font, value);
    widgets::draw_text(font, at, colour, value);
    ImGui::Dummy(size);
    ui.probes().record({std::string(id), ui::Role::Text, std::string(value),
                        widgets::rect_of(at, ImVec2(at.x + size.x, at.y + size.y))});
}

void separator_line(ui::Ui& ui) {
    widgets::move_down(ui.px(6));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    const auto& stroke = ui.visuals().noninteractive.border;
    ImGui::GetWindowDrawList()->AddLine(at, ImVec2(at.x + width, at.y), colour(stroke.colour), ui.px(1));
    // A draw list line takes no room in the layout; this reserves it.
    ImGui::Dummy(ImVec2(width, ui.px(1)));
    widgets::move_down(ui.px(6));
}

struct FamilyLook {
    Family family;
    char32_t icon;
    std::string_view heading;
};
// Rows stand in the order of the `Family` values, because `family_row` indexes by value and does
// not search the `family` field.
constexpr std::array<FamilyLook, 3> families{{
    {Family::Word, word_icon, "office.new_word"},
    {Family::Sheet, sheet_icon, "office.new_sheet"},
    {Family::Slides, slides_icon, "office.new_slides"},
}};

// Indexed by `Template` value: Budget is 3 and finds "office.template_budget". A new template
// needs an entry here and in `template_names`, or the lookup reads past the end.
constexpr std::array<std::string_view, 5> template_keys{"office.template_blank", "office.template_letter",
                                                        "office.template_report", "office.template_budget",
                                                        "office.template_contacts"};
// Untranslated parts of widget and probe ids, as in "start.sheet.budget", so these ids stay the
// same in every language.
constexpr std::array<std::string_view, 3> family_names{"word", "sheet", "slides"};
constexpr std::array<std::string_view, 5> template_names{"blank", "letter", "report", "budget", "contacts"};

} // namespace

doc::Document word_document(const i18n::I18n& i18n, Template kind) {
    std::vector<doc::Paragraph> paragraphs;
    for (const auto& line : lines_of(kind))
        paragraphs.push_back(paragraph_of(i18n, line));
    // Blank, and a template with no lines for a word processor, still gets one empty paragraph.
    if (paragraphs.empty())
        paragraphs.emplace_back();
    doc::Document document = doc::Document::from_paragraphs(std::move(paragraphs));
    document.origin = doc::DocFormat::Docx;
    return document;
}

bool is_office_file(const fs::path& path) {
    // A known extension settles the answer, so content detection runs only for the remaining
    // paths.
    if (format::from_path(path) || format::from_legacy_path(path))
        return true;
    using Kind = doc::DocumentKind::Kind;
    const Kind kind = doc::DocumentKind::detect(path).kind();
    return kind == Kind::Word || kind == Kind::Text || kind == Kind::LegacyWord;
}

// The reference is to a member that the next rescan overwrites, so a caller that keeps the list
// longer must copy it.
const std::vector<fs::path>& RecentOffice::entries(const std::vector<fs::path>& recent, Clock::time_point now) {
    // With a check at 10.0 s, a call at 11.9 s reuses the result and one at 12.0 s scans again. A
    // file deleted in between can stay listed until then.
    if (m_checked && recent == m_recent && now - *m_checked < keep)
        return m_entries;
    m_checked = now;
    m_recent = recent;
    m_entries.clear();
    for (const auto& path : recent) {
        // The limit counts accepted entries, not examined ones: if the first three paths are gone,
        // the next ones still fill the list up to eight.
        if (m_entries.size() == shown)
            break;
        // The `error_code` overloads report a failure instead of throwing, so a path whose status
        // cannot be read is skipped and the scan goes on.
        std::error_code ec;
        (void)fs::status(path, ec);
        if (ec || !fs::exists(path, ec))
            continue;
        if (is_office_file(path))
            m_entries.push_back(path);
    }
    return m_entries;
}

// Draws a heading and one button per offered template, wrapping onto further lines when the row is
// full.
std::optional<StartAction> family_row(ui::Ui& ui, const i18n::I18n& i18n, Family family,
                                      std::span<const Template> templates) {
    const auto& look = families[static_cast<std::size_t>(family)];
    const std::string family_name(family_names[static_cast<std::size_t>(family)]);
    text(ui, "start." + family_name, widgets::glyph(look.icon) + "  " + std::string(i18n.t(look.heading)),
         widgets::font_at(ui, ui::Family::Strong, 16), colour(ui.visuals().strong_text));
    widgets::move_down(ui.px(6));
    std::optional<StartAction> action;
    ImFont* font = widgets::font_at(ui, ui::Family::Proportional, 15);
    const ImU32 outline = colour(theme::accent(ui.visuals().dark));
    ui::WrappingRow row(ImGui::GetStyle().ItemSpacing);
    for (const Template kind : templates) {
        const auto index = static_cast<std::size_t>(kind);
        // The line break puts the icon above the template's name within one button label.
        const std::string label = widgets::glyph(kind == Template::Blank ? 0xE236 : 0xE23A) + "\n" +
                                  std::string(i18n.t(template_keys[index]));
        ui.fonts().add_text(label);
        const ImVec2 text_size = widgets::text_size(font, label);
        const ImVec2 padding = ImGui::GetStyle().FramePadding;
        // The tile has a minimum size and grows for long translations: where `ui.px(168)` is 168,
        // a text 200 wide with a padding of 8 gives max(168, 216) = 216. The row needs this size
        // before the button is drawn.
        const ImVec2 size(std::max(ui.px(168), text_size.x + 2 * padding.x),
                          std::max(ui.px(92), text_size.y + 2 * padding.y));
        row.next(size);
        const std::string id = "start." + family_name + "." + std::string(template_names[index]);
        ImGui::PushFont(font);
        // ImGui hides what follows "##" but counts it in the widget's identity. This keeps the
        // Blank buttons of the three families apart although their labels are equal.
        const bool clicked = ImGui::Button((label + "##" + id).c_str(), size);
        ImGui::PopFont();
        // Hover, rectangle and active state refer to the last item submitted, so they are read
        // before the next button.
        const bool hovered = ImGui::IsItemHovered();
        if (hovered)
            ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), outline, ui.px(8), 0,
                                                ui.px(1));
        ui.probes().record({id, ui::Role::Button, std::string(i18n.t(template_keys[index])), widgets::item_rect(), true, hovered,
                            ImGui::IsItemActive()});
        // The click is stored rather than returned, so the remaining buttons are still drawn and
        // the row is closed in this frame.
        if (clicked)
            action = NewDocument{family, kind};
    }
    row.end();
    return action;
}

std::optional<StartAction> recent_rows(ui::Ui& ui, const i18n::I18n& i18n, const std::vector<fs::path>& entries) {
    if (entries.empty())
        return std::nullopt;
    // "viewer.recent" reads "Recent PDFs"; these are office files.
    text(ui, "start.recent", i18n.t("home.recent"), widgets::font_at(ui, ui::Family::Strong, ui::text_size::body),
         colour(ui.visuals().strong_text));
    std::optional<StartAction> action;
    ImFont* font = widgets::font_at(ui, ui::Family::Proportional, ui::text_size::body);
    const std::string arrow = widgets::glyph(0xE06C);
    ui.fonts().add_text(arrow);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const fs::path& path = entries[i];
        const std::string label = widgets::glyph(format_icon(path)) + "  " + files::file_name(path);
        ui.fonts().add_text(label);
        // Files of the same name in different folders can have equal labels; the index gives each
        // row its own identity.
        ImGui::PushID(static_cast<int>(i));
        ImGui::PushStyleVar(ImGuiStyleVar_ButtonTextAlign, ImVec2(0.0f, 0.5f));
        ImGui::PushFont(font);
        const bool clicked = ImGui::Button(label.c_str(), ImVec2(ImGui::GetContentRegionAvail().x, ui.px(34)));
        ImGui::PopFont();
        ImGui::PopStyleVar();
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        const ImVec2 arrow_size = widgets::text_size(font, arrow);
        // Right-aligned inside the padding and centred in height: a row from 100 to 134 with an
        // arrow 14 high puts it at 110.
        widgets::draw_text(font,
                           ImVec2(max.x - arrow_size.x - ImGui::GetStyle().FramePadding.x,
                                  min.y + (max.y - min.y - arrow_size.y) / 2),
                           colour(ui.visuals().weak_text), arrow);
        const bool hovered = ImGui::IsItemHovered();
        // The label shows only the file name, so the tooltip gives the folder. Passing it through
        // "%s" keeps a percent sign in the path from being read as a format.
        if (hovered)
            ImGui::SetTooltip("%s", path.has_parent_path() ? path.parent_path().string().c_str() : "");
        ui.probes().record({fmt::format("start.recent.{}", i), ui::Role::Button, files::file_name(path),
                            widgets::item_rect(), true, hovered, ImGui::IsItemActive()});
        ImGui::PopID();
        // The action holds its own copy of the path and does not depend on `entries` afterwards.
        if (clicked)
            action = OpenRecent{path};
    }
    return action;
}

// `recent` is drawn as given, with no check or limit here; those belong to
// `RecentOffice::entries`.
std::optional<StartAction> start_page(ui::Ui& ui, const i18n::I18n& i18n, const std::vector<fs::path>& recent) {
    // These lists decide which templates a family offers.
    static constexpr std::array<Template, 3> word{Template::Blank, Template::Letter, Template::Report};
    static constexpr std::array<Template, 3> sheet{Template::Blank, Template::Budget, Template::Contacts};
    static constexpr std::array<Template, 1> slides{Template::Blank};
    std::optional<StartAction> action;
    // Ignores empty results: after a click in the Word row, the Sheet row returns nothing and must
    // not erase it.
    auto take = [&action](std::optional<StartAction> chosen) {
        if (chosen)
            action = std::move(chosen);
    };
    // A size of zero fills the space left in the window. ImGui requires the matching EndChild
    // whatever this call returns.
    ImGui::BeginChild("start.scroll", ImVec2(0, 0), false);
    widgets::move_down(ui.px(24));
    const float width = std::min(ImGui::GetContentRegionAvail().x, ui.px(760));
    // Centres the column: with 1000 available and a width of 760 it moves right by 120. In a
    // narrow window the width equals what is available and the shift is zero.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - width) / 2));
    ImGui::BeginGroup();
    {
        // Read after the centring, so the edge is the column's own right side. The braces end this
        // object's life before the group closes.
        widgets::RightEdge edge(ImGui::GetCursorScreenPos().x + width);
        const auto& visuals = ui.visuals();
        ui::CardStyle style;
        style.fill = colour(visuals.window_fill);
        style.stroke = colour(visuals.noninteractive.border.colour);
        ui::begin_card(ui, "start.card", style);
        text(ui, "start.title", i18n.t("office.start_title"), widgets::font_at(ui, ui::Family::Strong, 20),
             colour(visuals.strong_text));
        text(ui, "start.hint", i18n.t("office.start_hint"),
             widgets::font_at(ui, ui::Family::Proportional, ui::text_size::body), colour(visuals.weak_text));
        widgets::move_down(ui.px(12));
        take(family_row(ui, i18n, Family::Word, word));
        widgets::move_down(ui.px(12));
        take(family_row(ui, i18n, Family::Sheet, sheet));
        widgets::move_down(ui.px(12));
        take(family_row(ui, i18n, Family::Slides, slides));
        widgets::move_down(ui.px(12));
        separator_line(ui);
        if (widgets::primary_button(ui, "start.open", widgets::glyph(0xE256) + "  " + std::string(i18n.t("viewer.open"))))
            action = PickFile{};
        // Taken right after the button, while it is still the last item; the hint drawn next would
        // replace it.
        const float button_height = ImGui::GetItemRectSize().y;
        ImGui::SameLine(0, ui.px(12));
        ImFont* hint_font = widgets::font_at(ui, ui::Family::Proportional, ui::text_size::body);
        // Lowers the hint to the button's middle: a button 36 high and a font of 16 give 10. The
        // lower bound of zero keeps a taller font from moving it up.
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + std::max(0.0f, (button_height - hint_font->FontSize) / 2));
        text(ui, "start.drop_hint", i18n.t("office.drop_hint"),
             widgets::font_at(ui, ui::Family::Proportional, ui::text_size::body), colour(visuals.weak_text));
        widgets::move_down(ui.px(6));
        take(recent_rows(ui, i18n, recent));
        // Each Begin above has its End here in reverse order, so an early return from the middle
        // of the page would leave ImGui's stacks unbalanced.
        ui::end_card(ui);
    }
    ImGui::EndGroup();
    widgets::move_down(ui.px(24));
    ImGui::EndChild();
    return action;
}

} // namespace app::editor::start
