// `translate-doc IN --from CODE --to CODE [--out OUT]`: writes a translated
// copy of a DOCX beside it (or to OUT). Only script pairs run here, locally.
#include "cli/command.hpp"

#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "cli/options.hpp"
#include "core/doc_translate/output_name.hpp"
#include "core/doc_translate/word_copy.hpp"
#include "core/document/io.hpp"
#include "core/translate/translate_settings.hpp"

namespace cli {
namespace {

int run_translate_doc(Args args) {
    const auto options = Options::parse(args, {"--from", "--to", "--out"});
    if (!options || options->words.size() != 1 || !options->value("--from") || !options->value("--to"))
        return usage("translate-doc IN.docx --from CODE --to CODE [--out OUT.docx]");
    const std::filesystem::path input = options->words[0];
    std::ifstream in(input, std::ios::binary);
    if (!in)
        return report(core::CoreError::io(input, std::make_error_code(std::errc::no_such_file_or_directory)));
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};

    const auto client = core::translate::TranslateClient::script_only(core::translate::default_translate_settings());
    const auto translator =
        core::doc_translate::engine::ClientTranslator::translation(client, *options->value("--from"), *options->value("--to"));
    const auto ctx = core::JobContext::silent();
    auto copy = core::runtime::Runtime::shared().block_on(core::doc_translate::translate_word_package(bytes, translator, ctx));
    if (!copy)
        return report(copy.error());

    std::filesystem::path output;
    if (const auto out = options->value("--out")) {
        output = *out;
    } else {
        auto reserved = core::doc_translate::reserve_output(
            core::doc_translate::default_output_name(input, *options->value("--to")));
        if (!reserved)
            return report(reserved.error());
        output = *reserved;
    }
    const auto written = core::document::write_atomically(
        output, {reinterpret_cast<const std::byte*>(copy->data()), copy->size()});
    if (!written)
        return report(written.error());
    fmt::print("{}\n", output.string());
    return 0;
}

const CommandRegistrar registrar{{"translate-doc", "write a translated copy of a DOCX", &run_translate_doc}};

} // namespace
} // namespace cli
