/*
 * Runs the text screen's state from frame to frame: show() collects finished document and
 * translation jobs, decides whether a new translation is due, then draws. Text from a file or
 * another screen replaces m_input. start() snapshots the input and languages into m_request, and
 * poll_request() uses that snapshot to accept or drop the result and to record it in the history.
 * No callback is involved, so jobs advance only while frames are drawn.
 */
#include "app/screens/translate/text_translate_screen.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <imgui.h>

#include "app/widgets/file_picker.hpp"
#include "core/text/utf8.hpp"
#include "core/transliterate/transliterate.hpp"

namespace app::screens::translate {
namespace {

namespace utf8 = core::text::utf8;
using core::translate::Language;
using core::translate::Script;

bool blank(std::string_view text) { return utf8::trim_white_space(text).empty(); }

constexpr std::array document_kinds{files::FileKind::Pdf, files::FileKind::Office, files::FileKind::Text,
                                    files::FileKind::Image};

} // namespace

std::string system_text(const core::CoreError& error) {
    const auto source = error.source();
    return source ? source->message() : error.text();
}

bool auto_translates(std::string_view text) { return utf8::length(text) <= auto_limit; }

// The wait is measured from the last edit: edited at 1000 ms, an input is refused at 1799 ms and
// due at 1800 ms. Text equal to the last started input is never due, which keeps show() from
// starting it again on each frame.
bool should_translate(std::string_view input, const std::optional<std::string>& last_input,
                      std::optional<Instant> edited, Instant now) {
    if (blank(input) || (last_input && *last_input == input) || !edited)
        return false;
    return now - *edited >= typing_pause;
}

// The old target always becomes the source. With "auto", "en" and the default "uz" the result is
// ("en", "uz"), because "auto" cannot serve as a target.
std::pair<std::string, std::string> swap_languages(const std::string& source, const std::string& target,
                                                   const std::string& default_source) {
    return {target, source == "auto" ? default_source : source};
}

std::optional<Script> output_script(std::string_view target, std::string_view result_case) {
    if (!core::translate::script_language_of_code(target))
        return std::nullopt;
    // A result case that names no script counts as Latin, so a target with script variants always
    // yields one.
    return core::translate::script_from_result_case(result_case).value_or(Script::Latin) == Script::Cyrillic
               ? Script::Cyrillic
               : Script::Latin;
}

void TextTranslateScreen::open_files(const std::vector<std::filesystem::path>& paths, TextHost& host) {
    const auto kept = widgets::file_picker::accepted(paths, document_kinds);
    if (!kept.empty())
        load_document(kept.front(), host);
}

void TextTranslateScreen::apply_text(std::string text, Instant now) {
    m_transliterate = false;
    m_input = std::move(text);
    m_output.clear();
    m_document.reset();
    // Forgetting the last input lets the same text be translated again when it is handed over
    // twice.
    m_last_input.reset();
    // Dating the edit back by the full pause makes should_translate() true at once; the language
    // pair and auto_limit still apply.
    m_edited = now - typing_pause;
}

void TextTranslateScreen::browse(ui::Ui& ui, TextHost& host) {
    auto chosen = ui.platform().dialogs().pick_file(widgets::file_picker::dialog(host.i18n(), document_kinds));
    if (chosen)
        load_document(*chosen, host);
}

void TextTranslateScreen::load_document(const std::filesystem::path& path, TextHost& host) {
    m_transliterate = false;
    // A job still reading an earlier file is dropped; its text is never used.
    m_document_job.emplace(DocumentJob{host.start_extraction(path), path});
}

void TextTranslateScreen::start(TextHost& host) {
    // One request is kept at a time: the running job is cancelled before its handle is dropped.
    if (m_request) {
        m_request->job.cancel();
        m_request.reset();
    }
    history::Direction direction = history::TranslateDirection{m_source, m_target};
    host.count_run(m_transliterate);
    auto job = host.start_translation(m_input, direction, m_transliterate);
    m_served_by.reset();
    m_error.reset();
    // This stays set if the job fails, so a failing input is not retried on each frame; an edit,
    // invalidate() or Ctrl+Enter starts it again.
    m_last_input = m_input;
    m_request.emplace(Request{std::move(job), m_input, std::move(direction)});
}

// In translate mode "auto" is a valid source, but an empty target, as at construction, blocks the
// start. Equal codes block it in both modes.
bool TextTranslateScreen::pair_ready() const {
    if (m_transliterate)
        return !m_source.empty() && m_source != m_target;
    return !m_target.empty() && m_target != m_source;
}

// Makes unchanged text due again, for a change other than to the text itself. Both fields are
// needed: should_translate() refuses a repeated input and also an edit younger than the pause.
void TextTranslateScreen::invalidate(Instant now) {
    m_last_input.reset();
    m_edited = now - typing_pause;
}

void TextTranslateScreen::clear_input() {
    m_input.clear();
    m_output.clear();
    m_document.reset();
    m_last_input.reset();
    m_error.reset();
}

void TextTranslateScreen::poll_document(TextHost& host, Instant now) {
    if (!m_document_job)
        return;
    m_document_job->job.poll();
    auto outcome = m_document_job->job.take_result();
    // An empty outcome means the job is still running; a finished one holds either the text or an
    // error.
    if (!outcome)
        return;
    // The path is moved out first because the reset destroys the job and the path together.
    auto path = std::move(m_document_job->path);
    m_document_job.reset();
    if (!*outcome) {
        host.report(outcome->error());
        return;
    }
    m_input = std::move(**outcome);
    m_output.clear();
    m_document = std::move(path);
    m_last_input.reset();
    (void)now;
    // Starting directly bypasses the typing pause and auto_limit, so a long document is translated
    // without a click. start() also sets m_last_input, so show() does not start the same text
    // again in this frame.
    if (pair_ready() && !blank(m_input))
        start(host);
}

void TextTranslateScreen::poll_request(TextHost& host) {
    if (!m_request)
        return;
    m_request->job.poll();
    auto outcome = m_request->job.take_result();
    if (!outcome)
        return;
    // The request leaves the member before the outcome is handled, so translating() is already
    // false; its input and direction are still needed below.
    Request request = std::move(*m_request);
    m_request.reset();
    if (!*outcome) {
        // A missing model leads to an offer as well as the error text, since this branch does not
        // return.
        if (const auto* gap = outcome->error().as<jobs::JobError::Model>())
            host.offer_model(gap->gap);
        m_error = host.view_context().error_text(outcome->error());
        return;
    }
    // The user kept typing: this result answers an input that is gone.
    if (request.input != m_input)
        return;
    m_output = (*outcome)->text;
    m_served_by = (*outcome)->source;
    record(host, history::HistoryEntry{std::move(request.direction), std::move(request.input), m_output,
                                       host.unix_now()});
}

// Loads from disk on first use only; later calls return the list held by the host, so entries
// added elsewhere are kept.
history::History& TextTranslateScreen::loaded_history(TextHost& host) {
    auto& history = host.history();
    if (!history)
        history = history::History::load(host.data_dir());
    return *history;
}

void TextTranslateScreen::record(TextHost& host, history::HistoryEntry entry) {
    auto& history = loaded_history(host);
    // When the list reports no change, the file is not written.
    if (!history.record(std::move(entry)))
        return;
    if (auto saved = history.save(host.data_dir()); !saved)
        host.fail(system_text(saved.error()));
}

void TextTranslateScreen::show(ui::Ui& ui, TextHost& host) {
    if (!m_transliterate)
        m_languages.load(host, ui.now());
    // Polling comes before the start decision, so a document that arrives in this frame is already
    // the input being judged.
    poll_document(host, ui.now());
    poll_request(host);
    const Instant now = ui.now();
    const bool ctrl_enter = ui.keys().consume(ui::Key::Enter, ui::Mods::Ctrl);
    // Ctrl+Enter skips the pause, the length limit and the repeat check, but not the blank check.
    // A document still being read holds back both ways of starting, as its text will replace the
    // input.
    if (pair_ready() && !m_document_job &&
        ((ctrl_enter && !blank(m_input)) ||
         (auto_translates(m_input) && should_translate(m_input, m_last_input, m_edited, now))))
        start(host);
    // Without requested frames an idle window would notice neither the end of the pause nor a
    // finished job.
    if (m_edited || translating())
        ui.platform().request_repaint_after(std::chrono::milliseconds(200));

    ImGui::SetCursorPos(ImVec2(ImGui::GetCursorPosX() + ui.px(24), ImGui::GetCursorPosY() + ui.px(8)));
    ImGui::BeginGroup();
    language_bar(ui, host, now);
    ImGui::Dummy(ImVec2(0, ui.px(6)));
    panes(ui, host);
    ImGui::EndGroup();
}

} // namespace app::screens::translate
