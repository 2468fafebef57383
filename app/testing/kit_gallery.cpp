/*
 * Draws sample widgets from state that the scene object keeps between frames. Each frame applies
 * the light theme, then lays out a form panel on the left and a panel of tiles, rows and files in
 * the space that remains. Widgets are redrawn from scratch every time, so whatever must outlast a
 * frame, such as the chosen mode, the typed text and the picked files, is a member, while tiles
 * and rows are rebuilt from constants.
 */
#include "app/testing/kit_gallery.hpp"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/files/files.hpp"
#include "app/i18n/i18n.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/layout.hpp"
#include "app/ui/theme.hpp"
#include "app/widgets/file_picker.hpp"
#include "app/widgets/form.hpp"
#include "app/widgets/home_cards.hpp"
#include "app/widgets/region.hpp"

namespace app::testing {
namespace {

namespace fs = std::filesystem;
using widgets::glyph;

class KitGallery final : public platform::WindowHooks {
public:
    // The texts need only the locale, so they are loaded here and not in the first frame.
    explicit KitGallery(std::string_view locale) : m_i18n(locale) {}

    void frame(ui::Ui& ui) override {
        theme::apply(ui, false);
        const ImVec2 size = ImGui::GetIO().DisplaySize;
        const auto& v = ui.visuals();
        ui::PanelFrame frame{widgets::packed(v.panel_fill), 0, 0, 24};
        ui::PanelCarver carver(ImRect(ImVec2(0, 0), size));
        ui::begin_panel(ui, "gallery.form", carver.left(520), frame);
        form(ui);
        ui::end_panel();
        ui::begin_panel(ui, "gallery.cards", carver.central(), frame);
        cards(ui);
        ui::end_panel();
    }

    bool close_requested() override { return true; }

private:
    void form(ui::Ui& ui) {
        namespace f = widgets::form;
        const auto& t = m_i18n;
        widgets::heading(ui, "gallery.title", glyph(0xE2C2), t.t("login.title"), t.t("login.subtitle"));
        // A value comes back only when a segment is chosen; in other frames m_mode keeps its
        // index. The new index is passed to the control from the next frame on. The fields below
        // are the same in every mode.
        if (auto chosen = f::segmented(ui, "gallery.mode",
                                       {std::string(t.t("login.mode_password")), std::string(t.t("login.mode_code")),
                                        std::string(t.t("login.mode_signup"))},
                                       m_mode))
            m_mode = *chosen;
        ImGui::Dummy(ImVec2(0, ui.px(8)));
        f::field_label(ui, "gallery.name.label", t.t("login.name"));
        // The initial name is exactly 6 characters long, so the field starts at its limit. In
        // UTF-8 it takes 7 bytes, because its second character needs two, which tells a limit in
        // characters from one in bytes.
        f::text_field(ui, "gallery.name", {.text = m_name, .hint = t.t("login.name_hint"), .max_chars = 6});
        f::field_label(ui, "gallery.password.label", t.t("login.mode_password"));
        f::text_field(ui, "gallery.password",
                      {.text = m_password, .hint = t.t("login.password_hint"), .reveal = &m_reveal});
        f::error_text(ui, "gallery.error", t.t("login.wrong_credentials"));
        (void)f::small_link(ui, "gallery.forgot", t.t("login.forgot"));
        ImGui::Dummy(ImVec2(0, ui.px(4)));
        (void)f::primary_wide(ui, "gallery.sign_in", t.t("login.sign_in"), 15, true, false);
        f::divider(ui, "gallery.or", t.t("login.or"));
        (void)f::outline_button(ui, "gallery.google", t.t("login.google"), 225);
        // Keeps the second button on the first one's row. At scale 1 the two take 450 of the
        // panel's 520 units, which leaves 70 for margins and the gap.
        ImGui::SameLine();
        (void)f::outline_button(ui, "gallery.telegram", t.t("login.telegram"), 225);
    }

    void cards(ui::Ui& ui) {
        namespace h = widgets::home_cards;
        const auto& t = m_i18n;
        widgets::section_title(ui, "gallery.quick", t.t("home.quick_actions"));
        // The first part of each pair is the end of a text key, the second an icon's code point. A
        // new action needs the array size raised and two texts: "merge", for example, reads
        // home.action_merge and home.action_merge_hint.
        const std::array<std::pair<const char*, char32_t>, 6> actions{{{"viewer", 0xE0A0}, {"translate", 0xE4A2},
                                                                       {"ocr", 0xEBB6}, {"convert", 0xE0A0},
                                                                       {"merge", 0xE20C}, {"compress", 0xE61E}}};
        std::vector<h::Tile> tiles;
        const std::array<ui::Premultiplied, 3> colours{theme::accent(false), {22, 163, 74, 255}, {217, 119, 6, 255}};
        // Three colours serve six tiles by turns: tile 3 takes colour 0 again, the accent, and
        // tile 5 takes colour 2.
        for (std::size_t i = 0; i < actions.size(); ++i) {
            std::string key = std::string("home.action_") + actions[i].first;
            tiles.push_back({glyph(actions[i].second), std::string(t.t(key)), std::string(t.t(key + "_hint")),
                             colours[i % colours.size()]});
        }
        (void)h::tile_grid(ui, "gallery.tiles", tiles);
        widgets::section_title(ui, "gallery.recent", t.t("home.start"));
        // 7200 seconds is an age of two hours; the age and the size are joined into one detail
        // text. The other row is 40 days old, has no size and carries a Cyrillic name, so both
        // scripts are drawn.
        h::ListRow present{glyph(0xE23A), theme::accent(false), "Yillik hisobot 2026.docx", "/home/aziza/Hujjatlar",
                           h::Age::of(7200).text(t) + " \u00B7 " + files::human_size(t, 1536000), true};
        h::ListRow missing{glyph(0xE23A), {220, 38, 38, 255}, "\u0416\u0443\u0440\u043D\u0430\u043B.pdf",
                           "/media/usb", h::Age::of(40 * 86400).text(t), false};
        std::vector<h::RowButton> buttons{{glyph(0xE4F6), std::string(t.t("common.close")), true},
                                          {glyph(0xE24A), std::string(t.t("job.show_in_folder")), true}};
        (void)h::list_row(ui, "gallery.row.0", present, buttons);
        // The first row has already been drawn with this button enabled, so the change reaches
        // only the second row. The vector is built anew in each frame, so the button starts
        // enabled again next time.
        buttons[1].enabled = false;
        (void)h::list_row(ui, "gallery.row.1", missing, buttons);
        ImGui::Dummy(ImVec2(0, ui.px(8)));
        const std::array kinds{files::FileKind::Pdf, files::FileKind::Image, files::FileKind::Office};
        // The list starts empty and nothing else in this class fills it, so the full picker shows
        // until the widget itself adds files; the compact list then takes over under the same id.
        if (m_files.empty())
            widgets::file_picker::file_list(ui, "gallery.files", t, m_files, kinds, false);
        else
            widgets::file_picker::compact_list(ui, "gallery.files", t, m_files, kinds, false);
    }

    i18n::I18n m_i18n;
    std::size_t m_mode = 0;
    std::string m_name = "O\u02BBzbek";
    std::string m_password = "maxfiy-parol";
    bool m_reveal = false;
    std::vector<fs::path> m_files;
};

} // namespace

std::unique_ptr<platform::WindowHooks> make_kit_gallery(std::string_view locale_code) {
    return std::make_unique<KitGallery>(locale_code);
}

} // namespace app::testing
