/*
 * Holds a searchable language drop-down and the loader that fills its list. language_combo draws
 * the closed field and, while open, combo_popup, which sorts the entries with ordered and draws
 * each visible one with combo_row. User choices are not returned: emit parks one action per Ui,
 * and take_combo_action removes it later. LanguageList is separate: load starts a job when the
 * engine or an earlier failure calls for it, and ready, called while drawing, collects the result
 * and gives out the filtered list.
 */
#include "app/widgets/language_combo.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/files/files.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/widgets.hpp"
#include "app/widgets/region.hpp"
#include "app/widgets/text_preview.hpp"
#include "core/text/ascii.hpp"
#include "core/text/utf8.hpp"
#include "core/translate/language_catalog.hpp"

namespace app::widgets::language_combo {
namespace {

constexpr ImU32 error_red = IM_COL32(0xDC, 0x26, 0x26, 255);

// Both sides of a comparison go through this, so codes with the same base match whatever their
// letter case.
std::string lower_base(std::string_view code) { return core::text::ascii_lower(core::translate::base_language(code)); }

// Keyed by the address of the Ui, so several can be served side by side. The lock guards every
// access to the map.
struct PendingSlots {
    std::mutex lock;
    std::map<const ui::Ui*, ComboAction> actions;
};

// Created on first use, which C++ makes thread-safe, and kept until the program ends.
PendingSlots& pending() {
    static PendingSlots slots;
    return slots;
}

// Matches the code exactly, letter case included. The pointer goes into the vector and dies with
// any change to it.
const Language* find(const std::vector<Language>& languages, std::string_view code) {
    auto it = std::find_if(languages.begin(), languages.end(), [&](const Language& l) { return l.code == code; });
    return it == languages.end() ? nullptr : &*it;
}

} // namespace

// The order decides: the automatic entry is never marked, a covered language is Offline even with
// a connection, and NeedsInternet appears only when there is none.
Availability OfflineMarks::availability(std::string_view code) const {
    if (offline.empty() || code == auto_code)
        return Availability::Unmarked;
    if (offline.covers(code))
        return Availability::Offline;
    return online ? Availability::Unmarked : Availability::NeedsInternet;
}

// Compares base languages, so a pack may carry a different code from the one asked for. The first
// match wins, and the pointer is valid as long as downloads is unchanged.
const std::pair<std::string, std::uint64_t>* OfflineMarks::download(std::string_view code) const {
    const std::string wanted = lower_base(code);
    for (const auto& entry : downloads)
        if (lower_base(entry.first) == wanted)
            return &entry;
    return nullptr;
}

std::optional<std::uint64_t> OfflineMarks::download_size(std::string_view code) const {
    const auto* entry = download(code);
    return entry ? std::optional(entry->second) : std::nullopt;
}

void emit(ui::Ui& ui, ComboAction action) {
    std::lock_guard guard(pending().lock);
    // A later action replaces one not yet taken: a Download followed by a Chosen before the next
    // take leaves only the Chosen.
    pending().actions.insert_or_assign(&ui, std::move(action));
}

std::optional<ComboAction> take_combo_action(ui::Ui& ui) {
    std::lock_guard guard(pending().lock);
    // Extracting removes the entry, so each action is delivered once, and it can be moved out of
    // the node.
    auto node = pending().actions.extract(&ui);
    if (!node)
        return std::nullopt;
    return std::move(node.mapped());
}

std::vector<Language> source_options(const std::vector<Language>& languages, std::string_view auto_label) {
    std::vector<Language> out{Language{std::string(auto_code), std::string(auto_label)}};
    out.insert(out.end(), languages.begin(), languages.end());
    return out;
}

// Returns true only when selected was changed. An empty selection is left alone, a listed one is
// kept, and an unlisted one becomes the first language.
bool sanitize(std::string& selected, const std::vector<Language>& languages) {
    if (selected.empty())
        return false;
    // Must come before front(), which is undefined on an empty vector.
    if (languages.empty()) {
        selected.clear();
        return true;
    }
    if (find(languages, selected))
        return false;
    selected = languages.front().code;
    return true;
}

std::string display_name(const std::vector<Language>& languages, std::string_view code) {
    const Language* language = find(languages, code);
    return language ? language->name : std::string(code);
}

// Only a non-empty code missing from the list gets the "not available" wording; an empty one is
// passed on as it is.
std::string shown_name(const i18n::I18n& i18n, const std::vector<Language>& languages, std::string_view code) {
    if (code.empty() || find(languages, code))
        return display_name(languages, code);
    return i18n.tf("languages.not_available", {{"name", code}});
}

std::vector<Language> model_only(const std::vector<Language>& languages, const core::hybrid::OfflineLanguages& set) {
    std::vector<Language> out;
    std::copy_if(languages.begin(), languages.end(), std::back_inserter(out),
                 [&](const Language& l) { return set.covers(l.code); });
    return out;
}

std::string lower(std::string_view text) { return lower_text(text); }

// Looks for the trimmed search anywhere in the name or the code, ignoring case. A blank search
// matches everything.
bool matches(const Language& language, std::string_view search) {
    const std::string wanted = lower_text(core::text::utf8::trim_white_space(search));
    if (wanted.empty())
        return true;
    return lower_text(language.name).find(wanted) != std::string::npos ||
           lower_text(language.code).find(wanted) != std::string::npos;
}

// Recent languages lead in their own order, the rest follow in list order. With en, de, fr, es and
// recent fr, xx, fr, en the result is fr, en, de, es. The pointers go into languages, which must
// outlive them unchanged.
std::vector<const Language*> ordered(const std::vector<Language>& languages, const std::vector<std::string>& recent,
                                     std::string_view search) {
    constexpr std::size_t recent_shown = 5;
    std::vector<const Language*> out;
    for (const auto& code : recent) {
        if (out.size() == recent_shown)
            break;
        const Language* language = find(languages, code);
        // Unknown, repeated or filtered-out codes are passed over without using up one of the five
        // places.
        if (language && matches(*language, search) && std::find(out.begin(), out.end(), language) == out.end())
            out.push_back(language);
    }
    // Fixed before out grows, so the entries below are compared with the recent ones only.
    const std::size_t leading = out.size();
    for (const auto& language : languages) {
        const bool led = std::any_of(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(leading),
                                     [&](const Language* l) { return l->code == language.code; });
        if (!led && matches(language, search))
            out.push_back(&language);
    }
    return out;
}

// The mark is part of the label text, so the search, which looks at the plain name, doesn't see
// it.
std::string marked_name(const i18n::I18n& i18n, const OfflineMarks& marks, const Language& language) {
    switch (marks.availability(language.code)) {
    case Availability::Offline: return language.name + "  " + glyph(0xE586);
    case Availability::NeedsInternet:
        return language.name + " \u00B7 " + std::string(i18n.t("hybrid.internet_needed"));
    case Availability::Unmarked: break;
    }
    return language.name;
}

// Can be called repeatedly: it returns at once while the list for the current engine is there, and
// starts no second job while one is running.
void LanguageList::load(ListHost& host, Instant now) {
    auto key = host.engine_key();
    if (key == m_engine_key && !m_loaded.empty())
        return;
    // Nothing from the old engine may survive: its job could deliver the wrong list, and its error
    // or retry delay would hold up the new one.
    if (key != m_engine_key) {
        m_job.reset();
        m_loaded.clear();
        m_shown.clear();
        m_engine_key = std::move(key);
        m_error.reset();
        m_retry_at.reset();
        m_failures = 0;
    }
    // A failure blocks loading until its retry time. Without a retry time it blocks until the
    // retry button or a new engine clears it.
    if (m_error) {
        if (!m_retry_at || now < *m_retry_at)
            return;
        m_error.reset();
    }
    if (!m_job || m_job->finished())
        m_job.emplace(host.start_load());
}

// Reacts only to a changed key; it doesn't retry a failed load for the same engine.
void LanguageList::follow_engine(ListHost& host, Instant now) {
    if (host.engine_key() != m_engine_key)
        load(host, now);
}

void LanguageList::failed(jobs::JobError error, Instant now) {
    constexpr std::chrono::seconds first{2}, longest{60};
    ++m_failures;
    m_retry_at.reset();
    // A missing model does not come back by waiting; a new engine or a click does.
    if (!error.is<jobs::JobError::Model>()) {
        // The wait doubles with each failure in a row: 2, 4, 8, 16, 32 seconds, then 64 cut to 60.
        // The counter was raised above, so subtracting 1 can't wrap below zero, and the cap of 5
        // keeps the shift small.
        auto wait = first * (1u << std::min(m_failures - 1, 5u));
        m_retry_at = now + std::min<std::chrono::seconds>(wait, longest);
    }
    m_error = std::move(error);
}

// Draws the progress or the error in place and returns null while there is nothing to show. It
// never starts a job itself; that is left to load.
const std::vector<Language>* LanguageList::ready(ui::Ui& ui, ListHost& host) {
    if (m_job) {
        m_job->poll();
        if (!m_job->finished())
            job_view::inline_status(ui, "language-list", host.view_context(), *m_job);
        // The outer value says whether a result could be taken, the inner one whether it is a list
        // or an error.
        if (auto outcome = m_job->take_result()) {
            if (*outcome) {
                m_loaded = std::move(**outcome);
                m_failures = 0;
            } else {
                failed(outcome->error(), ui.now());
            }
        }
        if (m_job->finished())
            m_job.reset();
    }
    if (m_error) {
        ui::text_block(ui, "language-list.error", host.view_context().error_text(*m_error), {.colour = error_red});
        // Clearing both lets the next load start at once. The failure count stays, so another
        // failure still waits longer.
        if (job_view::retry_button(ui, "language-list.retry", host.view_context(), *m_error)) {
            m_error.reset();
            m_retry_at.reset();
        }
    }
    // Rebuilt on each call from the untouched m_loaded, so a change in the model's languages or in
    // the labels shows without a new load. Entries reached through an earlier returned pointer
    // don't outlive this.
    m_shown = model_only(m_loaded, core::hybrid::OfflineLanguages(host.model_languages()));
    for (auto& language : m_shown)
        language.name = host.label(language.code);
    // Without input there might be no frame at the retry time, and so no call to load. A time
    // already past gives a delay of zero.
    if (m_error && m_retry_at)
        ui.platform().request_repaint_after(std::chrono::duration_cast<std::chrono::milliseconds>(
            std::max(*m_retry_at - ui.now(), std::chrono::steady_clock::duration::zero())));
    return m_shown.empty() ? nullptr : &m_shown;
}

} // namespace app::widgets::language_combo

