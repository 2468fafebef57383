/*
 * Opens a PDF or image for recognition, renders its preview, recognizes chosen pages, and saves or
 * transliterates the text. PDFs and images take separate paths: an image counts as one page
 * without a text layer. Recognition and PDF saving are coroutines that first await their engines,
 * then hand the long work to the blocking pool. Saving claims an output name beside the input
 * before writing, and a failed write gives back a claim that is still empty.
 */
#include "app/screens/ocr/ocr_jobs.hpp"

#include <algorithm>
#include <system_error>

#include "app/files/files.hpp"
#include "core/convert/write_pages.hpp"
#include "core/ocr/ocr_engine.hpp"
#include "core/ocr/text_layer.hpp"
#include "core/pdf/image_file.hpp"
#include "core/text/utf8.hpp"

namespace app::screens::ocr {
namespace {

// Empty text counts as blank too, since all_of holds for an empty range.
bool blank(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; });
}

// A claimed name that was never written is not left behind as an empty file.
void drop_claim(const std::filesystem::path& path) {
    // Cleanup must not hide the write error being returned, so its own errors are swallowed. When
    // file_size fails it returns the largest value, not 0, so a file whose size cannot be read
    // stays.
    std::error_code ignored;
    if (std::filesystem::is_regular_file(path, ignored) && std::filesystem::file_size(path, ignored) == 0)
        std::filesystem::remove(path, ignored);
}

// The recognition engine is held by value and moved into the work; the PDF engine is a borrowed
// pointer, which has to stay valid until that work ends.
struct Engines {
    core::ocr::OcrEngine ocr;
    core::pdf::PdfEngine* pdf;
};

// The recognition engine, its language data fetched first, and the PDF engine.
core::runtime::Task<core::Result<Engines>> engines(const kit::Kit& kit, kit::OcrChoice choice, core::JobContext ctx) {
    auto ocr = co_await kit.ocr(std::move(choice), ctx);
    if (!ocr)
        co_return std::unexpected(std::move(ocr).error());
    auto pdf = kit.pdf();
    if (!pdf)
        co_return std::unexpected(std::move(pdf).error());
    co_return Engines{std::move(*ocr), *pdf};
}

} // namespace

// Fills sizes and texts in step, one entry per page, so a page index is valid in both.
core::Result<Opened> open_input(const kit::Kit& kit, const std::filesystem::path& path) {
    Opened opened{path, {}, {}};
    if (core::ocr::OcrInput::is_image(path)) {
        auto image = TRY(core::pdf::read_image(path));
        auto points = [](std::uint32_t pixels, double dpi) {
            // Pixels become points at 72 per inch, with 96 dpi assumed when the file gives none:
            // 2480 pixels at 300 dpi are 595.2 points, 960 pixels without dpi are 720.
            return static_cast<float>(pixels * 72.0 / (dpi > 0 ? dpi : 96.0));
        };
        opened.sizes.push_back({points(image.pixels.width, image.x_dpi), points(image.pixels.height, image.y_dpi)});
        // The empty text stands for the image's single page; judge_layers passes over it as blank.
        opened.texts.emplace_back();
        return opened;
    }
    auto* engine = TRY(kit.pdf());
    auto document = TRY(engine->open(path));
    opened.sizes = TRY(engine->page_sizes(document));
    for (std::uint32_t page = 0; page < opened.sizes.size(); ++page) {
        // A page whose text cannot be read is recognised like a scan.
        auto text = engine->page_text(document, page);
        // A failed read still pushes an entry, otherwise the texts of later pages would shift
        // against their sizes.
        opened.texts.push_back(text ? std::move(*text) : std::string());
    }
    return opened;
}

// The width steers PDF pages only; an image comes back at its own pixel size, whatever page was
// asked for.
core::Result<core::pdf::RgbaImage> render_preview(const kit::Kit& kit, const std::filesystem::path& path,
                                                  std::uint32_t page, float width) {
    if (core::ocr::OcrInput::is_image(path)) {
        auto image = TRY(core::pdf::read_image(path));
        // A member of a local is not moved implicitly on return; without the move the pixels would
        // be copied.
        return std::move(image.pixels);
    }
    auto* engine = TRY(kit.pdf());
    auto document = TRY(engine->open(path));
    auto sizes = TRY(engine->page_sizes(document));
    // The width check also protects the division below from a zero divisor.
    if (page >= sizes.size() || sizes[page].width <= 0)
        return core::fail(core::CoreError::pdf("no such page"));
    // The scale is the wanted width over the page width in points, held between 0.1 and 4: 1190
    // over 595 gives 2, while 100 over 2000 gives 0.05 and is raised to 0.1.
    return engine->render(document, page, std::clamp(width / sizes[page].width, 0.1f, 4.0f));
}

// Sorts pages by whether their existing text suits the chosen languages. Fitting pages are kept as
// zero-based indexes, mismatched ones are just counted, and blank ones appear in neither, so the
// two need not add up to the page count.
LayerJudgement judge_layers(std::span<const std::string> texts, std::span<const std::string> languages) {
    LayerJudgement judgement;
    for (std::size_t page = 0; page < texts.size(); ++page) {
        if (blank(texts[page]))
            continue;
        if (core::ocr::text_layer_fits(texts[page], languages))
            judgement.fitting.push_back(page);
        else
            ++judgement.mismatched;
    }
    return judgement;
}

