#include "core/html/html.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/document/kept.hpp"

#include "core/html/reader.hpp"
#include "core/html/writer.hpp"

namespace core::document::html {
namespace {

struct Pass {
    Reader reader;
    BlockRecorder recorder;
    std::optional<std::size_t> unit_begin;  // where the top-level markup being read began
};

Pass read_pass(std::string_view text, const std::unordered_set<std::string>* defined) {
    Pass pass{Reader(defined), BlockRecorder(DocFormat::Html, text), std::nullopt};
    Reader& reader = pass.reader;
    Tokenizer tokenizer(text);
    std::optional<std::size_t> notes_begin;
    while (true) {
        const std::size_t before = tokenizer.position();
        auto token = tokenizer.next();
        if (!token)
            break;
        reader.make_room(tokenizer.position(), text.size());
        const bool blank = std::holds_alternative<TextToken>(*token)
                           && std::ranges::all_of(std::get<TextToken>(*token).text, is_html_space);
        if (!pass.unit_begin && !blank)
            pass.unit_begin = before;
        const bool in_notes = reader.in_footnote_area();
        if (auto* start = std::get_if<StartToken>(&*token))
            reader.start(start->tag);
        else if (auto* end = std::get_if<EndToken>(&*token))
            reader.end(end->name, tokenizer.raw_content());
        else
            reader.text(std::get<TextToken>(*token).text);
        if (!in_notes && reader.in_footnote_area())
            notes_begin = before;
        else if (in_notes && !reader.in_footnote_area() && notes_begin)
            pass.recorder.note_range(*std::exchange(notes_begin, std::nullopt), tokenizer.position());
        // A top-level element ends: the blocks it gave came from its markup.
        if (pass.unit_begin && reader.at_rest()) {
            pass.recorder.unit(*pass.unit_begin, tokenizer.position(), reader.block_count());
            pass.unit_begin.reset();
        }
    }
    if (notes_begin)
        pass.recorder.note_range(*notes_begin, text.size());
    return pass;
}

} // namespace

std::optional<PictureReference> picture_reference(const Native& native) {
    if (native.format != DocFormat::Html)
        return std::nullopt;
    Tokenizer tokenizer(native.xml);
    auto token = tokenizer.next();
    auto* start = token ? std::get_if<StartToken>(&*token) : nullptr;
    if (!start || start->tag.name != "img")
        return std::nullopt;
    auto src = start->tag.attr("src");
    if (!src)
        return std::nullopt;
    PictureReference reference{std::string(*src), std::nullopt, std::nullopt};
    auto length = [&](std::string_view name) -> std::optional<float> {
        auto value = start->tag.attr(name);
        auto points = value ? parse_signed_length(*value) : std::nullopt;
        return points && *points > 0 ? points : std::nullopt;
    };
    reference.width = length("width");
    reference.height = length("height");
    return reference;
}

Document read(std::string_view text) {
    Pass pass = read_pass(text, nullptr);
    // A "#fn" link without digits is a note reference only when its label is
    // defined, which may come later in the page: read again knowing the labels.
    auto defined = pass.reader.defined_labels();
    bool again =
        std::ranges::any_of(pass.reader.undecided_labels(), [&](const std::string& l) { return defined.contains(l); });
    if (again)
        pass = read_pass(text, &defined);
    Document document = std::move(pass.reader).finish();
    // Blocks the end of the page closed came from what was still open.
    pass.recorder.unit(pass.unit_begin.value_or(text.size()), text.size(), document.blocks.size());
    std::move(pass.recorder).finish(document);
    return document;
}

std::string write(const Document& document) { return Writer(document).page(); }

std::size_t lost_list_labels(const Document& document, bool digits_only) {
    std::size_t count = 0;
    for (const Paragraph* paragraph : document.body_paragraphs()) {
        const auto& item = paragraph->format.list;
        if (!item || item->kind != ListKind::Numbered)
            continue;
        bool digits = !item->number_style || *item->number_style == NumberStyle::Decimal;
        bool plain_label = !item->label || *item->label == fmt::format("%{}.", std::min<int>(item->level, 8) + 1);
        if (item->number_style == NumberStyle::None || !plain_label || (digits_only && !digits))
            ++count;
    }
    return count;
}

Losses losses(const Document& document) {
    Losses kept = keeping_losses(document, DocFormat::Html);
    Losses named;
    named.add(list_labels, lost_list_labels(document, false));
    std::size_t fields = 0;
    for (const Paragraph* paragraph : document.body_paragraphs())
        fields += static_cast<std::size_t>(std::ranges::count_if(paragraph->runs, [](const Run& run) { return run.field.has_value(); }));
    if (fields > 0)
        named.add(page_fields, fields);
    const Section& section = document.section;
    if (!section.bands.header.empty() || !section.bands.footer.empty() || section.first)
        named.add(headers_footers);
    if (section.page != PageSetup{})
        named.add(page_setup);
    // The simplification the model's checks found is no more than these when
    // nothing else is foreign to a page.
    const bool explained = !named.empty() && !document.dropped && !document.has_foreign_parts(DocFormat::Html);
    Losses out;
    for (const auto& entry : kept.entries())
        if (!(explained && entry.kind->key == unwritable_content.key))
            out.add(*entry.kind, entry.count);
    out.add(named);
    return out;
}

void install(FormatRegistry& registry) {
    registry.install(DocFormat::Html, {
                                          .read_text = [](std::string_view text) -> Result<Document> { return read(text); },
                                          .write_text = [](const Document& document) { return write(document); },
                                          .losses = [](const Document& document) { return losses(document); },
                                          .picture_reference = picture_reference,
                                      });
}

} // namespace core::document::html
