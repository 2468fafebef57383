#include "core/html/html.hpp"

#include "core/html/reader.hpp"
#include "core/html/writer.hpp"

namespace core::document::html {
namespace {

Reader read_pass(std::string_view text, const std::unordered_set<std::string>* defined) {
    Reader reader(defined);
    Tokenizer tokenizer(text);
    while (auto token = tokenizer.next()) {
        reader.make_room(tokenizer.position(), text.size());
        if (auto* start = std::get_if<StartToken>(&*token))
            reader.start(start->tag);
        else if (auto* end = std::get_if<EndToken>(&*token))
            reader.end(end->name, tokenizer.raw_content());
        else
            reader.text(std::get<TextToken>(*token).text);
    }
    return reader;
}

} // namespace

Document read(std::string_view text) {
    Reader reader = read_pass(text, nullptr);
    // A "#fn" link without digits is a note reference only when its label is
    // defined, which may come later in the page: read again knowing the labels.
    auto defined = reader.defined_labels();
    bool again = std::ranges::any_of(reader.undecided_labels(), [&](const std::string& l) { return defined.contains(l); });
    if (again)
        reader = read_pass(text, &defined);
    return std::move(reader).finish();
}

std::string write(const Document& document) { return Writer(document).page(); }

void install(FormatRegistry& registry) {
    registry.install(DocFormat::Html, {
                                          .read_text = [](std::string_view text) -> Result<Document> { return read(text); },
                                          .write_text = [](const Document& document) { return write(document); },
                                      });
}

} // namespace core::document::html
