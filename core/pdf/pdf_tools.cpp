/*
 * Page tools that read PDFs or images and write their result to an output path. Rotating, deleting
 * and watermarking edit the loaded source and save it directly; merging, splitting and reordering
 * copy pages into a new document, and save_like puts the source's encryption on it. Compression
 * uses qpdf alone, and images go through PdfWriter. The PDFium tools hold the lock from loading
 * the source to saving, which the helpers that take an Api rely on. Pages count from one in range
 * texts and error messages, and from zero in a PageList.
 */
#include "core/pdf/pdf_tools.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <numbers>

#include <fmt/format.h>
#include <fontconfig/fontconfig.h>
// Must precede the qpdf headers, which read it; 4 leaves out qpdf's own PointerHolder in favour of
// std::shared_ptr.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "core/pdf/image_file.hpp"
#include "core/pdf/loaded_document.hpp"
#include "core/pdf/pdf_writer.hpp"
#include "core/pdf/qpdf_output.hpp"
#include "core/text/utf16.hpp"

namespace core::pdf {
namespace {

std::uint32_t page_count_of(const pdfium::Api& api, pdfium::Document document) {
    // The clamp turns a negative count into 0 rather than a huge unsigned number.
    return static_cast<std::uint32_t>(std::max(api.GetPageCount(document), 0));
}

// An empty list passes and its meaning is left to the caller: rotate_pages takes it as the whole
// document, delete_pages as nothing to remove, while split_pdf and reorder_pages refuse it.
Result<void> check_pages(const PageList& pages, std::uint32_t count) {
    for (auto page : pages)
        if (page >= count)
            return fail(CoreError::pdf(fmt::format("page {} of {}", std::uint64_t{page} + 1, count)));
    return {};
}

Result<pdfium::DocumentPtr> new_document(const pdfium::Api& api) {
    pdfium::DocumentPtr document(api.CreateNewDocument());
    if (!document)
        return fail(CoreError::pdf("cannot create a document"));
    return document;
}

Result<void> import_pages(const pdfium::Api& api, pdfium::Document target, pdfium::Document source,
                          const PageList& pages) {
    // The list must not be empty: data() may then be null, which PDFium reads as a request for the
    // whole source. Both callers rule that out first. The target's page count as the insertion
    // index appends the pages in list order.
    std::vector<int> indices(pages.begin(), pages.end());
    if (!api.ImportPagesByIndex(target, source, indices.data(), static_cast<unsigned long>(indices.size()),
                                static_cast<int>(page_count_of(api, target))))
        return fail(CoreError::pdf("cannot copy the pages"));
    return {};
}

// The whole text must be digits: "3x", "+3" and an empty text fail, as does a number beyond 32
// bits. Zero is refused because the numbering starts at one. `part` serves only the message.
Result<std::uint32_t> parse_number(std::string_view text, std::string_view part) {
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0)
        return fail(CoreError::pdf(fmt::format("invalid page range \"{}\"", part)));
    return value;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

Result<std::string> sans_serif_font() {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return fail(CoreError::pdf("no font configuration"));
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=uz"));
    // Both substitutions must run before FcFontMatch, which expects a pattern with the configured
    // aliases and defaults filled in.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    std::string file;
    FcChar8* name = nullptr;
    // The string returned belongs to `match`, so the path is copied out before that pattern is
    // destroyed.
    if (match && FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch)
        file = reinterpret_cast<const char*>(name);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    if (file.empty())
        return fail(CoreError::pdf("no sans-serif font is installed"));
    return file;
}

// Centres the text on the page and turns it about the page's centre.
Result<void> stamp_page(const pdfium::Api& api, pdfium::Document document, pdfium::Font font, std::uint32_t index,
                        const Watermark& mark, const std::u16string& text) {
    pdfium::PagePtr page(api.LoadPage(document, static_cast<int>(index)));
    if (!page)
        return fail(CoreError::pdf(pdfium::last_error_text(api)));
    pdfium::PageObjectPtr object(api.CreateTextObj(document, font, mark.font_size));
    if (!object || !api.TextSetText(object.get(), reinterpret_cast<pdfium::WideString>(text.c_str())))
        return fail(CoreError::pdf("cannot create the watermark text"));
    float left = 0, bottom = 0, right = 0, top = 0;
    api.PageObjGetBounds(object.get(), &left, &bottom, &right, &top);
    // Objects are placed in unrotated page space while the reported size is rotated, so a quarter
    // turn swaps the sides back.
    bool turned = api.GetRotation(page.get()) % 2 == 1;
    double width = turned ? api.GetPageHeightF(page.get()) : api.GetPageWidthF(page.get());
    double height = turned ? api.GetPageWidthF(page.get()) : api.GetPageHeightF(page.get());
    // A viewer turns the page clockwise by its rotation; turning the text the
    // other way as much keeps it at the asked angle as shown.
    double radians = (mark.angle + 90.0 * (api.GetRotation(page.get()) % 4)) * std::numbers::pi / 180.0;
    // The order matters: the text's centre moves to the origin, the text turns there, then it
    // moves to the page's centre. Bounds of 200 by 40 from the origin shift by -100 and -20, then
    // by 306 and 396 on a 612 by 792 page. Turning first would swing the text away from the
    // centre.
    api.PageObjTransform(object.get(), 1, 0, 0, 1, -(left + right) / 2.0, -(bottom + top) / 2.0);
    // This matrix turns counter-clockwise. An angle of 45 on a page rotated by 90 becomes 135,
    // which the viewer's clockwise 90 brings back to 45.
    api.PageObjTransform(object.get(), std::cos(radians), std::sin(radians), -std::sin(radians), std::cos(radians), 0,
                         0);
    api.PageObjTransform(object.get(), 1, 0, 0, 1, width / 2, height / 2);
    // Opacity outside 0 to 1 is clamped first; 0.5 gives 127.5, which rounds to 128.
    auto alpha = static_cast<unsigned>(std::lround(std::clamp(mark.opacity, 0.0f, 1.0f) * 255));
    api.PageObjSetFillColor(object.get(), 128, 128, 128, alpha);
    // The page takes ownership here, hence the release; on the earlier error returns the smart
    // pointer still frees the object.
    api.InsertObject(page.get(), object.release());
    // Writes the inserted object into the page's content stream; without it the saved file would
    // lack the watermark.
    if (!api.GenerateContent(page.get()))
        return fail(CoreError::pdf("cannot write the page's content"));
    return {};
}

// The parsed source when it is encrypted (owner password only: the tools open
// files without a password), else null. Read with qpdf, whose writer copies the
// encryption and permissions onto the files the tools make from new documents.
Result<std::shared_ptr<QPDF>> encrypted_source(const std::filesystem::path& input) {
    // qpdf reports failure by throwing, also for a file that needs a password to open; the catch
    // turns that into a Pdf error.
    try {
        auto pdf = std::make_shared<QPDF>();
        pdf->setSuppressWarnings(true);
        pdf->processFile(input.c_str());
        if (!pdf->isEncrypted())
            return std::shared_ptr<QPDF>();
        return pdf;
    } catch (const std::exception& error) {
        return fail(CoreError::pdf(fmt::format("cannot read the encryption of {}: {}", input.string(), error.what())));
    }
}

// Saves a document the tool built afresh; with an encrypted source, the output
// is encrypted as the source was, so its owner password and permissions hold.
Result<void> save_like(const pdfium::Api& api, pdfium::Document document, const std::shared_ptr<QPDF>& encrypted,
                       const std::filesystem::path& output) {
    if (!encrypted)
        return pdfium::save_document(api, document, output);
    // `plain` is declared before `pdf` because qpdf reads from this buffer without copying it, so
    // the bytes must outlive it.
    const auto plain = TRY(pdfium::document_bytes(api, document));
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        // The first argument only labels the data in qpdf's messages; the input is the buffer.
        pdf.processMemoryFile(output.c_str(), reinterpret_cast<const char*>(plain.data()), plain.size());
        return write_qpdf(pdf, output, [&](QPDFWriter& writer) { writer.copyEncryptionParameters(*encrypted); });
    } catch (const std::exception& error) {
        return fail(CoreError::pdf(error.what()));
    }
}

} // namespace

