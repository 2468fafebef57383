#include "core/markdown/markdown.hpp"

#include "core/document/kept.hpp"

namespace core::document::markdown {

void install(FormatRegistry& registry) {
    registry.install(DocFormat::Markdown, {
                                              .read_text = [](std::string_view text) -> Result<Document> { return read(text); },
                                              .write_text = [](const Document& document) { return write(document); },
                                              .losses = [](const Document& document) {
                                                  return keeping_losses(document, DocFormat::Markdown);
                                              },
                                          });
}

} // namespace core::document::markdown
