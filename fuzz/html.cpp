// An HTML page read, written and read again: the tokenizer and the reader
// take any bytes, and the page the writer makes of what they gave reads back
// with the same characters. Empty paragraphs may go (an empty list item that
// only holds a deeper list is not told apart from that list's own item), so
// where paragraphs and cells part is not compared.
#include "core/html/html.hpp"
#include "fuzz/fuzz_input.hpp"

#include <string>

namespace {

// The characters but line feeds and tabs, which only say where paragraphs and cells part.
std::string characters(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '\n' && c != '\t')
            out += c;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace html = core::document::html;
    auto document = html::read(fuzz::text(data, size));
    (void)document.plain_text();
    std::string page = html::write(document);
    auto again = html::read(page);
    fuzz::require(characters(again.plain_text()) == characters(document.plain_text()),
                  "a written page reads back with its text");
    return 0;
}
