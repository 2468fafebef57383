/*
 * Hooks Markdown into the format registry: one table of callbacks through which conversions read,
 * write and ask what a save would lose, each handing on to the reader, the writer or the loss
 * count.
 */
#include "core/markdown/markdown.hpp"

#include "core/document/conversion_losses.hpp"
#include "core/document/kept.hpp"
#include "core/markdown/carry.hpp"

namespace core::document::markdown {

void install(FormatRegistry& registry) {
    // The designated initializers must keep the order in which the entry's type declares its
    // fields. Reading has no error path, so the Result holds a document; a null plan makes the
    // writer write every block anew.
    registry.install(DocFormat::Markdown, {
                                              .read_text = [](std::string_view text) -> Result<Document> { return read(text); },
                                              .write_text = [](const Document& document, const KeepPlan* plan) { return write(document, plan); },
                                              .losses = [](const Document& document, const KeepPlan* plan) {
                                                  Losses out = losses(document, plan);
                                                  // Counted from the document alone, without the plan,
                                                  // and added to the losses that do depend on it.
                                                  out.add(list_labels, lost_list_labels(document, true));
                                                  return out;
                                              },
                                              // The reader names what its kept markup leaves out elsewhere.
                                              .markup_losses = [](const Document&, DocFormat) { return Losses{}; },
                                              .picture_reference = picture_reference,
                                              .block_pictures = block_pictures,
                                              .carry_markup = carry_markup,
                                          });
}

} // namespace core::document::markdown
