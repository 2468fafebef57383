// "ocr IN --lang L1+L2 --out OUT.(txt|pdf|docx)": recognises an image or a PDF.
// The language data comes from --tessdata DIR, else from the model store of
// the data directory (--data DIR or this user's), else from the system folder.
#include "cli/command.hpp"

#include <atomic>
#include <filesystem>

#include <fmt/format.h>

#include "cli/data_dir.hpp"
#include "cli/files.hpp"
#include "core/config/settings.hpp"
#include "core/convert/write_pages.hpp"
#include "core/ocr/ocr_engine.hpp"
#include "core/ocr/parallel_recognition.hpp"
#include "core/pdf/pdfium_library.hpp"
#include "core/tessdata/model_manager.hpp"

namespace cli {
namespace {

constexpr std::string_view usage_text =
    "ocr IN --lang uzb+eng --out OUT.(txt|pdf|docx) [--tessdata DIR] [--data DIR] [--dpi N]";

struct OcrArgs {
    std::filesystem::path input;
    std::filesystem::path output;
    std::vector<std::string> languages;
    std::optional<std::filesystem::path> tessdata;
    Options data; // --data, for the model store
    std::uint32_t dpi = 300;
};

// The store's folder, else the system folder, as the window looks them up.
core::Result<std::filesystem::path> tessdata_for(const OcrArgs& args) {
    if (args.tessdata)
        return *args.tessdata;
    const auto paths = TRY(app_paths(args.data));
    // A broken settings file does not stand in the way of recognition.
    auto settings = core::config::Settings::load_from(paths.settings_file())
                        .value_or(core::config::Settings::defaults());
    const auto models = core::tessdata::ModelManager(paths.tessdata(), std::move(settings.models))
                            .with_system_tessdata(core::tessdata::system_tessdata());
    return models.tessdata_for(settings.ocr.variant, args.languages);
}

Parsed<OcrArgs> parse(Args args) {
    if (args.empty())
        return std::unexpected(usage(usage_text));
    OcrArgs parsed;
    parsed.input = args[0];
    for (std::size_t i = 1; i + 1 < args.size(); i += 2) {
        const auto& value = args[i + 1];
        if (args[i] == "--lang") {
            for (std::size_t start = 0; start <= value.size();) {
                auto plus = value.find('+', start);
                auto code = value.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
                if (!code.empty())
                    parsed.languages.push_back(code);
                if (plus == std::string::npos)
                    break;
                start = plus + 1;
            }
        } else if (args[i] == "--out") {
            parsed.output = value;
        } else if (args[i] == "--tessdata") {
            parsed.tessdata = value;
        } else if (args[i] == "--data") {
            parsed.data.values["--data"] = value;
        } else if (args[i] == "--dpi") {
            auto dpi = parse_whole<std::uint32_t>(value);
            if (!dpi || *dpi == 0)
                return std::unexpected(refuse_argument("--dpi", "a whole number of dots per inch from 1", value));
            parsed.dpi = *dpi;
        } else {
            return std::unexpected(usage(usage_text));
        }
    }
    if (args.size() % 2 == 0 || parsed.output.empty() || parsed.dpi == 0)
        return std::unexpected(usage(usage_text));
    return parsed;
}

// The progress line is rewritten in place; whatever comes after it on
// standard error (the end, an error) starts on a line of its own.
std::atomic<bool> progress_shown = false;

core::Result<void> run(const OcrArgs& args) {
    TRY(bind_pdfium());
    core::ocr::OcrOptions options{TRY(tessdata_for(args)), args.languages, args.dpi, 3};
    TRY(core::ocr::OcrEngine::create(options)); // the languages are checked before the input is opened
    auto& pdf = core::pdf::PdfEngine::shared();
    auto context = core::JobContext([](core::Progress p) {
        print_stderr("\r{}", p.label);
        progress_shown = true;
    });
    auto input = TRY(core::ocr::OcrInput::open(pdf, args.input));
    // Pages are recognised on every core and written in page order.
    auto format = core::convert::Format::from_path(args.output);
    if (format == core::convert::Format::Pdf) {
        TRY(core::ocr::searchable_pdf_all(options, pdf, input, 0, args.output, context));
    } else {
        auto pages = TRY(core::ocr::recognize_all(options, pdf, input, 0, context));
        std::vector<std::string> texts;
        for (auto& page : pages)
            texts.push_back(std::move(page.text));
        TRY(core::convert::write_pages(texts, format.value_or(core::convert::Format::Txt), args.output));
    }
    return {};
}

int run_ocr(Args args) {
    auto parsed = parse(args);
    if (!parsed)
        return parsed.error();
    using core::convert::Format;
    const auto format = Format::from_path(parsed->output);
    if (!format || (*format != Format::Pdf && *format != Format::Txt && *format != Format::Docx)) {
        print_stderr("error: {}: the output must end in .txt, .pdf or .docx\n", parsed->output.string());
        return 1;
    }
    if (int refused = refuse_inputs({parsed->input}))
        return refused;
    // A searchable PDF over its own PDF is written beside it and renamed over it only when whole.
    const bool in_place = *format == Format::Pdf && parsed->input.extension() == parsed->output.extension();
    if (int refused = in_place ? 0 : refuse_overwrite(parsed->output, {parsed->input}))
        return refused;
    auto done = run(*parsed);
    if (progress_shown)
        print_stderr("\n");
    if (!done)
        return report(done.error());
    fmt::print("{}\n", parsed->output.string());
    return 0;
}

const CommandRegistrar registrar{{"ocr", "recognise an image or a PDF into text, DOCX or a searchable PDF", &run_ocr}};

} // namespace
} // namespace cli