// Pages reach the screen through the sender as they are recognized; the returned result tells only
// whether the run succeeded. The parameters are taken by value because the coroutine outlives the
// call that starts it, and references could dangle across a suspension.
core::runtime::Task<core::Result<void>> recognize(kit::Kit kit, kit::OcrChoice choice, std::filesystem::path input,
                                                  std::vector<std::uint32_t> pages, PageSender sender,
                                                  core::JobContext ctx) {
    auto tools = co_await engines(kit, std::move(choice), ctx);
    if (!tools)
        co_return std::unexpected(std::move(tools).error());
    // Recognition is long CPU work: it runs on the blocking pool. The work is
    // a named local: GCC 12 destroys temporaries of a co_await expression twice.
    auto work = [engine = std::move(tools->ocr), pdf = tools->pdf, input = std::move(input), pages = std::move(pages),
                 sender = std::move(sender), ctx]() -> core::Result<void> {
        auto opened = TRY(core::ocr::OcrInput::open(*pdf, input));
        // A page the screen no longer wants is dropped; the next cancel check ends the run.
        return engine.recognize_pages(*pdf, opened, pages, ctx, [&sender](std::uint32_t page, core::ocr::OcrPage result) {
            (void)sender.send(RecognizedPage{page, std::move(result)});
        });
    };
    core::Result<void> done = co_await core::runtime::Runtime::shared().spawn_blocking(std::move(work), "recognition failed");
    co_return done;
}

std::string_view extension(SaveFormat format) {
    switch (format) {
    case SaveFormat::Txt: return "txt";
    case SaveFormat::Docx: return "docx";
    case SaveFormat::Pdf: return "pdf";
    }
    // Reached only by a value outside the enumerators, and it keeps a return on that path.
    return "txt";
}

std::filesystem::path claim_output(const std::filesystem::path& input, SaveFormat format) {
    return files::sibling_output(input, "", extension(format));
}

core::Result<std::filesystem::path> save_text(std::vector<std::string> texts, SaveFormat format,
                                              std::filesystem::path input) {
    // The name is claimed before writing, so each failure after this point has to go through
    // drop_claim.
    auto output = claim_output(input, format);
    auto written = core::convert::write_pages(texts, format == SaveFormat::Docx ? core::convert::Format::Docx
                                                                                 : core::convert::Format::Txt,
                                              output);
    if (!written) {
        drop_claim(output);
        return std::unexpected(std::move(written).error());
    }
    return output;
}

// Builds the PDF from layers that were already recognized, yet still awaits the recognition
// engine, because that engine writes the searchable file.
core::runtime::Task<core::Result<std::filesystem::path>> save_pdf(kit::Kit kit, kit::OcrChoice choice,
                                                                  std::filesystem::path input,
                                                                  std::vector<core::ocr::OcrPage> layers,
                                                                  core::JobContext ctx) {
    auto tools = co_await engines(kit, std::move(choice), ctx);
    if (!tools)
        co_return std::unexpected(std::move(tools).error());
    auto work = [engine = std::move(tools->ocr), pdf = tools->pdf, input = std::move(input), layers = std::move(layers),
                 ctx]() -> core::Result<std::filesystem::path> {
        auto opened = TRY(core::ocr::OcrInput::open(*pdf, input));
        // The input is opened before the name is claimed, so an unreadable input leaves no empty
        // file behind.
        auto output = claim_output(input, SaveFormat::Pdf);
        if (auto written = engine.searchable_pdf_from(*pdf, opened, layers, output, ctx); !written) {
            drop_claim(output);
            return std::unexpected(std::move(written).error());
        }
        return output;
    };
    core::Result<std::filesystem::path> saved =
        co_await core::runtime::Runtime::shared().spawn_blocking(std::move(work), "saving the PDF failed");
    co_return saved;
}

// Counts letters over all texts together, so long pages weigh more than short ones. Digits, spaces
// and punctuation of ASCII count for neither side. A tie, or no letters at all, gives Latin: 40
// Cyrillic against 40 Latin letters is Latin, 41 against 40 is Cyrillic.
core::translate::Script dominant_script(std::span<const std::string> texts) {
    std::size_t latin = 0, cyrillic = 0;
    for (const auto& text : texts)
        for (char32_t c : core::text::utf8::decode(text)) {
            if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= 0xC0 && c <= 0x24F))
                ++latin;
            else if (c >= 0x400 && c <= 0x52F)
                ++cyrillic;
        }
    return cyrillic > latin ? core::translate::Script::Cyrillic : core::translate::Script::Latin;
}

// One code starting with "kaa" decides for Karakalpak wherever it stands in the list; an empty
// list gives Uzbek.
core::translate::ScriptLanguage script_language(std::span<const std::string> languages) {
    for (const auto& code : languages)
        if (code.starts_with("kaa"))
            return core::translate::ScriptLanguage::Karakalpak;
    return core::translate::ScriptLanguage::Uzbek;
}

// Converts the texts one after another and keeps their order, so each result has the index of its
// source page. The first failure ends the run and discards the texts converted before it.
core::runtime::Task<core::Result<std::vector<std::string>>> transliterate(kit::Kit kit, std::vector<std::string> texts,
                                                                          core::translate::Transliteration direction) {
    auto client = kit.transliterator();
    std::vector<std::string> out;
    out.reserve(texts.size());
    for (auto& text : texts) {
        // Blank pages pass through unchanged without a request, but still take their place in the
        // output.
        if (blank(text)) {
            out.push_back(std::move(text));
            continue;
        }
        auto converted = co_await client.transliterate(std::move(text), direction);
        if (!converted)
            co_return std::unexpected(std::move(converted).error());
        out.push_back(std::move(*converted));
    }
    co_return out;
}

} // namespace app::screens::ocr
