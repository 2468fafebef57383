/*
 * Keeps the state of the translation panel and the texts shown for sections, units and progress.
 * The constructor starts the preparation job at once; poll, called each frame, takes its result,
 * fills the extraction and selects every segment. Only then does start do anything: it snapshots
 * the panel's choices into a request and spawns the translation, whose result or error a later
 * poll collects. The jobs work on copies, so the panel's members are touched only by its own
 * methods and its owner.
 */
#include "app/doc_translate/doc_translate_panel.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "app/widgets/text_preview.hpp"
#include "core/doc_translate/output_name.hpp"
#include "core/text/utf8.hpp"

namespace app::doc_translate {
namespace {

namespace fs = std::filesystem;
namespace utf8 = core::text::utf8;
using doc::format::DocFormat;
using Section = doc::locate::Section;

std::string_view unit_key(DocFormat format) {
    switch (format) {
    case DocFormat::Presentation: return "office.slides";
    case DocFormat::Spreadsheet: return "office.sheets";
    default: return "office.parts";
    }
}

std::string_view progress_key(DocFormat format) {
    switch (format) {
    case DocFormat::Presentation: return "office.progress_slides";
    case DocFormat::Spreadsheet: return "office.progress_sheets";
    default: return "office.progress_parts";
    }
}

// Notes carry the number of the slide they belong to. Sections without a number, sheets among
// them, give none.
std::optional<std::uint64_t> section_number(const Section& section) {
    if (const auto* header = std::get_if<Section::Header>(&section.value))
        return header->number;
    if (const auto* footer = std::get_if<Section::Footer>(&section.value))
        return footer->number;
    if (const auto* slide = std::get_if<Section::Slide>(&section.value))
        return slide->number;
    if (const auto* notes = std::get_if<Section::Notes>(&section.value))
        return notes->slide;
    return std::nullopt;
}

} // namespace

// The catalogue text is filled with a number if the section has one, else with the sheet's name,
// else used as it is.
std::string section_label(const i18n::I18n& i18n, const Section& section) {
    const auto key = doc::locate::catalog_key(section);
    if (const auto number = section_number(section))
        return i18n.tf(key, {{"number", fmt::format("{}", *number)}});
    if (const auto* sheet = std::get_if<Section::Sheet>(&section.value))
        return i18n.tf(key, {{"name", sheet->name}});
    return std::string(i18n.t(key));
}

std::string unit_count(const i18n::I18n& i18n, DocFormat format, std::uint64_t count) {
    // Only the value that picks the plural form is capped, to fit a signed integer; the text shows
    // the full count.
    const auto capped = static_cast<std::int64_t>(
        std::min<std::uint64_t>(count, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
    return i18n.plural(unit_key(format), capped, {{"count", fmt::format("{}", count)}});
}

std::uint64_t part_count(const doc::Extraction& extraction) {
    if (extraction.format == DocFormat::Presentation || extraction.format == DocFormat::Spreadsheet)
        return extraction.part_count;
    // Selects everything and counts the resulting units, as a run over all segments would.
    doc::Selection all;
    for (const auto& segment : extraction.segments)
        all.insert(segment.id);
    return doc::selected_units(extraction, all).size();
}

// Works on 1000 steps per unit: 2300 of 5000 gives 2300 / 1000 + 1 = 3, so "3 of 5". At 5000 of
// 5000 the sum is 6 and is held at 5.
std::optional<std::string> unit_progress(const i18n::I18n& i18n, DocFormat format, const core::Progress& progress) {
    if (progress.kind == core::ProgressKind::Download || progress.total < 1000)
        return std::nullopt;
    const std::uint64_t total = progress.total / 1000;
    const std::uint64_t done = std::min(progress.done / 1000 + 1, total);
    return i18n.tf(progress_key(format), {{"done", fmt::format("{}", done)}, {"total", fmt::format("{}", total)}});
}

std::string segment_preview(std::string_view text) { return widgets::one_line(text, 90); }

// Current formats are tried first, then the legacy ones that need converting.
std::optional<DocFormat> format_of(const fs::path& path) {
    if (auto format = doc::format::from_path(path))
        return format;
    return doc::format::from_legacy_path(path);
}

DocTranslatePanel::DocTranslatePanel(fs::path path, PanelHost& host) : m_path(std::move(path)) {
    const kit::Kit kit = host.kit();
    target = kit.settings.translate.default_target;
    auto converter = kit.soffice();
    auto imports = kit.paths.data / "imported";
    // The lambda captures values, not `this`, because it runs on a job thread while the panel may
    // change or go away.
    m_prepare_job.emplace(host.runner().spawn(
        [path = m_path, converter = std::move(converter), imports = std::move(imports)](core::JobContext& ctx) {
            return prepare(path, converter, imports, ctx);
        }));
}

void DocTranslatePanel::poll(PanelHost& host) {
    if (m_prepare_job) {
        m_prepare_job->poll();
        if (auto outcome = m_prepare_job->take_result()) {
            // The outcome is already a local value, so the job can be dropped first. preparing()
            // thus turns false after a failure too, and with no extraction stored start keeps
            // doing nothing.
            m_prepare_job.reset();
            if (!*outcome) {
                host.report(outcome->error());
            } else {
                m_prepared = std::move((*outcome)->path);
                m_extraction = std::move((*outcome)->extraction);
                // Rebuilt in step with the segments, so that an entry's index matches its
                // segment's.
                m_lowered.clear();
                for (const auto& segment : m_extraction->segments)
                    m_lowered.push_back(widgets::lower_text(segment.plain));
                m_parts = part_count(*m_extraction);
                select_all();
            }
        }
    }
    if (m_job) {
        m_job->poll();
        if (auto outcome = m_job->take_result()) {
            m_job.reset();
            if (*outcome)
                m_result = std::move(**outcome);
            else
                host.report(outcome->error());
        }
    }
}

// Before preparation has ended this leaves the selection empty.
void DocTranslatePanel::select_all() {
    m_selected.clear();
    if (m_extraction)
        for (const auto& segment : m_extraction->segments)
            m_selected.insert(segment.id);
}

void DocTranslatePanel::start(PanelHost& host) {
    if (!m_prepared || !m_extraction)
        return;
    // A copy of the present choices: changing the selection or languages during the run does not
    // affect it. The output is named after the opened document, not after the converted copy in
    // the imports folder.
    TranslateRequest request{*m_prepared,
                             doc::default_output_name(m_path, suffix_code(transliteration, target)),
                             m_selected,
                             m_extraction->digest,
                             transliteration,
                             source,
                             target};
    // Stays empty for a transliteration, which is only counted. For a translation the job's
    // callable holds the token, not the panel.
    std::shared_ptr<const void> activity;
    if (transliteration)
        host.count_transliteration();
    else
        activity = host.begin_document_translation();
    // Clears the last run's result, so that it is not taken for this one's.
    m_result.reset();
    m_job.emplace(host.runner().spawn_async(
        [build = host.translator(), settings = host.kit().settings.translate, request = std::move(request),
         activity = std::move(activity)](core::JobContext ctx) mutable {
            // Moves out of the captures, which is why the lambda is mutable and good for a single
            // call.
            return translate_document(std::move(build), std::move(settings), std::move(ctx), std::move(request));
        }));
}

} // namespace app::doc_translate
