/*
 * Runs Tesseract over image files and PDF pages. A page is rendered or decoded to RGBA, turned to
 * grey and recognised under the instance lock, and comes back as text, parsed TSV and a
 * confidence. create checks only the options and model files; the Tesseract API itself is made by
 * the first start or recognize call. An exception out of Tesseract poisons the instance, and later
 * recognitions on it fail. The calls for several pages work in order, check for cancellation
 * before each page and stop at the first error.
 */
#include "core/ocr/ocr_engine.hpp"

#include <array>
#include <mutex>
#include <optional>

#include <dlfcn.h>

#include <fmt/format.h>
#include <tesseract/capi.h>

#include "core/ocr/page_pixels.hpp"
#include "core/ocr/pix.hpp"
#include "core/pdf/image_file.hpp"
#include "core/text/utf8.hpp"

namespace core::ocr {

// Kept behind a pointer, so the engine can move although a mutex cannot, and const methods can
// still change it. `lock` guards the other two members.
struct OcrEngine::Instance {
    std::mutex lock;
    bool poisoned = false;
    TessBaseAPI* api = nullptr;
    ~Instance() {
        if (api)
            TessBaseAPIDelete(api);
    }
};

namespace {

// Lower case and without the dot, the form is_image compares against.
constexpr std::array<std::string_view, 23> image_extensions{
    "avif", "jpg", "jpeg", "jfif", "png", "apng", "gif", "webp", "tif", "tiff", "tga", "dds",
    "bmp",  "ico", "hdr",  "exr",  "pbm", "pam",  "ppm", "pgm",  "pnm", "ff",  "qoi",
};

// Owns a string returned by the Tesseract C API, which has to be released with TessDeleteText, and
// frees it on early returns as well.
struct TessText {
    char* text;
    ~TessText() {
        if (text)
            TessDeleteText(text);
    }
};

// The text of Rust-style UTF-8 errors, for Tesseract output that is not UTF-8.
std::optional<std::string> utf8_error(std::string_view text) {
    const auto malformed = text::utf8::first_malformed(text);
    if (!malformed)
        return std::nullopt;
    if (malformed->incomplete)
        return fmt::format("incomplete utf-8 byte sequence from index {}", malformed->index);
    return fmt::format("invalid utf-8 sequence of {} bytes from index {}", malformed->length, malformed->index);
}

// Tesseract runs its inner loops in OpenMP teams, sized for one engine on the
// whole machine. Several engines side by side, one per core, only compete with
// their own helper threads (which spin while they wait), so recognition keeps
// every loop on the calling thread, whatever OMP_THREAD_LIMIT says. The
// runtime is looked up rather than linked, as it is there only when Tesseract
// was built with it.
class SerialOpenMp {
public:
    SerialOpenMp() {
        // Both functions are required: without the getter the old value could not be put back.
        if (functions().set && functions().get) {
            m_saved = functions().get();
            // Zero active levels makes each parallel region run on the one thread that meets it.
            functions().set(0);
        }
    }
    ~SerialOpenMp() {
        // -1 means the constructor changed nothing, so there is nothing to restore.
        if (m_saved >= 0)
            functions().set(m_saved);
    }
    SerialOpenMp(const SerialOpenMp&) = delete;
    SerialOpenMp& operator=(const SerialOpenMp&) = delete;

private:
    struct Functions {
        void (*set)(int) = nullptr;
        int (*get)() = nullptr;
    };
    static const Functions& functions() {
        // Looked up once, on first use, and kept for the life of the process; both pointers are
        // null when no OpenMP runtime is loaded by then.
        static const Functions found{reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels")),
                                     reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "omp_get_max_active_levels"))};
        return found;
    }
    int m_saved = -1;
};

Result<void> create_instance(TessBaseAPI*& out, const OcrOptions& options) {
    auto path = options.tessdata.string();
    if (utf8_error(path))
        return fail(ocr_error(fmt::format("model directory {} is not valid UTF-8", path)));
    std::string languages;
    // Builds the form Tesseract expects: "uzb" and "rus" become "uzb+rus".
    for (const auto& code : options.languages)
        languages += (languages.empty() ? "" : "+") + code;
    TessBaseAPI* api = TessBaseAPICreate();
    // Tesseract prints its own lines ("Error opening data file ...") on
    // standard error unless its debug output goes nowhere: a failure is
    // said once, by the error returned.
    if (api)
        TessBaseAPISetVariable(api, "debug_file", "/dev/null");
    if (!api || TessBaseAPIInit3(api, path.c_str(), languages.c_str()) != 0) {
        if (api)
            TessBaseAPIDelete(api);
        return fail(ocr_error("TessInitError{-1}"));
    }
    auto mode = std::to_string(options.psm);
    if (!TessBaseAPISetVariable(api, "tessedit_pageseg_mode", mode.c_str())) {
        TessBaseAPIDelete(api);
        return fail(ocr_error("Tess set_variable returned false"));
    }
    // Ownership passes to the instance only here. The failure returns after creation delete the
    // API themselves and leave `out` null, so a later start tries again from the beginning.
    out = api;
    return {};
}

