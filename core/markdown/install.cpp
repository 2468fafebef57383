#include "core/markdown/markdown.hpp"

#include "core/document/kept.hpp"
#include "core/html/html.hpp"

namespace core::document::markdown {

void install(FormatRegistry& registry) {
    registry.install(DocFormat::Markdown, {
                                              .read_text = [](std::string_view text) -> Result<Document> { return read(text); },
                                              .write_text = [](const Document& document) { return write(document); },
                                              .losses = [](const Document& document) {
                                                  Losses out = keeping_losses(document, DocFormat::Markdown);
                                                  out.add(html::list_labels, html::lost_list_labels(document, true));
                                                  return out;
                                              },
                                          });
}

} // namespace core::document::markdown
