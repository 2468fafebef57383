/*
 * Appends text to a run list, growing the last run where it can, so text that arrives in pieces
 * does not split into many equal runs.
 */
#include "core/document/push_revised.hpp"

namespace core::document {

void push_revised(std::vector<Run>& runs, std::string_view text, const RunStyle& style,
                  const std::optional<Revision>& revision) {
    if (text.empty())
        return;
    if (!runs.empty()) {
        Run& last = runs.back();
        // Two absent revisions compare equal, so unrevised text merges too.
        if (last.is_plain() && !last.wrapper && last.style == style && last.revision == revision) {
            last.text += text;
            return;
        }
    }
    Run run = Run::plain(text, style);
    run.revision = revision;
    runs.push_back(std::move(run));
}

} // namespace core::document
