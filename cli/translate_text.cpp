// `translate-text`: translates standard input (or the texts given) online
// through the service at URL, offline with the installed pack store, or with
// the raw model files of one folder. Script pairs are converted locally.
#include "cli/command.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "cli/translate_engines.hpp"
#include "core/mt/mt_sys.hpp"
#include "core/runtime/runtime.hpp"
#include "core/translate/translate_client.hpp"

namespace cli {
namespace {

constexpr std::string_view usage_text =
    "translate-text (--online URL | --offline [--store DIR] | --model DIR) --from CODE --to CODE [TEXT...]\n"
    "  (texts from stdin when none is given)";

// The url, offline and model fields each select an engine, and parse lets through only a record
// with one of them set. The store field selects nothing by itself; it is read only on the offline
// path.
struct Options {
    std::string url;
    bool offline = false;
    std::optional<std::filesystem::path> store;
    std::optional<std::filesystem::path> model;
    std::string from, to;
    std::vector<std::string> texts;
};

std::optional<Options> parse(Args args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option that is the last word has no value, so it falls through to the "--" test and
        // is refused. "--offline" takes none and may stand last.
        bool has_value = i + 1 < args.size();
        if (arg == "--online" && has_value)
            options.url = args[++i];
        else if (arg == "--offline")
            options.offline = true;
        else if (arg == "--store" && has_value)
            options.store = args[++i];
        else if (arg == "--model" && has_value)
            options.model = args[++i];
        else if (arg == "--from" && has_value)
            options.from = args[++i];
        else if (arg == "--to" && has_value)
            options.to = args[++i];
        else if (arg.starts_with("--"))
            return std::nullopt;
        else
            options.texts.push_back(arg);
    }
    // Each bool counts as 0 or 1, so the sum is the number of engines asked for. "--online URL
    // --offline" gives 2 and no engine gives 0, and both are refused. An empty URL counts as none.
    int engines = !options.url.empty() + options.offline + options.model.has_value();
    if (engines != 1 || options.from.empty() || options.to.empty())
        return std::nullopt;
    return options;
}

// Every .gguf file of a folder, core and modules alike.
core::Result<std::vector<std::filesystem::path>> model_files(const std::filesystem::path& folder) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // A failure to open the folder or to step through it sets ec and ends the loop, so files
    // already gathered are dropped below instead of passing for the whole folder.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".gguf")
            files.push_back(it->path());
    if (ec)
        return core::fail(core::CoreError::io(folder, ec));
    // Directory order is unspecified; sorting makes the load order repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

core::Result<std::vector<std::string>> translate_with_model(const Options& options) {
    core::mt_sys::silence_logs();
    auto files = TRY(model_files(*options.model));
    auto model = TRY(core::mt_sys::Model::load(files, core::mt_sys::Backend::Automatic));
    return model.translate(options.texts, options.from, options.to, 4, 8);
}

// Relies on parse having let exactly one engine through: with no model and no offline flag, the
// URL is known to be set.
core::Result<std::vector<std::string>> translate(const Options& options) {
    if (options.model)
        return translate_with_model(options);
    // Optional because the client is made in one of two branches. It is a local that outlives the
    // blocking call below, which uses it until the work is done.
    std::optional<core::translate::TranslateClient> client;
    if (options.offline) {
        client = TRY(offline_client(options.store));
    } else {
        client = TRY(online_client(options.url));
    }
    return core::runtime::Runtime::shared().block_on(
        client->translate_many(options.texts, options.from, options.to, core::JobContext::silent()));
}

int run_translate_text(Args args) {
    auto options = parse(args);
    if (!options)
        return usage(usage_text);
    // Recorded before the push below, after which the list is no longer empty and the two cases
    // could not be told apart.
    bool from_stdin = options->texts.empty();
    // Standard input is one text, line breaks and all, not a text per line.
    if (from_stdin)
        options->texts.push_back(read_stdin());
    auto translated = translate(*options);
    if (!translated)
        return report(translated.error());
    for (const auto& text : *translated) {
        // Written by length, so a zero byte inside a text does not cut it short. Texts given as
        // arguments each get a newline to part them; the translation of standard input is written
        // with nothing added, so a final newline is not doubled.
        std::fwrite(text.data(), 1, text.size(), stdout);
        if (!from_stdin)
            std::fputc('\n', stdout);
    }
    return 0;
}

const CommandRegistrar registrar{
    {"translate-text", "translate texts online, offline or with a model folder", &run_translate_text}};

} // namespace
} // namespace cli
