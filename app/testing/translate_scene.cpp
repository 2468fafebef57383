/*
 * Drives the text translation screen with a host that answers at once from fixed data. The scene
 * builds the host on its first frame, when the platform becomes available, and then shows the
 * screen against it on each frame. Jobs are finished before their handles are returned, so no
 * thread or network takes part. The scene owns the temporary directory and the clock, while the
 * host keeps only the directory's path and passes the clock on by reference.
 */
#include "app/testing/translate_scene.hpp"

#include <imgui.h>

#include "app/screens/translate/text_translate_screen.hpp"
#include "app/testing/fed_job.hpp"
#include "app/testing/scene_context.hpp"
#include "app/ui/layout.hpp"
#include "core/platform/temp_dir.hpp"

namespace app::testing {
namespace {

using core::translate::Language;
namespace translate = screens::translate;

// Serves both as the result of the language load and as the lookup table for label().
const std::vector<Language> scene_languages{
    {"eng_Latn", "English"}, {"kaa", "Qaraqalpaqsha"}, {"rus_Cyrl", "Русский"}, {"uzn_Latn", "O‘zbekcha"}};

// Every translation is the input in capitals, served "online".
class SceneHost final : public translate::TextHost {
public:
    SceneHost(std::string_view locale, platform::Platform& platform, const ui::Clock& clock,
              std::filesystem::path data)
        : m_context(locale, platform, clock), m_data(std::move(data)) {}

    std::optional<std::string> engine_key() const override { return std::nullopt; }
    jobs::JobHandle<std::vector<Language>> start_load() override {
        auto job = FedJob<std::vector<Language>>::make();
        // The result is put in before the handle leaves, so the screen receives a job that is
        // already finished. The other start methods work the same way.
        job.finish(scene_languages);
        return std::move(job.handle);
    }
    std::vector<std::string> model_languages() const override { return {"en", "kaa", "ru", "uz"}; }
    std::string label(std::string_view code) const override {
        for (const auto& language : scene_languages)
            if (language.code == code)
                return language.name;
        // An unlisted code is shown as itself: "kaa" gives "Qaraqalpaqsha", but "xyz" stays "xyz".
        return std::string(code);
    }
    widgets::job_view::ViewContext& view_context() override { return m_context; }
    const i18n::I18n& i18n() const override { return m_context.texts; }
    std::string default_source() const override { return "uzn_Latn"; }
    std::string default_target() const override { return "kaa"; }
    std::string result_case() const override { return m_result_case; }
    void set_result_case(std::string value) override { m_result_case = std::move(value); }
    widgets::language_combo::OfflineMarks offline_marks() const override { return {}; }
    jobs::JobHandle<translate::Translated> start_translation(std::string input, history::Direction,
                                                             bool script_only) override {
        // Works on bytes and changes only ASCII a to z, so "Salom" becomes "SALOM". The bytes of
        // multi-byte UTF-8 characters lie outside that range, which leaves Cyrillic text as it was
        // and the encoding intact.
        for (auto& c : input)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        auto job = FedJob<translate::Translated>::make();
        translate::Translated result{std::move(input), std::nullopt};
        // A script conversion keeps its source empty; only a real translation is labelled as
        // online.
        if (!script_only)
            result.source.emplace(core::hybrid::Online{});
        job.finish(std::move(result));
        return std::move(job.handle);
    }
    jobs::JobHandle<std::string> start_extraction(const std::filesystem::path&) override {
        auto job = FedJob<std::string>::make();
        job.finish(std::string("Hujjat matni"));
        return std::move(job.handle);
    }
    void count_run(bool) override {}
    std::filesystem::path data_dir() const override { return m_data; }
    // Hands out the member itself by reference. It starts empty, and the host never fills it on
    // its own.
    std::optional<history::History>& history() override { return m_history; }
    // A constant time, so nothing derived from it differs between runs.
    std::uint64_t unix_now() const override { return 0; }
    void report(const jobs::JobError&) override {}
    void offer_model(const core::ModelGap&) override {}
    void fail(std::string_view) override {}
    void notify(translate::NoticeKind, std::string_view) override {}

private:
    SceneContext m_context;
    std::filesystem::path m_data;
    std::optional<history::History> m_history;
    // Starts as "latin" and is kept in memory only, so each new scene begins with the same choice.
    std::string m_result_case = "latin";
};

class TranslateScene final : public platform::WindowHooks {
public:
    TranslateScene(std::string locale, bool transliterate)
        : m_locale(std::move(locale)), m_screen(transliterate), m_transliterate(transliterate) {}

    void frame(ui::Ui& ui) override {
        // True on the first frame only, so the directory, the host and the sample text are each
        // set up once.
        if (!m_host) {
            // If the directory cannot be created, m_data stays empty and the host gets the
            // system's temporary directory itself.
            if (auto dir = core::platform::TempDir::create("ravilo-scene-"))
                m_data.emplace(std::move(*dir));
            m_host = std::make_unique<SceneHost>(m_locale, ui.platform(), m_clock,
                                                 m_data ? m_data->path() : std::filesystem::temp_directory_path());
            // A handed-over text is translated at once; the script screen starts empty.
            if (!m_transliterate)
                m_screen.apply_text("Salom, dunyo! Bugun havo ajoyib.", ui.now());
        }
        const ImGuiViewport* viewport = ImGui::GetMainViewport();
        ui::begin_panel(ui, "translate-scene",
                        ImRect(viewport->Pos, ImVec2(viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y)),
                        {IM_COL32(255, 255, 255, 255), 0, 0, 0});
        m_screen.show(ui, *m_host);
        ui::end_panel();
    }
    bool close_requested() override { return true; }

private:
    std::string m_locale;
    translate::TextTranslateScreen m_screen;
    bool m_transliterate;
    // The clock and the directory are declared before the host. Members are destroyed in reverse
    // order, so the host, whose toasts were given a reference to the clock, goes first.
    ui::SteadyClock m_clock;
    std::optional<core::platform::TempDir> m_data;
    std::unique_ptr<SceneHost> m_host;
};

} // namespace

// The locale is copied into a string because it is not used until the first frame, when the viewed
// characters may be gone.
std::unique_ptr<platform::WindowHooks> make_translate_scene(std::string_view locale_code, bool transliterate) {
    return std::make_unique<TranslateScene>(std::string(locale_code), transliterate);
}

} // namespace app::testing
