// Find and replace with the pattern, replacement and text the input holds
// (separated by NUL bytes; the first byte sets the options): matches are
// ordered, non-empty and inside the text, and hostile patterns are stopped
// by the match limit rather than running away.
#include "core/document/edit.hpp"
#include "core/document/model.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace edit = core::document::edit;
    if (size == 0)
        return 0;
    const edit::SearchOptions options{.match_case = (data[0] & 1) != 0, .whole_word = (data[0] & 2) != 0,
                                      .regex = (data[0] & 4) != 0};
    auto rest = fuzz::text(data + 1, size - 1);
    auto cut = [&rest] {
        const auto at = rest.find('\0');
        auto head = rest.substr(0, at);
        rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 1);
        return head;
    };
    const auto pattern = cut();
    const auto replacement = cut();
    const auto text = rest;
    if (pattern.empty() || !edit::is_valid_pattern(pattern, options))
        return 0;
    const auto matches = edit::find(text, pattern, options);
    std::size_t last_end = 0;
    for (const auto& match : matches) {
        fuzz::require(match.start < match.end && match.start >= last_end && match.end <= text.size(),
                      "matches are ordered, non-empty and inside the text");
        last_end = match.end;
        (void)edit::expand_replacement(text, match, pattern, replacement, options);
    }
    std::vector<core::document::Paragraph> paragraphs{core::document::Paragraph::plain(text)};
    (void)edit::replace_all(paragraphs, pattern, replacement, options);
    return 0;
}