// With ten pages, "1-3, 5,8-" gives 0, 1, 2, 4, 7, 8, 9. Order and repeats are kept, so "3,1,3"
// gives 2, 0, 2. Blank parts are skipped, and an empty text yields an empty list.
Result<PageList> parse_page_ranges(std::string_view text, std::uint32_t page_count) {
    PageList pages;
    while (!text.empty()) {
        auto comma = text.find(',');
        auto part = trim(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        if (part.empty())
            continue;
        auto dash = part.find('-');
        std::uint32_t first = 0, last = 0;
        if (dash == std::string_view::npos) {
            first = last = TRY(parse_number(part, part));
        } else {
            // A missing end is open: "-3" starts at page 1, "8-" runs to the last page and "-"
            // alone means the whole document. In "2-3-4" the second half is "3-4", which
            // parse_number rejects.
            auto from = trim(part.substr(0, dash)), to = trim(part.substr(dash + 1));
            first = from.empty() ? 1 : TRY(parse_number(from, part));
            last = to.empty() ? page_count : TRY(parse_number(to, part));
            // This also catches an open range that starts past the end: "12-" of ten pages becomes
            // 12 to 10 and is reported as an invalid range.
            if (last < first)
                return fail(CoreError::pdf(fmt::format("invalid page range \"{}\"", part)));
        }
        // Of ten pages, "8-12" is reported as page 11 and "12" as page 12.
        if (last > page_count) // named by the first page past the end
            return fail(CoreError::pdf(fmt::format("page {} of {}", std::max(first, page_count + 1), page_count)));
        for (auto page = first; page <= last; ++page)
            pages.push_back(page - 1);
    }
    return pages;
}

Result<std::uint32_t> pdf_page_count(const std::filesystem::path& input) {
    auto lock = TRY(pdfium::Lock::bound_or_fail());
    auto source = TRY(load_document(lock.api(), input, std::nullopt));
    return page_count_of(lock.api(), source.document.get());
}

Result<void> merge_pdfs(std::span<const std::filesystem::path> inputs, const std::filesystem::path& output,
                        const JobContext& context) {
    if (inputs.empty())
        return fail(CoreError::pdf("nothing to merge"));
    auto lock = TRY(pdfium::Lock::bound_or_fail());
    const auto& api = lock.api();
    auto target = TRY(new_document(api));
    std::shared_ptr<QPDF> encrypted;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        TRY(context.cancel.check());
        context.report(i, inputs.size(), "PDF");
        auto source = TRY(load_document(api, inputs[i], std::nullopt));
        // The first encrypted input decides the output's encryption; later inputs are not examined
        // once one is found.
        if (!encrypted)
            encrypted = TRY(encrypted_source(inputs[i]));
        // A null range takes the whole source, and the target's current count appends it: after
        // inputs of 3 and 5 pages, the next one starts at index 8.
        if (!api.ImportPages(target.get(), source.document.get(), nullptr,
                             static_cast<int>(page_count_of(api, target.get()))))
            return fail(CoreError::pdf(fmt::format("cannot copy the pages of {}", inputs[i].string())));
    }
    TRY(save_like(api, target.get(), encrypted, output));
    // Full progress is reported only after the save has succeeded.
    context.report(inputs.size(), inputs.size(), "PDF");
    return {};
}