Result<OcrPage> run_recognition(TessBaseAPI* api, const PagePixels& page, std::uint32_t dpi) {
    PixPtr pix = grey_pix(page.width, page.height, page.grey);
    if (!pix)
        return fail(ocr_error("cannot allocate the grey image"));
    TessBaseAPISetImage2(api, pix.get());
    // Has to follow the image call, since the resolution applies to the image currently set.
    TessBaseAPISetSourceResolution(api, static_cast<int>(dpi));
    if (TessBaseAPIRecognize(api, nullptr) != 0)
        return fail(ocr_error("recognition failed"));
    // Both texts and the confidence must be read before TessBaseAPIClear, which discards the
    // recognition results. The returned strings are separate allocations and outlive it.
    TessText tsv{TessBaseAPIGetTsvText(api, 0)};
    TessText text{TessBaseAPIGetUTF8Text(api)};
    auto confidence = static_cast<float>(TessBaseAPIMeanTextConf(api));
    // An idle engine keeps no page: memory grows with the workers, not the pages.
    TessBaseAPIClear(api);
    std::string tsv_text = tsv.text ? tsv.text : "";
    std::string page_text = text.text ? text.text : "";
    // Either text being malformed fails the whole page, before the TSV is parsed.
    for (const auto* checked : {&tsv_text, &page_text})
        if (auto error = utf8_error(*checked))
            return fail(ocr_error(*error));
    OcrPage result{std::move(page_text), parse_tsv(tsv_text), confidence, dpi, page.width, page.height};
    return result;
}

// A call into Tesseract on a single thread; an exception out of it leaves the
// instance unusable.
template <typename Instance, typename Call>
auto guarded(Instance& instance, Call&& call) -> decltype(call()) {
    try {
        // Declared inside the try block, so the OpenMP setting is restored before a handler runs.
        SerialOpenMp serial;
        // An error returned as a Result does not poison: after a plain "recognition failed" the
        // engine still takes the next page.
        return call();
    } catch (const std::exception& error) {
        // Written under the lock the callers hold. This call reports the exception's own text;
        // later ones get the fixed "poisoned" message from start_locked, and nothing clears the
        // flag.
        instance.poisoned = true;
        return fail(ocr_error(error.what()));
    } catch (...) {
        instance.poisoned = true;
        return fail(ocr_error("tesseract state is poisoned"));
    }
}

void report_step(const JobContext& context, std::uint64_t done, std::uint64_t total, std::uint64_t label) {
    // `done` counts finished pages while the label names the current one: the first of three
    // reports 0 done with "1/3".
    context.report(done, total, fmt::format("{}/{}", label, total));
}

} // namespace

CoreError ocr_error(std::string_view text) { return CoreError::ocr(std::string(text)); }

bool OcrInput::is_image(const std::filesystem::path& path) {
    auto ext = path.extension().string();
    // The extension includes its dot, so this rejects names with no extension or a bare trailing
    // dot. "scan.JPG" goes on as "jpg".
    if (ext.size() < 2)
        return false;
    std::string lower;
    for (char c : ext.substr(1))
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    for (auto known : image_extensions)
        if (known == lower)
            return true;
    return false;
}

Result<OcrInput> OcrInput::open(pdf::PdfEngine& engine, const std::filesystem::path& path) {
    // Decided by the name alone, and the image is not opened yet: an unreadable one fails later,
    // in page_image. Any other extension is tried as a PDF and fails here.
    if (is_image(path))
        return OcrInput(Image{path});
    auto document = TRY(engine.open(path));
    return OcrInput(Pdf{std::move(document)});
}

std::uint32_t OcrInput::page_count() const {
    if (const auto* pdf = std::get_if<Pdf>(&m_value))
        return pdf->document.page_count;
    return 1;
}

OcrEngine::OcrEngine(OcrOptions options, std::unique_ptr<Instance> instance)
    : m_options(std::move(options)), m_instance(std::move(instance)) {}
// The move members and destructor are defaulted where Instance is complete, because unique_ptr
// needs the full type to delete it. A moved-from engine has no instance and must not be used.
OcrEngine::OcrEngine(OcrEngine&&) noexcept = default;
OcrEngine& OcrEngine::operator=(OcrEngine&&) noexcept = default;
OcrEngine::~OcrEngine() = default;

