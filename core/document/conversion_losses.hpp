// What the word-processing model holds that some formats have no place for:
// comments, hidden text and endnotes, found by the model's own checks.
// losses_as adds them to every format's verdict, a codec's own included.
#pragma once

#include "core/document/loss.hpp"
#include "core/document/model.hpp"

namespace core::document {

inline constexpr LossKind dropped_comments{"comments", "a comment is dropped", "{} comments are dropped"};
inline constexpr LossKind dropped_hidden_text{"hidden_text", "a piece of hidden text is dropped",
                                              "{} pieces of hidden text are dropped"};
inline constexpr LossKind dropped_bookmarks{"bookmarks", "a bookmark is dropped", "{} bookmarks are dropped"};
inline constexpr LossKind endnotes_as_text{"endnotes_as_text", "an endnote becomes text after the body",
                                           "{} endnotes become text after the body"};

// What saving the document in the format loses of these, by kind.
Losses conversion_losses(const Document& document, DocFormat format);

} // namespace core::document
