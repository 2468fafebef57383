// `translate-doc IN [--out OUT] --from CODE --to CODE [--engine script|online URL|offline]`:
// writes a translated copy of an office document beside it (or to OUT) and
// prints the report. Every unit of the document is translated; a legacy
// file (doc, ppt, xls, …) is converted to its package form first.
#include "cli/command.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "cli/files.hpp"
#include "cli/translate_engines.hpp"
#include "core/convert/soffice.hpp"
#include "core/doc_translate/apply.hpp"
#include "core/doc_translate/import.hpp"
#include "core/doc_translate/output_name.hpp"
#include "core/document/io.hpp"
#include "core/platform/temp_dir.hpp"
#include "core/translate/translate_settings.hpp"

namespace cli {
namespace {

namespace doc = core::doc_translate;

constexpr std::string_view usage_text =
    "translate-doc IN [--out OUT] --from CODE --to CODE [--engine script|online URL|offline]";

struct Request {
    std::filesystem::path input;
    std::optional<std::filesystem::path> out;
    std::string from, to;
    std::string engine = "script";
    std::string url;
};

std::optional<Request> parse(Args args) {
    Request request;
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool has_value = i + 1 < args.size();
        if (arg == "--out" && has_value) {
            request.out = args[++i];
        } else if (arg == "--from" && has_value) {
            request.from = args[++i];
        } else if (arg == "--to" && has_value) {
            request.to = args[++i];
        } else if (arg == "--engine" && has_value) {
            request.engine = args[++i];
            // The online engine's URL follows its name.
            if (request.engine == "online" && i + 1 < args.size())
                request.url = args[++i];
        } else if (arg.starts_with("--")) {
            return std::nullopt;
        } else {
            words.push_back(arg);
        }
    }
    const bool known = request.engine == "script" || request.engine == "offline" || !request.url.empty();
    if (!known || words.size() != 1 || request.from.empty() || request.to.empty())
        return std::nullopt;
    request.input = words.front();
    return request;
}

core::Result<core::translate::TranslateClient> client_for(const Request& request) {
    if (request.engine == "online")
        return online_client(request.url);
    if (request.engine == "offline")
        return offline_client(std::nullopt);
    return core::translate::TranslateClient::script_only(core::translate::default_translate_settings());
}

struct Translated {
    std::string bytes;
    doc::TranslationReport report;
};

// A legacy file is translated from its package form, made in `scratch`.
core::Result<std::filesystem::path> package_source(const Request& request, const core::platform::TempDir& scratch) {
    if (!doc::needs_import(request.input))
        return request.input;
    const char* configured = std::getenv("RAVILO_SOFFICE");
    const auto soffice = core::convert::find_soffice(configured ? std::optional<std::string>(configured) : std::nullopt);
    if (!soffice)
        return core::fail(core::CoreError::tool_missing("LibreOffice", "install LibreOffice or set RAVILO_SOFFICE"));
    std::error_code ec;
    // Absolute, so that a name starting with "-" never reads as a converter option.
    const auto input = std::filesystem::absolute(request.input, ec);
    if (ec)
        return core::fail(core::CoreError::io(request.input, ec));
    return doc::import_legacy(*soffice, input, scratch.path(), core::JobContext::silent());
}

core::Result<Translated> translate_file(const Request& request, const core::translate::TranslateClient& client) {
    const auto scratch = TRY(core::platform::TempDir::create("ravilo-translate-doc-"));
    const auto source = TRY(package_source(request, scratch));
    const auto format = TRY(doc::detect_format(source));
    const auto bytes = TRY(doc::read_source(source));
    const auto extraction = TRY(doc::extract(bytes, format));
    doc::Selection selection;
    for (const auto& segment : extraction.segments)
        selection.insert(segment.id);
    const auto translator = doc::engine::ClientTranslator::translation(client, request.from, request.to);
    const auto ctx = core::JobContext::silent();
    const auto translations = TRY(core::runtime::Runtime::shared().block_on(
        doc::translate_selected(extraction, selection, translator, ctx)));
    auto applied = TRY(doc::apply(bytes, extraction, translations));
    applied.report.skipped += selection.size() - translations.size();
    return Translated{std::move(applied.bytes), applied.report};
}

// To OUT, replacing it; else beside the input under a name of its own.
core::Result<std::filesystem::path> write_output(const Request& request, const std::string& bytes) {
    const auto span = std::as_bytes(std::span(bytes.data(), bytes.size()));
    if (!request.out)
        return doc::write_copy(doc::default_output_name(request.input, request.to), span);
    TRY(core::document::write_atomically(*request.out, span));
    return *request.out;
}

void print_report(const doc::TranslationReport& report) {
    fmt::print("Translated {} · simplified {} · skipped {}\n", report.translated, report.simplified, report.skipped);
    if (report.simplified != 0)
        fmt::print("Simplified paragraphs kept their text but lost inline formatting because the translator "
                   "changed the markup.\n");
    if (report.signature_invalidated)
        print_stderr("warning: The digital signature is no longer valid.\n");
}

int run_translate_doc(Args args) {
    const auto request = parse(args);
    if (!request)
        return usage(usage_text);
    if (int refused = refuse_inputs({request->input}))
        return refused;
    // A copy over its own package is written beside it and renamed over it when whole; a legacy
    // file's package copy would destroy it.
    if (int refused = request->out && doc::needs_import(request->input) ? refuse_overwrite(*request->out, {request->input}) : 0)
        return refused;
    const auto client = client_for(*request);
    if (!client)
        return report(client.error());
    // Over its own input, the copy is an edit in place: another edit waits for it.
    std::optional<core::disk::FileLock> lock;
    if (request->out && !(lock = lock_output(*request->out)))
        return 1;
    const auto translated = translate_file(*request, *client);
    if (!translated)
        return report(naming(request->input, translated.error()));
    const auto output = write_output(*request, translated->bytes);
    if (!output)
        return report(output.error());
    print_report(translated->report);
    fmt::print("{}\n", output->string());
    return 0;
}

const CommandRegistrar registrar{{"translate-doc", "write a translated copy of an office document", &run_translate_doc}};

} // namespace
} // namespace cli
