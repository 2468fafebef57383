// settings show | check | set: the settings record as the program loads it.
#include "cli/command.hpp"
#include "cli/files.hpp"

#include <cerrno>
#include <optional>

#include <fmt/format.h>

#include "core/config/config.hpp"
#include "core/config/settings_file.hpp"
#include "core/disk/files.hpp"

namespace cli {
namespace {

namespace config = core::config;

constexpr std::string_view usage_text =
    "settings show [--file PATH] | settings check [FILE] | settings set KEY VALUE [--file PATH]";

struct Options {
    std::vector<std::string> words;
    std::optional<std::filesystem::path> file;
};

std::optional<Options> parse_options(Args args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--file") {
            if (i + 1 == args.size())
                return std::nullopt;
            options.file = args[++i];
        } else {
            options.words.push_back(args[i]);
        }
    }
    return options;
}

// --file PATH, else the settings file of the user's folders. With `ensure`
// the folders are created first, as the application does at start-up.
core::Result<std::filesystem::path> settings_file(const Options& options, bool ensure = false) {
    if (options.file)
        return *options.file;
    auto paths = TRY(core::paths::AppPaths::discover());
    if (ensure)
        TRY(paths.ensure());
    return paths.settings_file();
}

int show(const Options& options) {
    auto file = settings_file(options);
    if (!file)
        return report(file.error());
    // The user's own file may not exist yet (the defaults hold); one named by --file must.
    if (options.file)
        if (auto checked = core::disk::check_input_file(*options.file); !checked)
            return report(checked.error());
    auto settings = config::Settings::load_from(*file);
    if (!settings)
        return report(settings.error());
    fmt::print("{}", settings->to_toml());
    return 0;
}

int check(const Options& options) {
    auto file = options.words.size() > 1 ? core::Result<std::filesystem::path>(options.words[1]) : settings_file(options);
    if (!file)
        return report(file.error());
    auto text = config::read_settings_file(*file);
    if (!text)
        return report(text.error());
    if (!*text)
        return report(core::CoreError::io(*file, std::make_error_code(std::errc::no_such_file_or_directory)));
    if (auto problem = config::diagnose(**text)) {
        fmt::print("{}", *problem);
        return 1;
    }
    fmt::print("ok\n");
    return 0;
}

int set(const Options& options) {
    if (options.words.size() != 3)
        return usage(usage_text);
    auto file = settings_file(options, true);
    if (!file)
        return report(file.error());
    const auto lock = lock_output(*file);
    if (!lock)
        return 1;
    auto session = config::load_session(*file);
    // A folder, device or link loop at the path is refused as any input is.
    if (session.error && !session.kept_as && !session.set_aside_error)
        return report(*session.error);
    if (session.error)
        print_stderr("{}\n", session.notice());
    if (session.error && !session.kept_as)
        return 1; // the file is still there; saving would overwrite it
    auto changed = config::with_setting(session.settings, options.words[1], options.words[2]);
    if (!changed)
        return report(changed.error());
    if (auto saved = changed->save_to(*file); !saved)
        return report(saved.error());
    return 0;
}

int run_settings(Args args) {
    auto options = parse_options(args);
    if (!options || options->words.empty())
        return usage(usage_text);
    const std::string& verb = options->words.front();
    if (verb == "show" && options->words.size() == 1)
        return show(*options);
    if (verb == "check" && options->words.size() <= 2)
        return check(*options);
    if (verb == "set")
        return set(*options);
    return usage(usage_text);
}

const CommandRegistrar registrar{{"settings", "show, check or change settings.toml", &run_settings}};

} // namespace
} // namespace cli