Result<std::vector<std::filesystem::path>> split_pdf(const std::filesystem::path& input,
                                                     const std::vector<PageList>& groups,
                                                     const std::filesystem::path& folder, const JobContext& context) {
    auto lock = TRY(pdfium::Lock::bound_or_fail());
    const auto& api = lock.api();
    auto source = TRY(load_document(api, input, std::nullopt));
    auto count = page_count_of(api, source.document.get());
    std::vector<PageList> parts = groups;
    // Without groups, each page becomes a part of its own.
    if (parts.empty())
        for (std::uint32_t page = 0; page < count; ++page)
            parts.push_back({page});
    // Parts are all checked before the folder is created, so a bad page number leaves nothing on
    // disk.
    for (const auto& part : parts) {
        TRY(check_pages(part, count));
        if (part.empty())
            return fail(CoreError::pdf("a part of the split has no pages"));
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return fail(CoreError::io(folder, ec));
    auto encrypted = TRY(encrypted_source(input));
    std::vector<std::filesystem::path> written;
    auto stem = input.stem().string();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Cancelling or failing from here on returns an error, and the parts already saved stay in
        // the folder.
        TRY(context.cancel.check());
        context.report(i, parts.size(), "PDF");
        auto target = TRY(new_document(api));
        TRY(import_pages(api, target.get(), source.document.get(), parts[i]));
        // Parts are numbered from one: "report.pdf" gives "report-1.pdf", "report-2.pdf" and so
        // on.
        auto path = folder / fmt::format("{}-{}.pdf", stem, i + 1);
        TRY(save_like(api, target.get(), encrypted, path));
        written.push_back(path);
    }
    context.report(parts.size(), parts.size(), "PDF");
    return written;
}

