// `models`: the Tesseract language data of the tessdata folder (list, import,
// remove, download, update check). The folder is --dir DIR, else the data
// directory's "tessdata"; download sources come from the settings file.
#include "cli/command.hpp"

#include <algorithm>
#include <atomic>

#include <fmt/format.h>

#include "cli/data_dir.hpp"
#include "cli/options.hpp"
#include "core/config/settings.hpp"
#include "core/downloads/download_registry.hpp"
#include "core/tessdata/model_manager.hpp"

namespace cli {
namespace {

namespace fs = std::filesystem;
using core::downloads::UpdateStatus;
using core::runtime::Runtime;
using core::tessdata::InstalledModel;
using core::tessdata::ModelManager;
using core::tessdata::UpdateCheck;

constexpr std::string_view usage_text =
    "models (list|import FILE|DIR|ZIP [--code CODE]|remove CODE [--variant NAME]|ensure CODE... [--variant NAME]|"
    "check) [--dir DIR] [--data DIR]";

// Only downloads and checks read the settings, so a broken settings file
// never stands in the way of listing or removing.
struct Opened {
    ModelManager models;
    std::string variant; // [ocr] variant: what ensure downloads unless --variant says otherwise
};

core::Result<Opened> open_manager(const Options& options, bool with_settings) {
    auto paths = TRY(app_paths(options));
    core::config::Settings settings = core::config::Settings::defaults();
    if (with_settings)
        settings = TRY(core::config::Settings::load_from(paths.settings_file()));
    else
        settings.models = {};
    const std::filesystem::path folder = options.value("--dir").value_or(paths.tessdata().string());
    ModelManager models(folder, std::move(settings.models));
    return Opened{std::move(models).with_downloads(core::downloads::DownloadRegistry::shared()),
                  std::move(settings.ocr.variant)};
}


void print_model(const InstalledModel& model) {
    fmt::print("{}\t{}\t{}\t{}\n", model.variant, model.code, model.size, model.path.string());
}

// The installed files, then one "catalog" row per language that can be
// downloaded: its installed copies ("variant size", comma-separated) or "available".
int list(const ModelManager& models) {
    auto installed = models.installed();
    if (!installed)
        return report(installed.error());
    for (const InstalledModel& model : *installed)
        print_model(model);
    auto catalog = models.catalog();
    if (!catalog)
        return report(catalog.error());
    for (const auto& entry : *catalog) {
        std::string copies;
        for (const InstalledModel& model : *installed)
            if (model.code == entry.code)
                copies += fmt::format("{}{} {}", copies.empty() ? "" : ", ", model.variant, model.size);
        fmt::print("catalog\t{}\t{}\t{}\n", entry.code, entry.name, copies.empty() ? "available" : copies);
    }
    return 0;
}

// What an import refuses is a file given, neither a setting nor a
// conversion: said without the kind's "configuration error: " or
// "conversion error: ".
int report_import(const core::CoreError& error) {
    const std::string* text = error.as_text();
    if (!text || !(error.is(core::ErrorKind::Config) || error.is(core::ErrorKind::Convert)))
        return report(error);
    print_stderr("error: {}\n", *text);
    return 1;
}

// A single language file goes to "custom" under its stem; a folder or an archive is a pack.
// With --code the source is one language file, so whatever else it is (a
// folder, a pipe, a link loop) is refused by name as that file.
int import(const ModelManager& models, const fs::path& source, const Options& options) {
    std::error_code error;
    const bool single = options.value("--code") ||
                        (fs::is_regular_file(source, error) && source.extension() == ".traineddata");
    if (single) {
        auto imported = models.import_custom(source, options.value("--code").value_or(source.stem().string()));
        if (!imported)
            return report_import(imported.error());
        print_model(*imported);
        return 0;
    }
    auto imported = models.import_pack(source);
    if (!imported)
        return report_import(imported.error());
    for (const InstalledModel& model : *imported)
        print_model(model);
    return 0;
}

// Without --variant the code must be installed in exactly one variant.
int remove(const ModelManager& models, std::string_view code, const Options& options) {
    auto installed = models.installed();
    if (!installed)
        return report(installed.error());
    const auto variant = options.value("--variant");
    std::vector<InstalledModel> matches;
    for (InstalledModel& model : *installed)
        if (model.code == code && (!variant || model.variant == *variant))
            matches.push_back(std::move(model));
    if (matches.empty())
        return report(core::CoreError::model_missing(std::string(code)));
    if (matches.size() > 1) {
        print_stderr("error: {} is installed in several variants; choose one with --variant\n", code);
        return 1;
    }
    if (auto removed = models.remove(matches.front()); !removed)
        return report(removed.error());
    fmt::print("removed {}\n", matches.front().path.string());
    return 0;
}

// Each code in the asked variant, or any installed copy of it.
int ensure(const ModelManager& models, const std::vector<std::string>& codes, const std::string& variant) {
    std::atomic<bool> shown = false;
    core::JobContext ctx([&shown](core::Progress p) {
        if (p.total) {
            shown = true;
            print_stderr("\r{} {}/{} bytes", p.label, p.done, p.total);
        }
    });
    for (const std::string& code : codes) {
        auto model = Runtime::shared().block_on(models.ensure(code, variant, ctx));
        if (shown.exchange(false))
            print_stderr("\n");
        if (!model)
            return report(model.error());
        print_model(*model);
    }
    return 0;
}

std::string_view status_text(UpdateStatus status) {
    switch (status) {
    case UpdateStatus::UpToDate: return "up-to-date";
    case UpdateStatus::Available: return "available";
    case UpdateStatus::Unknown: break;
    }
    return "unknown";
}

int check(const ModelManager& models) {
    auto checks = Runtime::shared().block_on(models.check_updates());
    if (!checks)
        return report(checks.error());
    std::ranges::sort(*checks, {}, &UpdateCheck::key);
    for (const UpdateCheck& check : *checks) {
        const std::string remote = check.remote.size ? std::to_string(*check.remote.size) : "-";
        fmt::print("{}\t{}\t{}\t{}\n", check.key(), status_text(check.status), check.local_size, remote);
    }
    return 0;
}

int run_models(Args args) {
    auto options = Options::parse(args, {"--dir", "--data", "--code", "--variant"});
    if (!options || options->words.empty())
        return usage(usage_text);
    const std::vector<std::string>& words = options->words;
    auto opened = open_manager(*options, words[0] == "ensure" || words[0] == "check");
    if (!opened)
        return report(opened.error());
    const ModelManager& models = opened->models;
    if (words[0] == "list" && words.size() == 1)
        return list(models);
    if (words[0] == "import" && words.size() == 2)
        return import(models, words[1], *options);
    if (words[0] == "remove" && words.size() == 2)
        return remove(models, words[1], *options);
    if (words[0] == "ensure" && words.size() >= 2)
        return ensure(models, {words.begin() + 1, words.end()}, options->value("--variant").value_or(opened->variant));
    if (words[0] == "check" && words.size() == 1)
        return check(models);
    return usage(usage_text);
}

const CommandRegistrar registrar{{"models", "list, import, download, check and remove OCR language data", &run_models}};

} // namespace
} // namespace cli
