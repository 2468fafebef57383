/*
 * Draws the panel and moves its jobs forward once per frame. ui collects finished jobs, starts
 * reading the page if its text is not held yet, and lets body choose what to show: an error, a
 * wait, the way to recognition for missing or garbled text, or the pickers and translation for
 * usable text. There is one slot for a read and one for a translation. Each slot keeps the page or
 * key it was started for, so a result that arrives after the user has moved on is still stored in
 * the right place.
 */
#include "app/page_translate/translate_panel.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/ui/basic_widgets.hpp"
#include "app/ui/draw.hpp"
#include "app/ui/job_view.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/widgets.hpp"
#include "app/widgets/region.hpp"
#include "core/pdf/text_usability.hpp"
#include "core/text/utf8.hpp"

namespace app::page_translate {
namespace {

using widgets::glyph;
using widgets::packed;
using Clock = std::chrono::steady_clock;

constexpr ImU32 error_red = IM_COL32(220, 38, 38, 255);

std::string icon_text(char32_t icon, std::string_view text) { return glyph(icon) + "  " + std::string(text); }

void loading(ui::Ui& ui, std::string_view text) {
    ui::spinner(ui, ui.px(8), packed(ui.visuals().accent));
    ImGui::SameLine();
    ui.fonts().add_text(text);
    ImGui::PushStyleColor(ImGuiCol_Text, packed(ui.visuals().weak_text));
    ui::label(ui, "page-translate.loading", text);
    ImGui::PopStyleColor();
}

void strong(ui::Ui& ui, std::string_view id, std::string_view text) {
    ImGui::PushFont(widgets::font_at(ui, ui::Family::Strong, 15));
    ui::label(ui, id, text);
    ImGui::PopFont();
}

void original(ui::Ui& ui, const std::string& text) {
    ui.fonts().add_text(text);
    const float width = ImGui::GetContentRegionAvail().x;
    // The height of the text wrapped to the panel's width, plus padding above and below. The next
    // line caps it at 38% of the height left, so 500 px of room allows 190 px; longer text scrolls
    // and the translation keeps its space.
    const float wanted = ImGui::CalcTextSize(text.c_str(), nullptr, false, width).y + ImGui::GetStyle().WindowPadding.y * 2;
    ImGui::BeginChild("page-original", ImVec2(0, std::min(wanted, ImGui::GetContentRegionAvail().y * 0.38f)));
    ImGui::PushStyleColor(ImGuiCol_Text, packed(ui.visuals().weak_text));
    ImGui::PushTextWrapPos(0);
    // Drawn without format handling, so a percent sign in the page text stays a plain character.
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::EndChild();
    ui.probes().record(ui::Probe{"page-translate.original", ui::Role::Text, text, widgets::item_rect()});
}

// Takes its own copy because the input widget needs a string it could write to, even when
// read-only; the cached translation stays untouched.
void translated(ui::Ui& ui, std::string text) {
    ui.fonts().add_text(text);
    {
        const theme::ControlOutline outline(ui);
        ImGui::InputTextMultiline("##page-translation", &text,
                                  ImVec2(-1, std::max(ui.px(64), ImGui::GetContentRegionAvail().y)),
                                  ImGuiInputTextFlags_ReadOnly);
    }
    ui.probes().record(ui::Probe{"page-translate.translation", ui::Role::TextField, text, widgets::item_rect()});
}

} // namespace

// Multiplying the target's hash makes order count: a plain xor would give English to German and
// German to English the same value. A collision costs only time, since operator== decides
// equality.
std::size_t KeyHash::operator()(const TranslationKey& key) const noexcept {
    const std::size_t a = std::hash<std::string>{}(key.source), b = std::hash<std::string>{}(key.target);
    return a ^ (b * 0x9E3779B97F4A7C15ull) ^ (std::hash<std::uint64_t>{}(key.page) << 1);
}

// Null when the pair and page have no translation yet. The pointer survives inserts of other keys,
// but not clear.
const std::string* TranslationCache::get(const TranslationKey& key) const {
    auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : &it->second;
}

// The running jobs are dropped along with the results. Their pages are known only by number, so a
// late result would otherwise be stored for the same page of the next document.
void TranslatePanel::forget_document() {
    m_texts.clear();
    m_reading.reset();
    m_read_error.reset();
    m_translating.reset();
    m_cache.clear();
    m_recognized.clear();
    m_failed.clear();
}

bool TranslatePanel::page_failed(std::uint64_t page) const {
    return std::any_of(m_failed.begin(), m_failed.end(), [&](const TranslationKey& key) { return key.page == page; });
}

// Asking also starts the timer: the first call for a new page records the time and returns false.
// Page 4 first seen at 0 ms is unsettled at 300 and settled at 600; moving to page 5 at 700 starts
// over, and that page settles at 1300.
bool TranslatePanel::settled(std::uint64_t page, Clock::time_point now) {
    if (!m_settle || m_settle->first != page) {
        m_settle.emplace(page, now);
        return false;
    }
    // After a failure the page does not settle, otherwise the same failing translation would start
    // again on the next frame.
    if (page_failed(page))
        return false;
    return now - m_settle->second >= settle_time;
}

void TranslatePanel::poll(PanelHost& host) {
    if (m_reading) {
        m_reading->second.poll();
        if (auto outcome = m_reading->second.take_result()) {
            const std::uint64_t page = m_reading->first;
            if (*outcome) {
                m_texts.insert_or_assign(page, std::make_shared<const std::string>(std::move(**outcome)));
            } else {
                // A recognition that failed may be tried again.
                if (m_reading_recognition)
                    m_recognized.erase(page);
                // Only the latest failed page is remembered. If page 3 fails and then page 5,
                // going back to page 3 reads it again.
                m_read_error.emplace(page, outcome->error());
            }
            m_reading.reset();
        }
    }
    if (m_translating) {
        m_translating->second.poll();
        if (auto outcome = m_translating->second.take_result()) {
            // The key has to leave the slot before reset destroys it; it then goes to the cache or
            // to the failed set.
            auto key = std::move(m_translating->first);
            m_translating.reset();
            if (*outcome) {
                m_cache.insert(std::move(key), std::move(**outcome));
            } else {
                m_failed.insert(std::move(key));
                host.report(outcome->error());
            }
        }
    }
}

bool TranslatePanel::ui(ui::Ui& ui, PanelHost& host, const core::pdf::PdfDocument& document, std::uint64_t page,
                        const std::filesystem::path& file) {
    if (target.empty())
        target = host.default_target();
    m_languages.load(host, ui.now());
    // Polling comes before the start below, so a read that ends in this frame frees the slot for
    // the page now on screen.
    poll(host);
    // While another page is being read this one waits, and a page whose read failed is not read
    // again until its error is cleared.
    if (!m_texts.contains(page) && !m_reading && (!m_read_error || m_read_error->first != page)) {
        m_reading.emplace(page, host.start_page_text(document, page));
        m_reading_recognition = false;
    }
    bool open = true;
    ImGui::PushID("page-translate");
    const auto& i18n = host.i18n();
    // Page indexes start at 0, so index 0 is shown as page 1.
    const std::string title = i18n.tf("viewer.panel_title", {{"page", fmt::format("{}", page + 1)}});
    ui.fonts().add_text(title);
    ImGui::AlignTextToFramePadding();
    ImGui::PushFont(widgets::font_at(ui, ui::Family::Strong, 16));
    ui::label(ui, "page-translate.title", title);
    ImGui::PopFont();
    ImGui::SameLine(std::max(0.0f, ImGui::GetWindowContentRegionMax().x - ui.px(34)));
    // Only the return value changes; the rest of the frame is still drawn, which keeps PushID and
    // PopID paired.
    if (widgets::tool_button(ui, "page-translate.close", glyph(0xE4F6), i18n.t("viewer.panel_close"), false))
        open = false;
    ImGui::Separator();
    body(ui, host, document, page, file);
    ImGui::PopID();
    return open;
}

void TranslatePanel::body(ui::Ui& ui, PanelHost& host, const core::pdf::PdfDocument& document, std::uint64_t page,
                          const std::filesystem::path& file) {
    const auto& i18n = host.i18n();
    if (m_read_error && m_read_error->first == page) {
        ui::text_block(ui, "page-translate.error", host.view_context().error_text(m_read_error->second),
                       {.colour = error_red});
        // Clearing the error is the whole retry. The next frame finds neither text nor error and
        // reads the text layer again, which for a scanned page leads back to recognition.
        if (widgets::job_view::retry_button(ui, "page-translate.retry", host.view_context(), m_read_error->second))
            m_read_error.reset();
        return;
    }
    if (const auto found = m_texts.find(page); found != m_texts.end()) {
        // A shared copy, because recognize_page can erase the map entry while this branch is still
        // running.
        const std::shared_ptr<const std::string> text = found->second;
        if (core::text::utf8::trim_white_space(*text).empty())
            needs_language(ui, host, document, page, file, "viewer.no_text_layer");
        else if (!core::pdf::is_usable_text(*text))
            needs_language(ui, host, document, page, file, "viewer.garbled_text");
        else
            usable_page(ui, host, page, text);
        return;
    }
    const auto& progress = m_reading ? m_reading->second.progress() : std::nullopt;
    // A finished download falls back to the general wording, since the read itself may still be
    // going on. The slot may also belong to another page that this one is waiting for.
    if (progress && progress->kind == core::ProgressKind::Download && progress->done < progress->total)
        loading(ui, widgets::job_view::progress_text(i18n, *progress));
    else
        loading(ui, i18n.t("viewer.loading_text"));
}

void TranslatePanel::usable_page(ui::Ui& ui, PanelHost& host, std::uint64_t page,
                                 const std::shared_ptr<const std::string>& text) {
    const auto& i18n = host.i18n();
    const auto* languages = m_languages.ready(ui, host);
    if (!languages)
        return;
    const auto sources = widgets::language_combo::source_options(*languages, i18n.t("text_translate.auto"));
    // The automatic choice is offered for the source only; the target picker gets the plain
    // language list.
    if (source.empty())
        source = "auto";
    const auto marks = host.offline_marks();
    widgets::language_combo::language_combo(ui, i18n, {"viewer-translate-source", sources, marks, source, source_search});
    // One row that wraps when the panel is too narrow for both pickers.
    const std::string arrow = glyph(0xE06C);
    widgets::same_line_or_wrap(ImGui::CalcTextSize(arrow.c_str()).x);
    ui::label(ui, "page-translate.arrow", arrow);
    widgets::same_line_or_wrap(widgets::language_combo::combo_width(ui));
    widgets::language_combo::language_combo(ui, i18n,
                                            {"viewer-translate-target", *languages, marks, target, target_search});
    // Built after both pickers, so a language chosen in this frame already counts below.
    const TranslationKey key{source, target, page};
    ImGui::Dummy(ImVec2(0, ui.px(6)));
    strong(ui, "page-translate.original-title", i18n.t("viewer.original"));
    original(ui, *text);
    ImGui::Dummy(ImVec2(0, ui.px(6)));
    strong(ui, "page-translate.translation-title", i18n.t("viewer.translation"));
    translation_area(ui, host, key, *text);
}

// The order of the cases matters: a cached result wins over everything, then a running job for the
// same key, then a pair with nothing to translate. Only after these can a new job start, by itself
// or by the button.
void TranslatePanel::translation_area(ui::Ui& ui, PanelHost& host, const TranslationKey& key, const std::string& text) {
    const auto& i18n = host.i18n();
    if (const std::string* done = m_cache.get(key)) {
        if (ui::button(ui, "page-translate.copy", icon_text(0xE1CA, i18n.t("common.copy")))) {
            ui.platform().set_clipboard(*done);
            host.notify_success("common.copied");
        }
        translated(ui, *done);
        return;
    }
    if (m_translating && m_translating->first == key) {
        loading(ui, i18n.t("viewer.translating"));
        return;
    }
    if (key.source.empty() || key.target.empty() || key.source == key.target) {
        widgets::hint(ui, "page-translate.same-language", i18n.t("viewer.same_language"));
        return;
    }
    // settled is not asked while a job runs. A page reached during another page's translation
    // therefore starts its 600 ms only when the slot is free.
    if (!m_translating && settled(key.page, ui.now())) {
        translate(host, key, text);
        loading(ui, i18n.t("viewer.translating"));
        return;
    }
    // A failed pair offers its retry; so does any pair of a page that a failure
    // keeps from starting by itself, rather than waiting on a job that never comes.
    if (m_failed.contains(key) || (!m_translating && page_failed(key.page))) {
        if (widgets::primary_button(ui, "page-translate.translate", icon_text(0xE4A2, i18n.t("viewer.translate_page")))) {
            // Only this pair's failure is forgotten. Other failed pairs of the page still keep it
            // from starting by itself.
            m_failed.erase(key);
            translate(host, key, text);
        }
        return;
    }
    loading(ui, i18n.t("viewer.translating"));
    // Without input there might be no further frame to notice that the page has settled, so one is
    // requested.
    ui.platform().request_repaint_after(std::chrono::milliseconds(200));
}

void TranslatePanel::needs_language(ui::Ui& ui, PanelHost& host, const core::pdf::PdfDocument& document,
                                    std::uint64_t page, const std::filesystem::path& file,
                                    std::string_view message_key) {
    const auto& i18n = host.i18n();
    // Recognition has already been tried here and its text is still unusable, so the OCR screen is
    // offered instead of recognising in a loop.
    if (m_recognized.contains(page)) {
        ImGui::Dummy(ImVec2(0, ui.px(12)));
        ImGui::PushFont(widgets::font_at(ui, ui::Family::Proportional, 26));
        ImGui::PushStyleColor(ImGuiCol_Text, packed(ui.visuals().accent));
        ui::label(ui, "page-translate.scan", glyph(0xEBB6));
        ImGui::PopStyleColor();
        ImGui::PopFont();
        widgets::hint(ui, "page-translate.message", i18n.t(message_key));
        ImGui::Dummy(ImVec2(0, ui.px(6)));
        if (widgets::primary_button(ui, "page-translate.run-ocr", icon_text(0xEBB6, i18n.t("viewer.run_ocr"))))
            host.open_ocr_screen(file);
        return;
    }
    if (host.ocr_confirmed()) {
        // Does nothing while another page holds the read slot; body comes back here on later
        // frames until the recognition starts.
        recognize_page(host, document, page);
        loading(ui, i18n.t("viewer.loading_text"));
        return;
    }
    widgets::hint(ui, "page-translate.message", i18n.t(message_key));
    ImGui::Dummy(ImVec2(0, ui.px(6)));
    if (host.ocr_step(ui, m_ocr_step, "ocr_start.recognize_page"))
        recognize_page(host, document, page);
}

void TranslatePanel::translate(PanelHost& host, TranslationKey key, const std::string& text) {
    // The job is started before key moves into the slot, as it needs the key's languages.
    auto job = host.start_translation(text, key.source, key.target);
    m_translating.emplace(std::move(key), std::move(job));
}

void TranslatePanel::recognize_page(PanelHost& host, const core::pdf::PdfDocument& document, std::uint64_t page) {
    if (m_reading)
        return;
    // Marked at the start, so that a second unusable text leads to the OCR screen; poll removes
    // the mark if the recognition fails.
    m_recognized.insert(page);
    // With the unusable text gone, body shows the wait until the recognised text takes its place.
    m_texts.erase(page);
    m_reading.emplace(page, host.start_recognition(document, page));
    m_reading_recognition = true;
}

} // namespace app::page_translate