Result<OcrEngine> OcrEngine::create(OcrOptions options) {
    if (options.languages.empty())
        return fail(ocr_error("no OCR language selected"));
    for (const auto& code : options.languages) {
        std::error_code ec;
        // Reports the first missing model by its code, which the general initialisation error
        // would not do. With the error_code overload, a path that cannot be examined counts as
        // missing instead of throwing.
        if (!std::filesystem::is_regular_file(options.tessdata / fmt::format("{}.{}", code, "traineddata"), ec))
            return fail(CoreError::model_missing(code));
    }
    return OcrEngine(std::move(options), std::make_unique<Instance>());
}

Result<OcrPage> OcrEngine::recognize(const pdf::RgbaImage& image) const {
    // Width is widened first so that the product is computed in std::size_t: 40000 by 40000 pixels
    // need 6,400,000,000 bytes, more than 32 bits can hold.
    if (image.width == 0 || image.height == 0 || image.pixels.size() != std::size_t{image.width} * image.height * 4)
        return fail(ocr_error("invalid page image"));
    // The grey conversion runs before the lock is taken.
    return recognize(PagePixels{image.width, image.height, to_grey(image), {}});
}

Result<OcrPage> OcrEngine::recognize(const PagePixels& page) const {
    if (!page.is_valid())
        return fail(ocr_error("invalid page image"));
    // Held through start and recognition, so calls on one engine take turns and parallel work
    // needs several engines. The mutex is not recursive: call start_locked here, not start().
    std::lock_guard guard(m_instance->lock);
    TRY(start_locked());
    return guarded(*m_instance, [&] { return run_recognition(m_instance->api, page, m_options.dpi); });
}

Result<void> OcrEngine::start() const {
    std::lock_guard guard(m_instance->lock);
    return start_locked();
}

Result<void> OcrEngine::start_locked() const {
    // Tested before `api`, which may still be set after an exception during recognition.
    if (m_instance->poisoned)
        return fail(ocr_error("tesseract state is poisoned"));
    if (m_instance->api)
        return {};
    return guarded(*m_instance, [&] { return create_instance(m_instance->api, m_options); });
}

Result<pdf::RgbaImage> OcrEngine::page_image(pdf::PdfEngine& engine, const OcrInput& input, std::uint32_t page) const {
    return page_image(engine, input, page, m_options.dpi);
}

Result<pdf::RgbaImage> OcrEngine::page_image(pdf::PdfEngine& engine, const OcrInput& input, std::uint32_t page,
                                             std::uint32_t dpi) const {
    if (const auto* pdf = std::get_if<OcrInput::Pdf>(&input.value()))
        return engine.render(pdf->document, page, static_cast<float>(dpi) / 72.0f);
    // An image has one page and keeps its own pixel size; `page` and `dpi` play no part from here
    // on.
    const auto& path = std::get<OcrInput::Image>(input.value()).path;
    auto decoded = pdf::read_image(path);
    if (!decoded) {
        const auto* io = decoded.error().as_io();
        auto reason = io ? io_error_text(io->source) : std::string("the image cannot be decoded");
        return fail(ocr_error(fmt::format("{}: {}", path.string(), reason)));
    }
    return std::move(decoded->pixels);
}

Result<OcrPage> OcrEngine::recognize_page(pdf::PdfEngine& engine, const OcrInput& input, std::uint32_t page) const {
    auto image = TRY(page_image(engine, input, page));
    return recognize(image);
}

Result<std::vector<OcrPage>> OcrEngine::recognize_pdf(pdf::PdfEngine& engine, const std::filesystem::path& path,
                                                      const JobContext& context) const {
    auto input = TRY(OcrInput::open(engine, path));
    auto count = input.page_count();
    std::vector<OcrPage> pages;
    for (std::uint32_t page = 0; page < count; ++page) {
        // A page already under way runs to its end. On cancellation or an error the pages
        // collected so far are dropped with the vector.
        TRY(context.cancel.check());
        report_step(context, page, count, page + 1);
        pages.push_back(TRY(recognize_page(engine, input, page)));
    }
    report_step(context, count, count, count);
    return pages;
}

Result<void> OcrEngine::recognize_pages(pdf::PdfEngine& engine, const OcrInput& input,
                                        std::span<const std::uint32_t> pages, const JobContext& context,
                                        const PageCallback& on_page) const {
    auto count = pages.size();
    for (std::size_t k = 0; k < count; ++k) {
        TRY(context.cancel.check());
        report_step(context, k, count, k + 1);
        auto image = TRY(page_image(engine, input, pages[k]));
        auto result = TRY(recognize(image));
        // Runs on the calling thread after recognize has released the lock. Pages already handed
        // over stay with the caller if a later one fails. It gets the page's index in the
        // document, whereas progress counts positions: for pages {4, 9}, "1/2" belongs to index 4.
        on_page(pages[k], std::move(result));
    }
    // An empty `pages` also reaches this and reports "0/0".
    report_step(context, count, count, count);
    return {};
}

} // namespace core::ocr
