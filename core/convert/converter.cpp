/*
 * Takes one source file to a target format by the shortest route its kind allows. convert reads
 * the source format from the file name, checks the target against targets() and hands the work to
 * one helper per kind of source. The helpers take the Converter for its engine, its recognizer and
 * its LibreOffice path. Text taken from PDF pages, pictures or plain text files ends in
 * write_pages, while office files go through run_soffice. needs_ocr asks the same questions
 * beforehand without converting, so its tests must stay in step with the helpers.
 */
#include "core/convert/converter.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/convert/soffice.hpp"
#include "core/convert/write_pages.hpp"
#include "core/pdf/image_file.hpp"
#include "core/pdf/loaded_document.hpp"
#include "core/pdf/pdf_tools.hpp"
#include "core/pdf/text_usability.hpp"
#include "core/text/decode.hpp"

namespace core::convert {
namespace {

// Page images and recognition use 300 dpi for text, 150 dpi for pictures.
constexpr float recognition_scale = 300.0f / 72.0f;
// PDF lengths are in points of 1/72 inch, so dpi / 72 is the pixel scale: a page 612 points wide
// comes out 1275 pixels wide here and 2550 at the recognition scale.
constexpr float picture_scale = 150.0f / 72.0f;

// Shared by needs_ocr and from_image, so that the forecast and the conversion agree on which
// picture targets need recognition.
bool wants_text(Format target) { return target == Format::Txt || target == Format::Docx; }

// Judges by the extension alone; the file is not opened, so a missing file passes here and fails
// later.
Result<Format> source_format(const std::filesystem::path& source) {
    auto format = Format::from_path(source);
    if (!format)
        return fail(CoreError::convert(source.string()));
    return *format;
}

// For image targets only: a format that is neither PNG nor JPEG comes out as TIFF, so callers must
// sort out PDF and text targets first.
pdf::ImageFormat image_format(Format format) {
    return format == Format::Png ? pdf::ImageFormat::Png
           : format == Format::Jpeg ? pdf::ImageFormat::Jpeg
                                    : pdf::ImageFormat::Tiff;
}

// A missing recognizer fails here, when a page is really in need of it, so a PDF with a usable
// text layer on each page converts without one.
Result<std::string> recognize(const Converter& converter, const pdf::RgbaImage& page, const CancelToken& cancel) {
    if (!converter.ocr)
        return fail(CoreError::convert("this conversion needs text recognition, which is not available"));
    return converter.ocr->recognize(page, cancel);
}

// Returns one string per page in page order. The first page that fails or a cancel ends the whole
// call, and no partial text is returned.
Result<std::vector<std::string>> pdf_texts(const Converter& converter, const std::filesystem::path& source,
                                           const JobContext& context) {
    auto document = TRY(converter.engine->open(source));
    std::vector<std::string> pages;
    for (std::uint32_t page = 0; page < document.page_count; ++page) {
        TRY(context.cancel.check());
        // Reports the pages already done: a three-page file gives 0/3, 1/3 and 2/3 here, and 3/3
        // after the loop.
        context.report(page, document.page_count, "PDF");
        auto text = TRY(converter.engine->page_text(document, page));
        // Decided page by page: in a ten-page file with two scanned pages, only those two are
        // rendered and recognized.
        if (!pdf::is_usable_text(text)) {
            auto image = TRY(converter.engine->render(document, page, recognition_scale));
            text = TRY(recognize(converter, image, context.cancel));
        }
        pages.push_back(std::move(text));
    }
    context.report(document.page_count, document.page_count, "PDF");
    return pages;
}

// Here the output is a folder. Each page is written before the next is rendered, so one picture is
// held at a time, and a stop midway leaves the earlier pages in the folder.
Result<std::filesystem::path> pdf_to_images(const Converter& converter, const std::filesystem::path& source,
                                            Format target, const std::filesystem::path& folder,
                                            const JobContext& context) {
    auto document = TRY(converter.engine->open(source));
    std::error_code ec;
    // An existing folder is no error to create_directories, so only ec is looked at, not the
    // returned bool.
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return fail(CoreError::io(folder, ec));
    // The width of the largest page number pads the names, which keeps name order equal to page
    // order: with 120 pages the first file is page-001 and the last page-120.
    auto digits = fmt::format("{}", document.page_count).size();
    for (std::uint32_t page = 0; page < document.page_count; ++page) {
        TRY(context.cancel.check());
        context.report(page, document.page_count, "PDF");
        auto image = TRY(converter.engine->render(document, page, picture_scale));
        auto name = fmt::format("page-{:0{}}.{}", page + 1, digits, extension(target));
        TRY(pdf::write_image(image, image_format(target), folder / name));
    }
    context.report(document.page_count, document.page_count, "PDF");
    return folder;
}

Result<std::filesystem::path> from_office(const Converter& converter, const std::filesystem::path& source,
                                          Format target, const std::filesystem::path& output,
                                          const JobContext& context) {
    // Must come before the dereference below. The second dereference, of soffice_target, holds
    // because targets() offers text and office sources only PDF, text and office formats, which
    // all have a target.
    if (!converter.soffice)
        return fail(CoreError::tool_missing("LibreOffice", "install LibreOffice or set its path in settings"));
    return run_soffice(*converter.soffice, source, *soffice_target(target), {}, output, context);
}

Result<std::filesystem::path> from_image(const Converter& converter, const std::filesystem::path& source,
                                         Format target, const std::filesystem::path& output,
                                         const JobContext& context) {
    if (target == Format::Pdf) {
        // images_to_pdf takes a list of paths; the single source is passed as a list of one.
        TRY(pdf::images_to_pdf(std::span(&source, 1), output, context));
        return output;
    }
    auto image = TRY(pdf::read_image(source));
    if (wants_text(target)) {
        auto text = TRY(recognize(converter, image.pixels, context.cancel));
        return write_pages(std::span(&text, 1), target, output);
    }
    TRY(pdf::write_image(image.pixels, image_format(target), output));
    return output;
}

Result<std::filesystem::path> from_text(const Converter& converter, const std::filesystem::path& source,
                                        Format target, const std::filesystem::path& output,
                                        const JobContext& context) {
    // DOCX is built here without LibreOffice, which is why targets() offers it for text even when
    // soffice is not set. The other formats need the program.
    if (target != Format::Docx)
        return from_office(converter, source, target, output, context);
    auto bytes = TRY(pdf::read_file_bytes(source));
    // Legacy encodings (cp1251, Latin-1, …) are decoded: their raw bytes must never reach the XML.
    std::string text = text::decode(std::as_bytes(std::span(bytes))).text;
    // The whole file counts as one page, so no page break is written; a form feed inside it is
    // dropped when the XML is escaped.
    return write_pages(std::span(&text, 1), Format::Docx, output);
}

} // namespace

// An office source without LibreOffice gets an empty list, and convert relies on that to refuse
// it. A missing recognizer does not shorten the list.
std::vector<Format> Converter::targets(Format source) const {
    std::vector<Format> offered;
    auto office = {Format::Pdf, Format::Txt, Format::Docx, Format::Doc, Format::Odt, Format::Rtf};
    if (source == Format::Pdf) {
        offered = {Format::Txt, Format::Docx, Format::Png, Format::Jpeg, Format::Tiff};
    } else if (source == Format::Txt) {
        offered = soffice ? std::vector<Format>{Format::Pdf, Format::Docx, Format::Doc, Format::Odt, Format::Rtf}
                          : std::vector<Format>{Format::Docx};
    } else if (is_office(source)) {
        if (soffice)
            offered.assign(office.begin(), office.end());
    } else {
        offered = {Format::Pdf, Format::Txt, Format::Docx, Format::Png, Format::Jpeg, Format::Tiff};
    }
    // A format is not offered to itself: PNG keeps PDF, TXT, DOCX, JPEG and TIFF.
    std::erase(offered, source);
    return offered;
}

// Stops at the first page without usable text, but a PDF with good text is read to its end, so the
// call can take a while. For a target that is not text it answers before looking at the source
// name.
Result<bool> Converter::needs_ocr(const std::filesystem::path& source, Format target) const {
    if (!wants_text(target))
        return false;
    auto format = TRY(source_format(source));
    if (is_image(format))
        return true;
    if (format != Format::Pdf)
        return false;
    auto document = TRY(engine->open(source));
    for (std::uint32_t page = 0; page < document.page_count; ++page)
        if (!pdf::is_usable_text(TRY(engine->page_text(document, page))))
            return true;
    return false;
}

Result<std::filesystem::path> Converter::convert(const std::filesystem::path& source, Format target,
                                                 const std::filesystem::path& output,
                                                 const JobContext& context) const {
    auto format = TRY(source_format(source));
    auto offered = targets(format);
    // This check is what lets the helpers take their target for granted.
    if (std::find(offered.begin(), offered.end(), target) == offered.end()) {
        if (is_office(format) && !soffice)
            return fail(CoreError::tool_missing("LibreOffice", "install LibreOffice or set its path in settings"));
        return fail(CoreError::convert(
            fmt::format("cannot convert {} to {}", extension(format), extension(target))));
    }
    TRY(context.cancel.check());
    if (format == Format::Pdf) {
        if (is_image(target))
            return pdf_to_images(*this, source, target, output, context);
        // The pages are complete before write_pages starts, so a failed page leaves the output
        // path untouched.
        auto pages = TRY(pdf_texts(*this, source, context));
        return write_pages(pages, target, output);
    }
    if (format == Format::Txt)
        return from_text(*this, source, target, output, context);
    if (is_office(format))
        return from_office(*this, source, target, output, context);
    // Only PNG, JPEG and TIFF sources are left at this point.
    return from_image(*this, source, target, output, context);
}

} // namespace core::convert
