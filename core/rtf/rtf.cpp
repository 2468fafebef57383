/*
 * Ties the RTF reader and writer to the format registry and counts what a conversion loses.
 * Reading goes through `parse`, which trims and checks the start of the input, then passes tokens
 * from a `Lexer` to a `Parser` one at a time; `read` and `read_rtfd` differ in where the bytes
 * come from and whether a bundle folder goes along. Losses are worked out by walking a finished
 * document, without writing it. `install` exposes all this as callbacks.
 */
#include "core/rtf/rtf.hpp"

#include <algorithm>

#include "core/rtf/lexer.hpp"
#include "core/rtf/parser.hpp"
#include "core/rtf/picture_data.hpp"

namespace core::document::rtf {
namespace {

bool is_leading_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

} // namespace

Result<Document> parse(std::span<const std::byte> bytes, const std::optional<std::filesystem::path>& bundle) {
    std::string_view input(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The byte order mark is dropped before the white space, so a mark that follows a space is not
    // removed and the signature check then fails.
    if (input.size() > 2 && input.starts_with("\xEF\xBB\xBF"))
        input.remove_prefix(3);
    while (!input.empty() && is_leading_space(input.front()))
        input.remove_prefix(1);
    if (input.size() <= 4 || !input.starts_with("{\\rtf"))
        return fail(CoreError::convert("not an RTF document"));
    Parser parser(input, bundle);
    Lexer lexer(input);
    // Ends when the parser says it is done, even with input left, or when the lexer has no more
    // tokens. `finish` gives the result in both cases.
    while (!parser.done()) {
        auto token = lexer.next();
        if (!token)
            break;
        // Must come before the token is handed over; the position is the one the lexer has after
        // reading that token.
        parser.make_room(lexer.position(), input.size());
        parser.token(*token);
    }
    return parser.finish();
}

Result<Document> read(std::span<const std::byte> bytes) { return parse(bytes, std::nullopt); }

Result<Document> read_rtfd(const std::filesystem::path& bundle) {
    // A read error returns from here at once, so `parse` runs only on a file that was read.
    auto bytes = TRY(read_file(bundle / "TXT.rtf"));
    return parse(bytes, bundle);
}

Losses markup_losses(const Document& document, DocFormat target) {
    Losses out;
    // Both RTF targets report no markup loss, so the search below is for other formats.
    if (target == DocFormat::Rtf || target == DocFormat::Rtfd)
        return out;
    // Hidden text and endnote marks are carried as such; an embedded object's own data is not.
    for (const Paragraph* paragraph : document.body_paragraphs()) {
        for (const Run& run : paragraph->runs) {
            // Searches the kept markup as plain text. A run adds to the count once, even if its
            // markup holds `\object` twice.
            if (run.native && run.native->format == DocFormat::Rtf && run.native->xml.find("\\object") != std::string::npos)
                out.add(embedded_objects);
        }
    }
    return out;
}

// Starts from the losses noted at reading and adds the pictures that cannot be written.
Losses save_losses(const Document& document) {
    Losses out = read_losses_of(document);
    auto count = [&](const Paragraph& paragraph) {
        // Asks `picture_data` itself, so the count follows the real conversion, at the cost of
        // decoding and encoding pictures of other kinds. An index past the image list is skipped.
        // The count is by use: an unwritable image shown in two runs adds 2.
        for (const Run& run : paragraph.runs)
            // A picture only linked to is named apart, as such.
            if (run.image && *run.image < document.images.size() && !document.images[*run.image].linked_only())
                out.add(unwritable_pictures, picture_data(document.images[*run.image]) ? 0 : 1);
    };
    for (const Paragraph* paragraph : document.body_paragraphs())
        count(*paragraph);
    // Pictures in bands are counted by the same lambda as those in the body.
    for (const auto* band : document.band_paragraphs())
        std::ranges::for_each(*band, count);
    return out;
}

void install(FormatRegistry& registry) {
    // The callbacks accept a `KeepPlan` but do not use it: the writer and the loss count depend on
    // the document alone.
    registry.install(DocFormat::Rtf, {
                                         .read_bytes = [](std::span<const std::byte> bytes) { return read(bytes); },
                                         .write_text = [](const Document& document, const KeepPlan*) { return write(document); },
                                         .losses = [](const Document& document, const KeepPlan*) { return save_losses(document); },
                                         .markup_losses = [](const Document& document, DocFormat target) {
                                             return markup_losses(document, target);
                                         },
                                     });
    // This entry sets a bundle reader and no text writer.
    registry.install(DocFormat::Rtfd, {
                                          .read_bundle = [](const std::filesystem::path& path) { return read_rtfd(path); },
                                          // A bundle's markup is kept as Rtf's.
                                          .markup_losses = [](const Document&, DocFormat) { return Losses{}; },
                                      });
}

} // namespace core::document::rtf