Result<void> rotate_pages(const std::filesystem::path& input, const PageList& pages, int degrees,
                          const std::filesystem::path& output) {
    if (degrees % 90 != 0)
        return fail(CoreError::pdf(fmt::format("invalid rotation {}", degrees)));
    auto lock = TRY(pdfium::Lock::bound_or_fail());
    const auto& api = lock.api();
    auto source = TRY(load_document(api, input, std::nullopt));
    auto count = page_count_of(api, source.document.get());
    TRY(check_pages(pages, count));
    PageList targets = pages;
    if (targets.empty())
        for (std::uint32_t page = 0; page < count; ++page)
            targets.push_back(page);
    // Sorting brings repeats together for std::unique, so a page named twice is turned once.
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    // The remainder keeps its sign in C++, so 4 is added to bring it into 0 to 3: -90 becomes -1
    // and then 3, and 450 becomes 5 and then 1.
    int quarter = ((degrees / 90) % 4 + 4) % 4;
    for (auto index : targets) {
        pdfium::PagePtr page(api.LoadPage(source.document.get(), static_cast<int>(index)));
        if (!page)
            return fail(CoreError::pdf(pdfium::last_error_text(api)));
        // The turn adds to the page's present rotation: a page at 270 turned by 90 ends at 0.
        api.SetRotation(page.get(), (api.GetRotation(page.get()) + quarter) % 4);
    }
    return pdfium::save_document(api, source.document.get(), output);
}

Result<void> delete_pages(const std::filesystem::path& input, const PageList& pages,
                          const std::filesystem::path& output) {
    auto lock = TRY(pdfium::Lock::bound_or_fail());
    const auto& api = lock.api();
    auto source = TRY(load_document(api, input, std::nullopt));
    auto count = page_count_of(api, source.document.get());
    TRY(check_pages(pages, count));
    PageList doomed = pages;
    // Highest first, since a deletion shifts the pages after it. To remove 1 and 3 in rising order
    // would take out 1, and index 3 would then be the former page 4.
    std::sort(doomed.begin(), doomed.end(), std::greater<>());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    // Tested after the repeats are gone, so naming one page twice does not count as two. A
    // document without pages is refused here too.
    if (doomed.size() >= count)
        return fail(CoreError::pdf("cannot delete every page"));
    for (auto index : doomed)
        api.DeletePage(source.document.get(), static_cast<int>(index));
    return pdfium::save_document(api, source.document.get(), output);
}

Result<void> reorder_pages(const std::filesystem::path& input, const PageList& order,
                           const std::filesystem::path& output) {
    if (order.empty())
        return fail(CoreError::pdf("the new order names no page"));
    auto lock = TRY(pdfium::Lock::bound_or_fail());
    const auto& api = lock.api();
    auto source = TRY(load_document(api, input, std::nullopt));
    // Only the range is checked, not that each page occurs once: the order {2, 0} on three pages
    // gives a file of two, and a repeated index gives a repeated page.
    TRY(check_pages(order, page_count_of(api, source.document.get())));
    auto encrypted = TRY(encrypted_source(input));
    auto target = TRY(new_document(api));
    TRY(import_pages(api, target.get(), source.document.get(), order));
    return save_like(api, target.get(), encrypted, output);
}

