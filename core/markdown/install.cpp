#include "core/markdown/markdown.hpp"

namespace core::document::markdown {

void install(FormatRegistry& registry) {
    registry.install(DocFormat::Markdown, {
                                              .read_text = [](std::string_view text) -> Result<Document> { return read(text); },
                                              .write_text = [](const Document& document) { return write(document); },
                                          });
}

} // namespace core::document::markdown
