// log show | log record: the event log in the data directory.
#include "cli/command.hpp"

#include <fmt/format.h>

#include "cli/data_dir.hpp"
#include "core/applog/app_log.hpp"

namespace cli {
namespace {

namespace applog = core::applog;

// The spaces around a bar matter: the help for one verb splits this text at " |", so "log record
// --help" shows the whole record part, whose event kinds are joined by bars without a space before
// them.
constexpr std::string_view usage_text =
    "log show [--lines N] [--bytes N] [--data DIR] | "
    "log record session-started VERSION|session-ended|screen NAME|job-failed KIND|unclean-exit|crash-reports-sent N "
    "[--cap BYTES] [--data DIR]";

// The default of log_file_max_bytes in [crash].
constexpr std::uint64_t default_cap = 1'048'576;

// words[0] is "record", words[1] the kind and words[2] its argument. The two kinds without an
// argument are matched first, so that everything after the size check can read words[2].
Parsed<applog::LogEvent> event_of(const std::vector<std::string>& words) {
    if (words.size() == 2 && words[1] == "session-ended")
        return applog::SessionEnded{};
    if (words.size() == 2 && words[1] == "unclean-exit")
        return applog::UncleanExit{};
    if (words.size() != 3)
        return std::unexpected(usage(usage_text));
    if (words[1] == "session-started")
        return applog::SessionStarted{words[2]};
    if (words[1] == "screen")
        return applog::Screen{words[2]};
    if (words[1] == "job-failed")
        return applog::JobFailed{words[2]};
    if (words[1] == "crash-reports-sent") {
        // "12" is taken, while "-1" or "12x" is refused with exit code 1 rather than the usage
        // text.
        const auto count = number_argument<std::uint64_t>("N", "a whole number", words[2]);
        if (!count)
            return std::unexpected(count.error());
        return applog::CrashReportsSent{*count};
    }
    return std::unexpected(usage(usage_text));
}

int run_log(Args args) {
    auto options = Options::parse(args, {"--lines", "--bytes", "--cap", "--data"});
    if (!options || options->words.empty())
        return usage(usage_text);
    auto paths = app_paths(*options);
    if (!paths)
        return report(paths.error());
    // Read for both verbs, because the log is built with it; a malformed --cap therefore stops
    // "show" too.
    auto cap = options->number("--cap", default_cap);
    if (!cap)
        return cap.error();
    const applog::AppLog log(paths->app_log(), *cap);
    if (options->words[0] == "show" && options->words.size() == 1) {
        auto lines = options->number("--lines", 200);
        if (!lines)
            return lines.error();
        auto bytes = options->number("--bytes", UINT64_MAX);
        if (!bytes)
            return bytes.error();
        const std::string text = log.tail(static_cast<std::size_t>(*lines), *bytes);
        // An empty tail prints nothing at all, not a blank line.
        fmt::print("{}{}", text, text.empty() ? "" : "\n");
        return 0;
    }
    // The word count is left to event_of, which answers a bare "log record" with the usage.
    if (options->words[0] == "record") {
        auto event = event_of(options->words);
        if (!event)
            return event.error();
        log.record(*event);
        return 0;
    }
    // Reached by an unknown verb and by "show" with extra words.
    return usage(usage_text);
}

const CommandRegistrar registrar{{"log", "show or add lines of the event log", &run_log}};

} // namespace
} // namespace cli