namespace app::widgets::language_combo {
namespace {

// Returns the code picked on this row, if any.
std::optional<std::string> combo_row(ui::Ui& ui, const i18n::I18n& i18n, const ComboSpec& spec, const Language& language) {
    std::optional<std::string> picked;
    // The code, not the label, tells rows apart, so two languages with the same name don't clash.
    ImGui::PushID(language.code.c_str());
    const std::string label = marked_name(i18n, spec.marks, language);
    ui.fonts().add_text(label);
    const Availability availability = spec.marks.availability(language.code);
    const auto* pack = spec.marks.download(language.code);
    // A pack is offered only for a language that isn't usable offline yet, and never for the
    // automatic entry.
    const bool offer = pack && availability != Availability::Offline && language.code != auto_code;
    const std::string offer_text = offer ? glyph(0xE20C) + "  " + files::human_size(i18n, pack->second) : std::string();
    ui.fonts().add_text(offer_text);
    // The entry stops short of the offer, so a press on the offer stays the offer's.
    const float offer_width = offer ? ImGui::CalcTextSize(offer_text.c_str()).x + ImGui::GetStyle().FramePadding.x * 2 +
                                          ImGui::GetStyle().ItemSpacing.x
                                    : 0.0f;
    // Kept above zero because ImGui reads a width of 0 as all the remaining room, which would
    // cover the offer.
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x - offer_width);
    if (ImGui::Selectable(label.c_str(), language.code == spec.selected, 0, ImVec2(width, 0)))
        picked = language.code;
    ui::Probe probe{std::string(spec.id) + "/" + language.code, ui::Role::Button, label, item_rect()};
    probe.selected = language.code == spec.selected;
    ui.probes().record(std::move(probe));
    // The text goes through "%s" so that a percent sign in a translation isn't read as a format.
    if (ImGui::IsItemHovered() && availability != Availability::Unmarked)
        ImGui::SetTooltip("%s", std::string(i18n.t(availability == Availability::Offline ? "hybrid.offline_capable"
                                                                                          : "hybrid.internet_needed"))
                                    .c_str());
    if (offer) {
        ImGui::SameLine();
        // The pack's own code: the installer knows packs, not catalog codes.
        if (ImGui::SmallButton(offer_text.c_str()))
            emit(ui, Download{pack->first});
        ui.probes().record(ui::Probe{std::string(spec.id) + "/" + language.code + "/download", ui::Role::Button,
                                     offer_text, item_rect()});
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", std::string(i18n.t("languages.download_offline")).c_str());
    }
    ImGui::PopID();
    return picked;
}

// A pick by Enter or click is only noted while the rows are drawn and is carried out at the end,
// because clearing the search earlier would change what the rest of the popup works with.
void combo_popup(ui::Ui& ui, const i18n::I18n& i18n, const ComboSpec& spec) {
    const std::string hint(i18n.t("common.search"));
    ui.fonts().add_text(hint);
    ui.fonts().add_text(spec.search);
    // Typing searches as soon as the popup opens.
    if (ImGui::IsWindowAppearing())
        ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(-1);
    // True only on Enter, not on each edit. The typed text is already in spec.search, so the rows
    // below are filtered in the same frame.
    const bool entered =
        ImGui::InputTextWithHint("##search", hint.c_str(), &spec.search, ImGuiInputTextFlags_EnterReturnsTrue);
    ui.probes().record(ui::Probe{std::string(spec.id) + "/search", ui::Role::TextField, spec.search, item_rect()});
    const auto rows = ordered(spec.languages, spec.marks.recent, spec.search);
    std::optional<std::string> picked;
    // Enter takes the topmost row, which can be a recent language. A row clicked in the same frame
    // overrides it.
    if (entered && !rows.empty())
        picked = rows.front()->code;
    // Short lists shrink the area to their rows plus 8 pt; longer ones scroll within 320 pt.
    ImGui::BeginChild("rows", ImVec2(0, std::min(ui.px(320), ImGui::GetTextLineHeightWithSpacing() * rows.size() + ui.px(8))));
    // Only rows in view are built. The clipper works out positions from one row height, so all
    // rows must stay equally high.
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(rows.size()));
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
            if (auto row = combo_row(ui, i18n, spec, *rows[static_cast<std::size_t>(i)]))
                picked = std::move(row);
    ImGui::EndChild();
    ImGui::Dummy(ImVec2(0, ui.px(3)));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0, ui.px(3)));
    const std::string manage = glyph(0xE272) + "  " + std::string(i18n.t("languages.manage"));
    ui.fonts().add_text(manage);
    if (ImGui::Selectable(manage.c_str(), false)) {
        emit(ui, Manage{});
        ImGui::CloseCurrentPopup();
    }
    ui.probes().record(ui::Probe{std::string(spec.id) + "/manage", ui::Role::Button, manage, item_rect()});
    if (picked) {
        // spec is const, but selected and search refer to the caller's strings, so both changes
        // reach the caller. The code is copied here before being moved into the action. Picking
        // the language already selected emits Chosen as well.
        spec.selected = *picked;
        spec.search.clear();
        emit(ui, Chosen{std::move(*picked)});
        ImGui::CloseCurrentPopup();
    }
}

} // namespace

