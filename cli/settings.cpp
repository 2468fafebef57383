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
        print_stderr("{}: {}", file->string(), *problem);
        return 1;
    }
    fmt::print("ok\n");
    return 0;
}

// An edit of a file that does not load is refused and the file left as it
// is: writing the record would put the built-in settings in place of all the
// user's others. A file whose one fault is the key being set is mended.
int set(const Options& options) {
    if (options.words.size() != 3)
        return usage(usage_text);
    const std::string& key = options.words[1];
    const std::string& value = options.words[2];
    // What was typed is refused as typed, whatever the file holds.
    auto typed = config::with_setting(config::Settings::defaults(), key, value);
    if (!typed)
        return report(typed.error());
    auto file = settings_file(options, true);
    if (!file)
        return report(file.error());
    const auto lock = lock_output(*file);
    if (!lock)
        return 1;
    // A folder, device or link loop at the path is refused as any input is.
    auto text = config::read_settings_file(*file);
    if (!text)
        return report(text.error());
    auto changed = *text ? config::with_setting_in_text(**text, key, value) : std::move(typed);
    if (!changed) {
        const std::string* why = changed.error().as_text();
        std::string reason = why ? *why : changed.error().text();
        if (!reason.ends_with('\n'))
            reason += '\n';
        print_stderr("error: {0} does not load, so {1} was not set and the file is left as it is "
                     "(settings check {0} shows where):\n{2}",
                     file->string(), key, reason);
        return 2;
    }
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
