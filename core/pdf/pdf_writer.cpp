/*
 * Builds a new PDF in memory through PDFium and writes it out at the end. A writer comes from
 * create, then gains pages and fonts, which later calls name by index. Text and image calls make a
 * page object, give it its content, transform it and only then hand it to its page, so an early
 * return still destroys it through its owning pointer. Calls that reach PDFium take its lock for
 * their own duration, so the caller must not already hold it. Nothing goes to disk before save,
 * which first turns the inserted objects into page content.
 */
#include "core/pdf/pdf_writer.hpp"

#include <cstring>

#include <fmt/format.h>

#include "core/pdf/pdfium_library.hpp"
#include "core/text/utf16.hpp"

namespace core::pdf {

struct PdfWriter::State {
    pdfium::DocumentPtr document; // first member: closed after its pages and fonts
    // Fonts and pages are only ever appended, so an index handed out by load_font or add_page
    // stays valid for the writer's life.
    std::vector<pdfium::FontPtr> fonts;
    std::vector<pdfium::PagePtr> pages;
};

namespace {

// Serves a byte span to PDFium's read callback. It does not own the bytes, so they must outlive
// the call that reads them.
struct MemoryReader {
    std::span<const std::uint8_t> bytes;
    static int get_block(void* param, unsigned long position, unsigned char* buffer, unsigned long size) {
        auto* self = static_cast<MemoryReader*>(param);
        // Subtracting instead of adding keeps the check from wrapping. With 100 bytes, a read of
        // 20 at position 90 fails because 20 > 100 - 90.
        if (position > self->bytes.size() || size > self->bytes.size() - position)
            return 0;
        std::memcpy(buffer, self->bytes.data() + position, size);
        return 1;
    }
};

} // namespace

PdfWriter::PdfWriter(std::unique_ptr<State> state) : m_state(std::move(state)) {}
// The source is left with a null m_state, after which it may only be destroyed.
PdfWriter::PdfWriter(PdfWriter&&) noexcept = default;

PdfWriter::~PdfWriter() {
    // A moved-from writer has nothing to close. The check also matters inside create, where the
    // emptied local writer is destroyed while the lock is still held; locking again there would
    // deadlock.
    if (!m_state)
        return;
    // Closing pages, fonts and the document calls into PDFium, so the state is reset here under
    // the lock rather than by the member's own destruction, which would come after the lock is
    // gone.
    pdfium::Lock lock;
    m_state.reset();
}

Result<PdfWriter> PdfWriter::create() {
    auto lock = TRY(pdfium::Lock::bound_or_fail());
    auto state = std::make_unique<State>();
    state->document.reset(lock.api().CreateNewDocument());
    if (!state->document)
        return fail(CoreError::pdf("cannot create a document"));
    PdfWriter writer(std::move(state));
    return writer;
}

std::uint32_t PdfWriter::page_count() const { return static_cast<std::uint32_t>(m_state->pages.size()); }

Result<std::uint32_t> PdfWriter::add_page(float width, float height) {
    // Written as a negated condition so that NaN is refused too, since every comparison with it is
    // false. 14400 points are 200 inches.
    if (!(width > 0 && height > 0 && width <= 14400 && height <= 14400))
        return fail(CoreError::pdf(fmt::format("invalid page size {}x{}", width, height)));
    auto lock = TRY(pdfium::Lock::bound_or_fail());
    // The new page goes at the end, which keeps its index in the document equal to its index in
    // the vector.
    auto index = static_cast<int>(m_state->pages.size());
    pdfium::PagePtr page(lock.api().NewPage(m_state->document.get(), index, width, height));
    if (!page)
        return fail(CoreError::pdf("cannot add a page"));
    m_state->pages.push_back(std::move(page));
    return static_cast<std::uint32_t>(index);
}

Result<std::uint32_t> PdfWriter::load_font(std::span<const std::uint8_t> font_file) {
    auto lock = TRY(pdfium::Lock::bound_or_fail());
    // The last argument asks for a CID font, whose character codes are not limited to one byte, so
    // text beyond a 256-character set can be written.
    pdfium::FontPtr font(lock.api().TextLoadFont(m_state->document.get(), font_file.data(),
                                                 static_cast<std::uint32_t>(font_file.size()),
                                                 pdfium::font_truetype, 1));
    if (!font)
        return fail(CoreError::pdf("cannot load the font"));
    m_state->fonts.push_back(std::move(font));
    return static_cast<std::uint32_t>(m_state->fonts.size() - 1);
}

namespace {
Result<pdfium::PageObjectPtr> make_text(const pdfium::Api& api, pdfium::Document document, pdfium::Font font,
                                        float size, std::string_view text) {
    pdfium::PageObjectPtr object(api.CreateTextObj(document, font, size));
    if (!object)
        return fail(CoreError::pdf("cannot create a text object"));
    auto wide = text::utf16::from_utf8(text);
    // PDFium reads up to the terminating NUL, so a NUL inside the text would end it early.
    if (!api.TextSetText(object.get(), reinterpret_cast<pdfium::WideString>(wide.c_str())))
        return fail(CoreError::pdf("cannot set the text"));
    return object;
}
} // namespace

Result<void> PdfWriter::add_text(std::uint32_t page, std::uint32_t font, float size, std::string_view text,
                                 const Matrix& matrix, Color color) {
    auto lock = TRY(pdfium::Lock::bound_or_fail());
    const auto& api = lock.api();
    if (page >= m_state->pages.size() || font >= m_state->fonts.size())
        return fail(CoreError::pdf(fmt::format("no page {} or font {}", page, font)));
    auto object = TRY(make_text(api, m_state->document.get(), m_state->fonts[font].get(), size, text));
    api.PageObjTransform(object.get(), matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f);
    api.PageObjSetFillColor(object.get(), color.r, color.g, color.b, color.a);
    // The page owns the object from here on; keeping the pointer as well would destroy it twice.
    api.InsertObject(m_state->pages[page].get(), object.release());
    return {};
}

Result<void> PdfWriter::add_image(std::uint32_t page, const RgbaImage& image, const Box& box) {
    // The size_t factor makes the product 64-bit on 64-bit systems: 65535 x 65535 x 4 is about 17
    // billion and would wrap in 32 bits. A 2x3 image must bring exactly 24 bytes.
    if (image.width == 0 || image.height == 0 || image.width > 65535 || image.height > 65535 ||
        image.pixels.size() != std::size_t{image.width} * image.height * 4)
        return fail(CoreError::pdf(fmt::format("invalid image {}x{}", image.width, image.height)));
    auto lock = TRY(pdfium::Lock::bound_or_fail());
    const auto& api = lock.api();
    if (page >= m_state->pages.size())
        return fail(CoreError::pdf(fmt::format("no page {}", page)));
    pdfium::BitmapPtr bitmap(api.BitmapCreate(static_cast<int>(image.width), static_cast<int>(image.height), 1));
    if (!bitmap)
        return fail(CoreError::pdf("cannot allocate the image"));
    auto* target = static_cast<std::uint8_t*>(api.BitmapGetBuffer(bitmap.get()));
    auto stride = static_cast<std::size_t>(api.BitmapGetStride(bitmap.get()));
    // Source rows are packed, while PDFium's rows start a stride apart and may be padded, so each
    // row's start is computed separately for both sides.
    for (std::size_t y = 0; y < image.height; ++y) {
        const std::uint8_t* from = image.pixels.data() + y * image.width * 4;
        std::uint8_t* to = target + y * stride;
        for (std::size_t x = 0; x < image.width; ++x, from += 4, to += 4) {
            to[0] = from[2]; // PDFium's bitmaps are B, G, R, A
            to[1] = from[1];
            to[2] = from[0];
            to[3] = from[3];
        }
    }
    pdfium::PageObjectPtr object(api.NewImageObj(m_state->document.get()));
    auto* page_handle = m_state->pages[page].get();
    if (!object || !api.ImageSetBitmap(&page_handle, 1, object.get(), bitmap.get()))
        return fail(CoreError::pdf("cannot place the image"));
    // An image object fills the unit square, so the matrix scales it to the box and then moves it.
    // For a box at (72, 72) of 200x100, the corner (1, 1) lands on (272, 172).
    api.PageObjTransform(object.get(), box.width, 0, 0, box.height, box.x, box.y);
    api.InsertObject(page_handle, object.release());
    return {};
}

Result<void> PdfWriter::add_jpeg(std::uint32_t page, std::span<const std::uint8_t> jpeg, const Box& box) {
    auto lock = TRY(pdfium::Lock::bound_or_fail());
    const auto& api = lock.api();
    if (page >= m_state->pages.size())
        return fail(CoreError::pdf(fmt::format("no page {}", page)));
    MemoryReader reader{jpeg};
    pdfium::FileAccess access{static_cast<unsigned long>(jpeg.size()), &MemoryReader::get_block, &reader};
    pdfium::PageObjectPtr object(api.NewImageObj(m_state->document.get()));
    auto* page_handle = m_state->pages[page].get();
    // The inline variant copies the JPEG data during the call, which is why the reader and access
    // structs can live on this stack frame.
    if (!object || !api.ImageLoadJpegFileInline(&page_handle, 1, object.get(), &access))
        return fail(CoreError::pdf("cannot read the JPEG image"));
    api.PageObjTransform(object.get(), box.width, 0, 0, box.height, box.x, box.y);
    api.InsertObject(page_handle, object.release());
    return {};
}

Result<void> PdfWriter::save(const std::filesystem::path& path) {
    auto lock = TRY(pdfium::Lock::bound_or_fail());
    const auto& api = lock.api();
    // Inserted objects are not part of a page's content stream until it is generated; without this
    // step the saved pages would lack them.
    for (auto& page : m_state->pages)
        if (!api.GenerateContent(page.get()))
            return fail(CoreError::pdf("cannot write a page's content"));
    return pdfium::save_document(api, m_state->document.get(), path);
}

} // namespace core::pdf
