// The long operations many screens share: recognition with its language data
// fetched on the way, conversion with recognition where the source needs it,
// and the plain text of any document.
#include <system_error>

#include "app/files/files.hpp"
#include "app/kit/kit.hpp"
#include "core/disk/files.hpp"
#include "core/text/utf8.hpp"

namespace app::kit {
namespace {

// Takes back a claimed output name that nothing was written to.
void release_claim(const std::filesystem::path& output) {
    // The error_code overloads keep cleanup from throwing, and a failed removal is ignored.
    std::error_code error;
    // The size test and `!error` belong to the file branch alone. An empty folder or a 0-byte file
    // is removed, while a file of 12 bytes stays. A missing file reports the largest size value,
    // not 0, so it is skipped too.
    if (std::filesystem::is_directory(output, error) ? std::filesystem::is_empty(output, error)
                                                     : std::filesystem::file_size(output, error) == 0 && !error)
        std::filesystem::remove(output, error);
}

// Asks a converter without a recognizer whether the source needs one, and loads the recognition
// engine only then. `kit` is held by reference across suspensions, so it must outlive the task;
// the other arguments live in the coroutine frame.
core::runtime::Task<core::Result<std::filesystem::path>> convert_into(const Kit& kit, std::filesystem::path source,
                                                                      std::filesystem::path output, Format target,
                                                                      OcrChoice choice, core::JobContext ctx) {
    auto* pdf = CO_TRY(kit.pdf());
    auto converter = kit.converter(pdf);
    if (CO_TRY(converter.needs_ocr(source, target))) {
        auto engine = co_await kit.ocr(std::move(choice), ctx);
        if (!engine)
            co_return core::fail(std::move(engine).error());
        // The first converter was built without recognition, so it is replaced by one that carries
        // the engine.
        converter = kit.converter(pdf, std::make_shared<const core::ocr::OcrEngine>(std::move(*engine)));
    }
    // Conversion blocks, so it runs on the blocking pool. The lambda captures the frame's locals
    // by reference, which relies on this coroutine staying suspended until the conversion returns.
    co_return co_await core::runtime::Runtime::shared().spawn_blocking(
        [&] { return converter.convert(source, target, output, ctx); }, "conversion failed");
}

} // namespace

core::runtime::Task<core::Result<core::ocr::OcrEngine>> Kit::ocr(OcrChoice choice, core::JobContext ctx) const {
    const auto manager = models();
    // Only what neither the store nor the system folder holds is downloaded.
    for (const auto& code : choice.languages) {
        // Checked before each language, so a cancel during one download stops the loop before the
        // next begins.
        CO_TRY(ctx.cancel.check());
        if (manager.find(code, choice.variant))
            continue;
        auto installed = co_await manager.ensure(code, choice.variant, ctx);
        CO_TRY(std::move(installed));
    }
    // Runs after the loop, when each chosen language was either found or ensured. It also reads
    // `choice.languages` before the next statement moves them away.
    auto folder = CO_TRY(manager.tessdata_for(choice.variant, choice.languages));
    co_return core::ocr::OcrEngine::create(core::ocr::OcrOptions{
        .tessdata = std::move(folder), .languages = std::move(choice.languages), .dpi = choice.dpi, .psm = 3});
}

// Claims an output name, converts into it, and gives the name back if the conversion fails.
core::runtime::Task<core::Result<std::filesystem::path>> Kit::convert(std::filesystem::path source,
                                                                      std::filesystem::path folder, Format target,
                                                                      OcrChoice choice, core::JobContext ctx) const {
    // The name is claimed at once, so two jobs never write one output.
    std::filesystem::path output;
    // `source` is still needed for the name here; it is moved into the conversion below.
    if (produces_directory(source, target))
        output = files::claim_path(folder / files::stem(source), files::Claim::Folder);
    else
        output = files::output_in(folder, source, "", core::convert::extension(target));
    // `output` is passed as a copy because the failure path below still needs it.
    auto produced = co_await convert_into(*this, std::move(source), output, target, std::move(choice), std::move(ctx));
    // Only an untouched claim is taken back, so a file with partial content remains.
    if (!produced)
        release_claim(output);
    co_return produced;
}

// Text files are read in place; other sources are converted to text in the cache, read back, and
// the copy is deleted unless `keep` is set.
core::runtime::Task<core::Result<std::string>> Kit::extract_text(std::filesystem::path source, OcrChoice choice,
                                                                 core::JobContext ctx, bool keep) const {
    // An unrecognised format compares unequal to Txt and so goes on to the conversion.
    if (Format::from_path(source) == Format::Txt)
        co_return read_text(source);
    const auto folder = paths.cache / "extracted";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        co_return core::fail(core::CoreError::io(folder, error));
    auto output = co_await convert(std::move(source), folder, Format::Txt, std::move(choice), std::move(ctx));
    if (!output)
        co_return core::fail(std::move(output).error());
    // The result is held rather than unwrapped, so the cached copy is removed even when reading it
    // fails.
    auto text = read_text(*output);
    if (!keep) {
        // A copy of the user's document has no business staying in the cache.
        std::error_code ignored;
        std::filesystem::remove(*output, ignored);
    }
    co_return text;
}

core::Result<std::vector<Format>> Kit::targets(const std::filesystem::path& source) const {
    auto format = Format::from_path(source);
    if (!format)
        return core::fail(core::CoreError::convert(source.string()));
    auto* pdf = TRY(this->pdf());
    return converter(pdf).targets(*format);
}

core::Result<bool> Kit::needs_ocr(const std::filesystem::path& source, Format target) const {
    auto* pdf = TRY(this->pdf());
    return converter(pdf).needs_ocr(source, target);
}

// True just for a PDF turned into an image format; a PDF to Txt, or a source of unknown format,
// gives false.
bool produces_directory(const std::filesystem::path& source, Format target) {
    return Format::from_path(source) == Format::Pdf && core::convert::is_image(target);
}

// Accepts UTF-8 only: other bytes come back as an illegal_byte_sequence I/O error, not as
// converted text.
core::Result<std::string> read_text(const std::filesystem::path& path) {
    const auto bytes = TRY(core::disk::read_input_file(path));
    std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!core::text::utf8::is_valid(text))
        return core::fail(core::CoreError::io(path, std::make_error_code(std::errc::illegal_byte_sequence)));
    return text;
}

} // namespace app::kit