float combo_width(const ui::Ui& ui) { return ui.px(240); }

void language_combo(ui::Ui& ui, const i18n::I18n& i18n, const ComboSpec& spec) {
    // Done before the name is looked up, so the field shows the replacement at once. This
    // correction emits no action. Otherwise an unlisted code is kept and shown as not available.
    if (spec.unlisted == Unlisted::First)
        sanitize(spec.selected, spec.languages);
    const std::string shown = shown_name(i18n, spec.languages, spec.selected);
    ui.fonts().add_text(shown);
    const std::string id(spec.id);
    ImGui::PushID(id.c_str());
    ImGui::SetNextItemWidth(spec.width > 0 ? spec.width : combo_width(ui));
    // Applies to the next window begun, which is the combo's popup, and caps it at 360 pt.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(FLT_MAX, ui.px(360)));
    // Held in an optional so that it can be ended right after the field is drawn, before the
    // popup's contents.
    std::optional<theme::ControlOutline> outline(std::in_place, ui);
    const bool open = ImGui::BeginCombo("##combo", shown.c_str(), ImGuiComboFlags_HeightLargest);
    outline.reset();
    ui::Probe probe{id, ui::Role::Button, shown, item_rect()};
    probe.pressed = open;
    ui.probes().record(std::move(probe));
    if (open) {
        combo_popup(ui, i18n, spec);
        // ImGui requires EndCombo only when BeginCombo returned true.
        ImGui::EndCombo();
    }
    ImGui::PopID();
}

} // namespace app::widgets::language_combo
