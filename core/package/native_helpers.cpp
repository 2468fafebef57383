/*
 * Bridges the document model and package markup for pictures, kept markup and runs. A Native
 * carries either markup to be written again or, with empty markup, the text of a copy; that
 * difference is how the functions here tell the two kinds apart. Pictures get an entry name and a
 * size from recorded values first and from their bytes second. Run merging and atom paragraphs
 * bring read content into the shape the model expects.
 */
#include "core/package/native_helpers.hpp"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "core/document/image_probe.hpp"
#include "core/document/io.hpp"
#include "core/document/kept.hpp"
#include "core/package/xml.hpp"

namespace core::document::package {
namespace {

struct Magic {
    std::size_t offset;
    std::string_view bytes;
};

// Both runs must match. An empty second run matches everything, so one-run formats need no special
// case.
struct Signature {
    std::string_view extension;
    Magic first;
    Magic second; // empty when one run of bytes decides
};

using namespace std::string_view_literals;

// Searched in order, and the first match wins. The sv suffix keeps the full literal length;
// without it "II*\x00" and the others holding a zero byte would be cut there. RIFF is a container
// for other formats too, so webp also needs its word at offset 8.
constexpr Signature signatures[] = {
    {"png", {0, "\x89PNG\r\n\x1a\n"sv}, {}},
    {"jpg", {0, "\xFF\xD8\xFF"sv}, {}},
    {"gif", {0, "GIF89a"sv}, {}},
    {"gif", {0, "GIF87a"sv}, {}},
    {"webp", {0, "RIFF"sv}, {8, "WEBP"sv}},
    {"tiff", {0, "MM\x00*"sv}, {}},
    {"tiff", {0, "II*\x00"sv}, {}},
    {"dds", {0, "DDS "sv}, {}},
    {"bmp", {0, "BM"sv}, {}},
    {"ico", {0, "\x00\x00\x01\x00"sv}, {}},
    {"hdr", {0, "#?RADIANCE"sv}, {}},
    {"pbm", {0, "P1"sv}, {}}, {"pbm", {0, "P2"sv}, {}}, {"pbm", {0, "P3"sv}, {}}, {"pbm", {0, "P4"sv}, {}},
    {"pbm", {0, "P5"sv}, {}}, {"pbm", {0, "P6"sv}, {}}, {"pbm", {0, "P7"sv}, {}},
    {"ff", {0, "farbfeld"sv}, {}},
    {"avif", {4, "ftypavif"sv}, {}},
    {"exr", {0, "\x76\x2f\x31\x01"sv}, {}},
    {"qoi", {0, "qoif"sv}, {}},
};

// The size is tested before the comparison so that short data never gets read past its end: avif,
// 8 bytes at offset 4, needs at least 12.
bool has_magic(std::span<const std::byte> data, const Magic& magic) {
    return magic.bytes.empty()
        || (data.size() >= magic.offset + magic.bytes.size()
            && std::memcmp(data.data() + magic.offset, magic.bytes.data(), magic.bytes.size()) == 0);
}

// PCX has a one-byte tag; its version and encoding bytes narrow it down.
bool is_pcx(std::span<const std::byte> data) {
    // The length test has to come first, as it also covers the indexed bytes.
    if (data.size() < 128 || data[0] != std::byte{0x0A} || data[2] != std::byte{1})
        return false;
    auto version = static_cast<unsigned>(data[1]);
    return version == 0 || version == 2 || version == 3 || version == 4 || version == 5;
}

} // namespace

std::string image_extension(const Image& image) {
    // The word ends up in an entry name: text from a file that is not a plain
    // short extension ("x/../../evil") gives way to the format of the bytes.
    std::string out = image.media_type;
    for (auto& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    // "PNG" passes as "png", but "svg+xml" fails on the plus sign and is decided by the bytes. A
    // word that passes is used without comparing it with the bytes.
    bool plain = !out.empty() && out.size() <= 8
              && std::ranges::all_of(out, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
    if (plain)
        return out;
    auto data = image.data.span();
    for (const auto& signature : signatures) {
        if (has_magic(data, signature.first) && has_magic(data, signature.second))
            return std::string(signature.extension);
    }
    // Tried last because its test is looser than the signatures above.
    return is_pcx(data) ? "pcx" : "";
}

std::pair<float, float> image_extent(const Image& image) {
    if (image.width > 0 && image.height > 0)
        return {image.width, image.height};
    // A pixel at 96 per inch is 72/96 = 0.75 points, so 640 x 480 pixels give 480 x 360 points.
    if (auto pixels = probe_image(image.data.span()))
        return {static_cast<float>(pixels->width) * 0.75f, static_cast<float>(pixels->height) * 0.75f};
    return {144.0f, 144.0f};
}

Native structural(DocFormat format, const xml::Element& element) {
    return Native{.xml = element.to_xml(), .text = {}, .format = format};
}

std::optional<xml::Element> parse_native(const Box<Native>& native, DocFormat format, bool reemit) {
    if (!reemit || !native || native->format != format)
        return std::nullopt;
    auto element = xml::parse(native->xml);
    if (!element)
        return std::nullopt;
    return std::move(*element);
}

Native source_copy(DocFormat format, std::string text) { return Native{.xml = {}, .text = std::move(text), .format = format}; }

// Empty markup is the mark that source_copy() leaves; a Native made by structural() carries its
// element's markup instead.
bool is_source_copy(const Box<Native>& native, DocFormat format) {
    return native && native->format == format && native->xml.empty();
}

Losses package_losses(const Document& document, DocFormat format) {
    // A save into the package the document was read from writes its kept markup again.
    const bool own_package = document.source && (!document.origin || *document.origin == format);
    // A document that has a source but no recorded origin counts as being saved into its own
    // package.
    return keeping_losses(document, nullptr, own_package);
}

// The first test also guards the dereference in the second, as the paragraph may hold no native.
bool is_unedited_copy(const Paragraph& paragraph, DocFormat format) {
    return is_source_copy(paragraph.native, format) && paragraph.native->text == paragraph.text();
}

std::vector<Run> merge_runs(std::vector<Run> runs) {
    // Text, alone or in a comment's range.
    auto text = [](const Run& run) {
        // Runs with an image, native, field or note stand for an object and must stay separate. A
        // run with a comment whose text is just atom_text is likewise kept apart.
        return !run.image && !run.native && !run.field && !run.note && (!run.comment || run.text != atom_text);
    };
    std::vector<Run> out;
    out.reserve(runs.size());
    for (auto& run : runs) {
        if (!out.empty()) {
            auto& last = out.back();
            // Compares with the last run already put out, so a chain collapses step by step: "a",
            // "b" and "c" with equal attributes end as one run "abc". A run that is not text ends
            // the chain.
            if (text(last) && text(run) && last.comment == run.comment && last.style == run.style && last.revision == run.revision
                && last.wrapper == run.wrapper) {
                last.text += run.text;
                continue;
            }
        }
        out.push_back(std::move(run));
    }
    return out;
}

Paragraph native_paragraph(Native native) {
    // A line separator keeps the lines apart without a newline in the text. The search may resume
    // at the same position, because the replacement holds no newline itself.
    for (std::size_t at = native.text.find('\n'); at != std::string::npos; at = native.text.find('\n', at))
        native.text.replace(at, 1, "\u2028");
    Paragraph paragraph;
    Run run;
    run.text = atom_text;
    run.native = std::move(native);
    paragraph.runs.push_back(std::move(run));
    return paragraph;
}

} // namespace core::document::package
