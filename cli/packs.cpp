// `packs`: the offline model packs of the pack store (list, install, update,
// remove, status). The key comes from RAVILO_MODEL_KEY; the folder and the
// channel from [offline] of the settings unless --store and --url say otherwise.
#include "cli/command.hpp"

#include <fmt/format.h>

#include "core/config/settings.hpp"
#include "core/offline/model_key.hpp"
#include "core/offline/model_store.hpp"
#include "core/offline/model_transfer.hpp"
#include "core/paths/app_paths.hpp"

namespace cli {
namespace {

namespace offline = core::offline;
using core::runtime::Runtime;

constexpr std::string_view usage_text =
    "packs (list|status|install [CODE...]|update [CODE...]|remove CODE) [--store DIR] [--url URL]";

struct Options {
    std::string verb;
    std::vector<std::string> codes;
    std::optional<std::filesystem::path> store;
    std::string url;
};

// Gives nullopt, which run_packs answers with the usage text, when there are no arguments, an
// option is unknown or an option lacks its value. The verb is stored unchecked, since run_packs is
// where it is compared.
std::optional<Options> parse(Args args) {
    if (args.empty())
        return std::nullopt;
    Options options{args[0], {}, {}, {}};
    for (std::size_t i = 1; i < args.size(); ++i) {
        // The bound on i + 1 lets a trailing --store fall through to the "--" test, so "install fr
        // --store" is refused and not read as a pack code.
        if (args[i] == "--store" && i + 1 < args.size())
            options.store = args[++i];
        else if (args[i] == "--url" && i + 1 < args.size())
            options.url = args[++i];
        else if (args[i].starts_with("--"))
            return std::nullopt;
        else
            options.codes.push_back(std::string(offline::catalog_to_model(args[i])));
    }
    return options;
}

// Each TRY ends the call with that step's error, so a missing key, folder or settings file stops
// the command before a store exists.
core::Result<offline::ModelStore> open_store(const Options& options) {
    auto key = TRY(core::model_crypto::embedded_key());
    auto paths = TRY(core::paths::AppPaths::discover());
    auto settings = TRY(core::config::Settings::load_from(paths.settings_file()));
    std::filesystem::path folder = core::config::model_store_folder(settings.offline, paths.data);
    if (options.store)
        folder = *options.store;
    // An empty --url counts as not given and leaves the address from the settings in force.
    std::string url = options.url.empty() ? settings.offline.models_url : options.url;
    return offline::ModelStore(folder, url, key).with_downloads(core::downloads::DownloadRegistry::shared());
}

// The carriage return redraws one line in place, on standard error so that piped standard output
// holds only results. Progress without a total prints nothing.
void print_progress(core::Progress p) {
    if (p.total)
        print_stderr("\r{} {}/{} bytes", p.label, p.done, p.total);
}

// The result is nested: the outer layer is a failure to read the store, the inner one a store with
// nothing installed, which is an answer and exits with 0. codes_only drops just the release line.
int status(const offline::ModelStore& store, bool codes_only) {
    auto status = store.status();
    if (!status)
        return report(status.error());
    if (!*status) {
        fmt::print("the offline model is not installed\n");
        return 0;
    }
    const auto& s = **status;
    if (!codes_only)
        fmt::print("release {}{} ({} bytes)\n", s.core_id, s.name ? " " + *s.name : "", s.size());
    for (const auto& pack : s.installed)
        fmt::print("{}\tinstalled\t{}\n", offline::model_to_catalog(pack.code), pack.size);
    for (const auto& pack : s.missing)
        fmt::print("{}\tavailable\t{}\n", offline::model_to_catalog(pack.code), pack.size);
    return 0;
}

int install(const offline::ModelStore& store, std::vector<std::string> codes) {
    auto& runtime = Runtime::shared();
    auto remote = runtime.block_on(offline::fetch_manifest(store));
    if (!remote)
        return report(remote.error());
    // No codes means every code the fetched manifest names, for "update" as much as for "install".
    if (codes.empty())
        codes = remote->manifest.codes();
    core::JobContext ctx(print_progress);
    auto installed = runtime.block_on(offline::update(store, *remote, codes, ctx));
    // Ends the line that print_progress keeps redrawing, before either an error or the status is
    // printed.
    print_stderr("\n");
    if (!installed)
        return report(installed.error());
    return status(store, false);
}

int run_packs(Args args) {
    auto options = parse(args);
    if (!options || help_asked)
        return usage(usage_text);
    auto store = open_store(*options);
    if (!store)
        return report(store.error());
    const std::string& verb = options->verb;
    if (verb == "status" || verb == "list")
        return status(*store, verb == "list");
    if (verb == "install" || verb == "update")
        return install(*store, options->codes);
    // Any count of codes but one falls through to the usage text, so a bare "remove" deletes
    // nothing.
    if (verb == "remove" && options->codes.size() == 1) {
        auto freed = store->remove_language(options->codes[0]);
        if (!freed)
            return report(freed.error());
        fmt::print("{} bytes freed\n", *freed);
        return 0;
    }
    return usage(usage_text);
}

const CommandRegistrar registrar{{"packs", "offline model packs: list, status, install, update, remove", &run_packs}};

} // namespace
} // namespace cli
