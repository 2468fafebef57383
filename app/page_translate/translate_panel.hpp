// The viewer's side panel that shows the text of the page on screen beside
// its translation: page texts read in the background (recognised with OCR
// when the text layer is missing or garbled), a translation started once the
// page has stayed for 600 ms, and every result cached by language pair and
// page until the document changes.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "app/i18n/i18n.hpp"
#include "app/jobs/job_handle.hpp"
#include "app/ocr_options/ocr_options.hpp"
#include "app/ui/ui.hpp"
#include "app/widgets/language_combo.hpp"
#include "core/pdf/pdf_engine.hpp"

namespace app::page_translate {

struct TranslationKey {
    std::string source; // may be "auto"
    std::string target;
    std::uint64_t page = 0;
    friend bool operator==(const TranslationKey&, const TranslationKey&) = default;
};

struct KeyHash {
    std::size_t operator()(const TranslationKey& key) const noexcept;
};

class TranslationCache {
public:
    const std::string* get(const TranslationKey& key) const;
    void insert(TranslationKey key, std::string text) { m_entries.insert_or_assign(std::move(key), std::move(text)); }
    void clear() { m_entries.clear(); }

private:
    std::unordered_map<TranslationKey, std::string, KeyHash> m_entries;
};

inline constexpr std::chrono::milliseconds settle_time{600};

// What the panel needs of the application context and the OCR screen's step.
class PanelHost : public widgets::language_combo::ListHost {
public:
    virtual const i18n::I18n& i18n() const = 0;
    virtual std::string default_target() const = 0;
    virtual widgets::language_combo::OfflineMarks offline_marks() const = 0;
    virtual jobs::JobHandle<std::string> start_page_text(const core::pdf::PdfDocument& document, std::uint64_t page) = 0;
    virtual jobs::JobHandle<std::string> start_recognition(const core::pdf::PdfDocument& document,
                                                           std::uint64_t page) = 0;
    virtual jobs::JobHandle<std::string> start_translation(std::string text, std::string source,
                                                           std::string target) = 0;
    // Whether the user confirmed recognition languages earlier in this run.
    virtual bool ocr_confirmed() const = 0;
    // Draws the panel's OCR language step with the action; true once the
    // user confirmed a choice (the host saves it as the run's choice).
    virtual bool ocr_step(ui::Ui& ui, widgets::ocr_options::LanguageStep& step, std::string_view action_key) = 0;
    virtual void open_ocr_screen(const std::filesystem::path& file) = 0;
    virtual void report(const jobs::JobError& error) = 0;
    virtual void notify_success(std::string_view key) = 0;
};

class TranslatePanel {
public:
    // False in the frame the close button is pressed.
    bool ui(ui::Ui& ui, PanelHost& host, const core::pdf::PdfDocument& document, std::uint64_t page,
            const std::filesystem::path& file);
    // Drops what belongs to the document; keeps the languages and the settle timer.
    void forget_document();
    bool settled(std::uint64_t page, std::chrono::steady_clock::time_point now);

    const TranslationCache& cache() const { return m_cache; }
    bool translating() const { return m_translating.has_value(); }

    std::string source, target, source_search, target_search;

private:
    void poll(PanelHost& host);
    void body(ui::Ui& ui, PanelHost& host, const core::pdf::PdfDocument& document, std::uint64_t page,
              const std::filesystem::path& file);
    void usable_page(ui::Ui& ui, PanelHost& host, std::uint64_t page, const std::shared_ptr<const std::string>& text);
    void translation_area(ui::Ui& ui, PanelHost& host, const TranslationKey& key, const std::string& text);
    void needs_language(ui::Ui& ui, PanelHost& host, const core::pdf::PdfDocument& document, std::uint64_t page,
                        const std::filesystem::path& file, std::string_view message_key);
    void translate(PanelHost& host, TranslationKey key, const std::string& text);
    void recognize_page(PanelHost& host, const core::pdf::PdfDocument& document, std::uint64_t page);
    bool page_failed(std::uint64_t page) const;

    widgets::language_combo::LanguageList m_languages;
    widgets::ocr_options::LanguageStep m_ocr_step; // kept across documents, like the languages
    std::optional<std::pair<std::uint64_t, jobs::JobHandle<std::string>>> m_reading;
    bool m_reading_recognition = false;
    std::optional<std::pair<TranslationKey, jobs::JobHandle<std::string>>> m_translating;
    std::optional<std::pair<std::uint64_t, jobs::JobError>> m_read_error;
    std::optional<std::pair<std::uint64_t, std::chrono::steady_clock::time_point>> m_settle;
    std::unordered_map<std::uint64_t, std::shared_ptr<const std::string>> m_texts;
    std::unordered_set<TranslationKey, KeyHash> m_failed;
    TranslationCache m_cache;
    std::unordered_set<std::uint64_t> m_recognized;
};

} // namespace app::page_translate
