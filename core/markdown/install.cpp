#include "core/markdown/markdown.hpp"

#include "core/document/conversion_losses.hpp"
#include "core/document/kept.hpp"
#include "core/html/html.hpp"
#include "core/markdown/carry.hpp"

namespace core::document::markdown {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The address of an image "![label](address "title")" or an inline "<img>" as written.
std::optional<PictureReference> picture_reference(const Native& native) {
    if (native.format != DocFormat::Markdown)
        return std::nullopt;
    std::string_view xml = native.xml;
    if (xml.starts_with("<img") || xml.starts_with("<IMG"))
        return html::picture_reference(Native{native.xml, native.text, DocFormat::Html});
    if (!xml.starts_with("![") || !xml.ends_with(")"))
        return std::nullopt;
    std::size_t depth = 1, at = 2;
    for (; at < xml.size() && depth > 0; ++at) {
        if (xml[at] == '\\')
            ++at;
        else if (xml[at] == '[')
            ++depth;
        else if (xml[at] == ']')
            --depth;
    }
    if (depth > 0 || at >= xml.size() || xml[at] != '(')
        return std::nullopt;
    std::string_view target = xml.substr(at + 1, xml.size() - at - 2);
    while (!target.empty() && is_space(target.front()))
        target.remove_prefix(1);
    if (target.starts_with('<')) {
        std::size_t close = target.find('>');
        if (close == std::string_view::npos)
            return std::nullopt;
        target = target.substr(1, close - 1);
    } else {
        std::size_t end = 0;
        while (end < target.size() && !is_space(target[end]))
            ++end;
        target = target.substr(0, end);
    }
    if (target.empty())
        return std::nullopt;
    return PictureReference{std::string(target), std::nullopt, std::nullopt};
}

} // namespace

void install(FormatRegistry& registry) {
    registry.install(DocFormat::Markdown, {
                                              .read_text = [](std::string_view text) -> Result<Document> { return read(text); },
                                              .write_text = [](const Document& document, const KeepPlan* plan) { return write(document, plan); },
                                              .losses = [](const Document& document, const KeepPlan* plan) {
                                                  Losses out = losses(document, plan);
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
