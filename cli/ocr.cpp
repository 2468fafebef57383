// "ocr IN --lang L1+L2 --out OUT.(txt|pdf|docx)": recognises an image or a PDF.
#include "cli/command.hpp"

#include <filesystem>

#include <fmt/format.h>

#include "core/convert/write_pages.hpp"
#include "core/ocr/ocr_engine.hpp"
#include "core/ocr/parallel_recognition.hpp"
#include "core/pdf/pdfium_library.hpp"

namespace cli {
namespace {

constexpr std::string_view usage_text =
    "ocr IN --lang uzb+eng --out OUT.(txt|pdf|docx) [--tessdata DIR] [--dpi N]";

struct OcrArgs {
    std::filesystem::path input;
    std::filesystem::path output;
    std::vector<std::string> languages;
    std::filesystem::path tessdata = "/usr/share/tesseract-ocr/5/tessdata";
    std::uint32_t dpi = 300;
};

std::optional<OcrArgs> parse(Args args) {
    if (args.empty())
        return std::nullopt;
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
        } else if (args[i] == "--dpi") {
            parsed.dpi = static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        } else {
            return std::nullopt;
        }
    }
    if (args.size() % 2 == 0 || parsed.output.empty() || parsed.dpi == 0)
        return std::nullopt;
    return parsed;
}

core::Result<void> run(const OcrArgs& args) {
    TRY(core::pdf::bind_pdfium(std::filesystem::path(RAVILO_PDFIUM_LIBRARY).parent_path()));
    core::ocr::OcrOptions options{args.tessdata, args.languages, args.dpi, 3};
    auto engine = TRY(core::ocr::OcrEngine::create(options));
    auto& pdf = core::pdf::PdfEngine::shared();
    auto context = core::JobContext([](core::Progress p) { fmt::print(stderr, "\r{}", p.label); });
    auto input = TRY(core::ocr::OcrInput::open(pdf, args.input));
    // Pages are recognised on every core, then written in page order.
    auto pages = TRY(core::ocr::recognize_all(options, pdf, input, 0, context));
    auto format = core::convert::Format::from_path(args.output);
    if (format == core::convert::Format::Pdf) {
        TRY(engine.searchable_pdf_from(pdf, input, pages, args.output, core::JobContext::silent()));
    } else {
        std::vector<std::string> texts;
        for (auto& page : pages)
            texts.push_back(std::move(page.text));
        TRY(core::convert::write_pages(texts, format.value_or(core::convert::Format::Txt), args.output));
    }
    fmt::print(stderr, "\n");
    return {};
}

int run_ocr(Args args) {
    auto parsed = parse(args);
    if (!parsed)
        return usage(usage_text);
    if (auto done = run(*parsed); !done)
        return report(done.error());
    fmt::print("{}\n", parsed->output.string());
    return 0;
}

const CommandRegistrar registrar{{"ocr", "recognise an image or a PDF into text, DOCX or a searchable PDF", &run_ocr}};

} // namespace
} // namespace cli
