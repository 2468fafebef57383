// translate-text: translates texts offline with the models of one folder.
#include <algorithm>
#include <iostream>

#include <fmt/format.h>

#include "cli/command.hpp"
#include "core/mt/mt_sys.hpp"

namespace cli {
namespace {

constexpr std::string_view usage_text =
    "translate-text --model DIR --from CODE --to CODE [--beam N] [TEXT...] (texts from stdin when none given)";

struct Options {
    std::filesystem::path model;
    std::string from, to;
    int beam = 4;
    std::vector<std::string> texts;
};

bool parse(Args args, Options& options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // False for the last word, so an option left without its value (a final "--beam", say)
        // matches none of the value branches, reaches the "--" test and makes the parse fail.
        const bool has_value = i + 1 < args.size();
        if (arg == "--model" && has_value)
            options.model = args[++i];
        else if (arg == "--from" && has_value)
            options.from = args[++i];
        else if (arg == "--to" && has_value)
            options.to = args[++i];
        else if (arg == "--beam" && has_value)
            options.beam = std::atoi(args[++i].c_str());
        else if (arg.starts_with("--"))
            return false;
        else
            options.texts.push_back(arg);
    }
    return !options.model.empty() && !options.from.empty() && !options.to.empty();
}

// A folder without any .gguf file is not an error here: the list comes back empty and goes to the
// model loader as it is.
core::Result<std::vector<std::filesystem::path>> model_files(const std::filesystem::path& folder) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // With an error code the iterator does not throw. A folder that cannot be opened sets ec
    // before the first pass, a failed step sets it midway, and either ends the loop for the check
    // below.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".gguf")
            files.push_back(it->path());
    if (ec)
        return core::fail(core::CoreError::io(folder, ec));
    // Directory order is unspecified, so sorting gives the loader the same order on each run over
    // the same files.
    std::sort(files.begin(), files.end());
    return files;
}

int run_translate(Args args) {
    Options options;
    if (!parse(args, options))
        return usage(usage_text);
    // Each input line becomes a text of its own, blank ones included: three lines give three
    // texts, which go to the model in one call.
    if (options.texts.empty())
        for (std::string line; std::getline(std::cin, line);)
            options.texts.push_back(line);
    core::mt_sys::silence_logs();
    auto files = model_files(options.model);
    if (!files)
        return report(files.error());
    auto model = core::mt_sys::Model::load(*files, core::mt_sys::Backend::Automatic);
    if (!model)
        return report(model.error());
    const auto translations = model->translate(options.texts, options.from, options.to, options.beam, 8);
    if (!translations)
        return report(translations.error());
    for (const auto& text : *translations)
        fmt::print("{}\n", text);
    return 0;
}

const CommandRegistrar registrar{{"translate-text", "translate texts offline with a local model folder", &run_translate}};

} // namespace
} // namespace cli