Result<void> watermark_pdf(const std::filesystem::path& input, const Watermark& watermark,
                           const std::filesystem::path& output, const JobContext& context) {
    if (watermark.text.empty())
        return fail(CoreError::pdf("the watermark has no text"));
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!(watermark.font_size > 0 && watermark.font_size <= 1000))
        return fail(CoreError::pdf(fmt::format("invalid font size {}", watermark.font_size)));
    // Finding and reading the font needs no PDFium, so it is done before the lock is taken and
    // holds up no other call.
    auto font_path = watermark.font_file.empty() ? TRY(sans_serif_font()) : watermark.font_file.string();
    auto font_bytes = TRY(read_file_bytes(font_path));
    auto lock = TRY(pdfium::Lock::bound_or_fail());
    const auto& api = lock.api();
    auto source = TRY(load_document(api, input, std::nullopt));
    // Loaded once and shared by the stamped pages. The final 1 asks for a CID font, which is not
    // limited to the 256 codes of a simple one. Declared after `source`, the font is closed before
    // its document.
    pdfium::FontPtr font(api.TextLoadFont(source.document.get(), font_bytes.data(),
                                          static_cast<std::uint32_t>(font_bytes.size()), pdfium::font_truetype, 1));
    if (!font)
        return fail(CoreError::pdf(fmt::format("cannot load the font {}", font_path)));
    auto text = text::utf16::from_utf8(watermark.text);
    auto count = page_count_of(api, source.document.get());
    for (std::uint32_t page = 0; page < count; ++page) {
        TRY(context.cancel.check());
        context.report(page, count, "PDF");
        TRY(stamp_page(api, source.document.get(), font.get(), page, watermark, text));
    }
    TRY(pdfium::save_document(api, source.document.get(), output));
    context.report(count, count, "PDF");
    return {};
}

Result<void> compress_pdf(const std::filesystem::path& input, const std::filesystem::path& output) {
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(input.c_str());
        return write_qpdf(pdf, output, [&](QPDFWriter& writer) {
            // Object streams pack small objects together for compression. The generalized level
            // decodes filters such as LZW and ASCII85 so their data can be written anew with
            // Flate, while JPEG data is left as it is and pictures lose no quality.
            writer.setObjectStreamMode(qpdf_o_generate);
            writer.setCompressStreams(true);
            writer.setRecompressFlate(true);
            writer.setDecodeLevel(qpdf_dl_generalized);
            // Decoding streams stops the writer preserving encryption: copy it explicitly,
            // so the owner password and permissions hold.
            if (pdf.isEncrypted())
                writer.copyEncryptionParameters(pdf);
        });
    } catch (const std::exception& error) {
        return fail(CoreError::pdf(error.what()));
    }
}

Result<void> images_to_pdf(std::span<const std::filesystem::path> images, const std::filesystem::path& output,
                           const JobContext& context) {
    if (images.empty())
        return fail(CoreError::pdf("no images"));
    auto writer = TRY(PdfWriter::create());
    for (std::size_t i = 0; i < images.size(); ++i) {
        TRY(context.cancel.check());
        context.report(i, images.size(), "PDF");
        auto bytes = TRY(read_file_bytes(images[i]));
        auto image = TRY(decode_image(bytes, images[i]));
        // Pixels become points at 72 to the inch: 1200 pixels at 300 dpi make 288 points. The page
        // takes the same size, so the image fills it without a margin.
        Box box{0, 0, static_cast<float>(image.pixels.width * 72.0 / image.x_dpi),
                static_cast<float>(image.pixels.height * 72.0 / image.y_dpi)};
        auto page = TRY(writer.add_page(box.width, box.height));
        // A JPEG passes on the file's own bytes instead of the decoded pixels; decoding was still
        // needed for its size and resolution.
        if (is_jpeg(bytes))
            TRY(writer.add_jpeg(page, bytes, box));
        else
            TRY(writer.add_image(page, image.pixels, box));
    }
    TRY(writer.save(output));
    context.report(images.size(), images.size(), "PDF");
    return {};
}

} // namespace core::pdf
