// What the text translation screen needs of the application context, in one
// interface, so that the screen draws and decides the same over the real
// context and over a test's fake.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/history/history.hpp"
#include "app/i18n/i18n.hpp"
#include "app/jobs/job_handle.hpp"
#include "app/widgets/language_combo.hpp"
#include "core/offline/hybrid_engine.hpp"

namespace app::screens::translate {

// A finished text translation and the engine that served it, when known.
struct Translated {
    std::string text;
    std::optional<core::hybrid::Source> source;
};

enum class NoticeKind : std::uint8_t { Info = 0, Success = 1, Error = 2 };

class TextHost : public widgets::language_combo::ListHost {
public:
    virtual const i18n::I18n& i18n() const = 0;
    // The [translate] settings as the context holds them now.
    virtual std::string default_source() const = 0;
    virtual std::string default_target() const = 0;
    virtual std::string result_case() const = 0;
    // Writes the setting and saves the settings file (reporting a failure itself).
    virtual void set_result_case(std::string value) = 0;
    virtual widgets::language_combo::OfflineMarks offline_marks() const = 0;

    // The translation job: with `script_only` a client that only converts
    // scripts, else the engine the settings select.
    virtual jobs::JobHandle<Translated> start_translation(std::string input, history::Direction direction,
                                                          bool script_only) = 0;
    // Remembers the file among the recent ones and reads its text (with the
    // current recognition choice for scans).
    virtual jobs::JobHandle<std::string> start_extraction(const std::filesystem::path& path) = 0;
    // Counts one run: a transliteration, or a translation (which also paces ads).
    virtual void count_run(bool transliteration) = 0;

    virtual std::filesystem::path data_dir() const = 0;
    // One list for every text screen, kept by the context; none until first loaded.
    virtual std::optional<history::History>& history() = 0;
    virtual std::uint64_t unix_now() const = 0;
    virtual void report(const jobs::JobError& error) = 0;
    virtual void offer_model(const core::ModelGap& gap) = 0;
    // An error notice: "Error: " and the message.
    virtual void fail(std::string_view message) = 0;
    virtual void notify(NoticeKind kind, std::string_view key) = 0;
};

} // namespace app::screens::translate
