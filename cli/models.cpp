// `models`: the Tesseract language data of the tessdata folder (list, import,
// remove). The folder is --dir DIR, else the data directory's "tessdata".
#include "cli/command.hpp"

#include <fmt/format.h>

#include "cli/data_dir.hpp"
#include "cli/options.hpp"
#include "core/tessdata/model_manager.hpp"

namespace cli {
namespace {

namespace fs = std::filesystem;
using core::tessdata::InstalledModel;
using core::tessdata::ModelManager;

constexpr std::string_view usage_text =
    "models (list|import FILE|DIR|ZIP [--code CODE]|remove CODE [--variant NAME]) [--dir DIR] [--data DIR]";

core::Result<ModelManager> open_manager(const Options& options) {
    if (auto dir = options.value("--dir"))
        return ModelManager(*dir, {});
    auto paths = TRY(app_paths(options));
    return ModelManager(paths.tessdata(), {});
}

void print_model(const InstalledModel& model) {
    fmt::print("{}\t{}\t{}\t{}\n", model.variant, model.code, model.size, model.path.string());
}

int list(const ModelManager& models) {
    auto installed = models.installed();
    if (!installed)
        return report(installed.error());
    for (const InstalledModel& model : *installed)
        print_model(model);
    return 0;
}

// A single language file goes to "custom" under its stem; a folder or an archive is a pack.
int import(const ModelManager& models, const fs::path& source, const Options& options) {
    std::error_code error;
    const bool single = fs::is_regular_file(source, error) && source.extension() == ".traineddata";
    if (single) {
        auto imported = models.import_custom(source, options.value("--code").value_or(source.stem().string()));
        if (!imported)
            return report(imported.error());
        print_model(*imported);
        return 0;
    }
    if (options.value("--code"))
        return usage(usage_text);
    auto imported = models.import_pack(source);
    if (!imported)
        return report(imported.error());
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
        fmt::print(stderr, "error: {} is installed in several variants; choose one with --variant\n", code);
        return 1;
    }
    if (auto removed = models.remove(matches.front()); !removed)
        return report(removed.error());
    fmt::print("removed {}\n", matches.front().path.string());
    return 0;
}

int run_models(Args args) {
    auto options = Options::parse(args, {"--dir", "--data", "--code", "--variant"});
    if (!options || options->words.empty())
        return usage(usage_text);
    auto models = open_manager(*options);
    if (!models)
        return report(models.error());
    const std::vector<std::string>& words = options->words;
    if (words[0] == "list" && words.size() == 1)
        return list(*models);
    if (words[0] == "import" && words.size() == 2)
        return import(*models, words[1], *options);
    if (words[0] == "remove" && words.size() == 2)
        return remove(*models, words[1], *options);
    return usage(usage_text);
}

const CommandRegistrar registrar{{"models", "list, import and remove OCR language data", &run_models}};

} // namespace
} // namespace cli
