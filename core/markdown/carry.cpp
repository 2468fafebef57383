// A Markdown page's raw HTML in other formats: a page gets it as written, the
// other formats what the HTML reader makes of it (a picture, a table, bold).
#include "core/markdown/carry.hpp"

#include <algorithm>
#include <map>

#include "core/document/links.hpp"
#include "core/document/local_pictures.hpp"
#include "core/html/escape.hpp"
#include "core/html/html.hpp"
#include "core/html/tokenizer.hpp"
#include "core/markdown/markdown.hpp"
#include "core/text/ascii.hpp"
#include "core/text/utf8.hpp"

namespace core::document::markdown {
namespace {

namespace utf8 = core::text::utf8;

// Markup the reader kept as raw HTML (a block, an inline tag or comment), not
// a Markdown construct such as a reference link or a picture by address.
bool raw_html(const Box<Native>& native) {
    return native && native->format == DocFormat::Markdown && utf8::trim_white_space(native->xml).starts_with('<');
}
bool raw_html(const Native& native) {
    return native.format == DocFormat::Markdown && utf8::trim_white_space(native.xml).starts_with('<');
}

// The tags a page would run or that would swallow the rest of it, disarmed
// as Markdown renderers do ("<" written as "&lt;").
std::string disarmed(std::string_view html) {
    static constexpr std::string_view filtered[] = {"title",   "textarea", "style",    "xmp",      "iframe",
                                                    "noembed", "noframes", "script",   "plaintext"};
    std::string out;
    for (std::size_t i = 0; i < html.size(); ++i) {
        if (html[i] == '<') {
            std::size_t at = i + 1 < html.size() && html[i + 1] == '/' ? i + 2 : i + 1;
            std::size_t end = at;
            while (end < html.size() && ((html[end] | 0x20) >= 'a' && (html[end] | 0x20) <= 'z'))
                ++end;
            std::string name = core::text::ascii_lower(html.substr(at, end - at));
            bool closed = end == html.size() || html[end] == '>' || html[end] == '/' || html::is_html_space(html[end]);
            if (closed && std::ranges::find(filtered, name) != std::end(filtered)) {
                out += "&lt;";
                continue;
            }
        }
        out += html[i];
    }
    return out;
}

// A picture by address that no image shows (an absolute path, which is not
// read or linked for the other formats): a page names it by its address as
// written, which reads nothing. A link without text likewise.
bool as_page_picture(Run& run) {
    if (run.image || !run.native || raw_html(*run.native))
        return false;
    // A link without text, kept as its markup: a page holds it as an empty element.
    if (const auto& read = links_of(*run.native); run.native->xml.starts_with('[') && read.size() == 1) {
        if (!link_allowed(read.front()))
            return false;
        run.native = Native{"<a href=\"" + html::escape_url(read.front()) + "\"></a>", "", DocFormat::Html};
        return true;
    }
    auto named = picture_reference(*run.native);
    if (!named || !link_allowed(named->source))
        return false;
    run.native = Native{"<img src=\"" + html::escape_url(named->source) + "\" alt=\"" + html::escape_attr(run.native->text) + "\">",
                        run.native->text, DocFormat::Html};
    return true;
}

// For a page: the raw HTML as the page's own markup.
bool as_page_markup(Document& document) {
    bool changed = false;
    auto mark = [&](Native& native) {
        native.xml = disarmed(native.xml);
        native.format = DocFormat::Html;
        changed = true;
    };
    for (Block& block : document.blocks)
        if (auto* native = std::get_if<Native>(&block); native && raw_html(*native))
            mark(*native);
    each_paragraph(document, [&](Paragraph& paragraph) {
        for (Run& run : paragraph.runs) {
            if (raw_html(run.native))
                mark(*run.native);
            else
                changed = as_page_picture(run) || changed;
        }
    });
    return changed;
}

// What the HTML reader made of a piece of raw HTML, its pictures and notes
// moved into the document: a picture named by address shows the image read
// or linked for that address when the page was opened.
struct Reading {
    Document part;
    Reading(Document& into, std::string_view html) : part(html::read(html)), m_into(into) {
        link_pictures(part, html::picture_reference);
        std::map<std::size_t, std::size_t> moved;
        auto move = [&](Paragraph& paragraph) {
            for (Run& run : paragraph.runs) {
                if (run.note)
                    run.note = *run.note + m_into.notes.size();
                if (!run.image)
                    continue;
                if (*run.image >= part.images.size()) {
                    run.image = {};
                    continue;
                }
                auto [at, fresh] = moved.try_emplace(*run.image, 0);
                if (fresh) {
                    const Image& image = part.images[*run.image];
                    auto known = image.link.empty() ? std::nullopt : linked_image(m_into, image.link);
                    if (known && (image.width <= 0 || image.width == m_into.images[*known].width)) {
                        at->second = *known;
                    } else {
                        Image adopted = image;
                        if (known && !m_into.images[*known].data.empty()) {
                            adopted.data = m_into.images[*known].data;
                            adopted.media_type = m_into.images[*known].media_type;
                        }
                        at->second = m_into.images.size();
                        m_into.images.push_back(std::move(adopted));
                    }
                }
                run.image = at->second;
            }
        };
        each_paragraph(part, move);
        for (Note& note : part.notes)
            m_into.notes.push_back(std::move(note));
        part.notes.clear();
        for (const ReadLoss& loss : part.read_losses)
            m_into.read_losses.push_back(ReadLoss{loss.kind, loss.count, std::nullopt});
    }

private:
    Document& m_into;
};

// The first private-use character: run k of a paragraph stands in the HTML as U+E000 + k.
constexpr char32_t first_mark = 0xE000;
constexpr std::size_t max_marks = 0x1900;

void add_style(RunStyle& style, const RunStyle& outer) {
    style.bold = style.bold || outer.bold;
    style.italic = style.italic || outer.italic;
    style.underline = style.underline || outer.underline;
    style.strike = style.strike || outer.strike;
    style.code = style.code || outer.code;
    if (style.vertical == baseline)
        style.vertical = outer.vertical;
    if (!style.size)
        style.size = outer.size;
    if (!style.color)
        style.color = outer.color;
    if (!style.font)
        style.font = outer.font;
    if (!style.highlight)
        style.highlight = outer.highlight;
    if (!style.link)
        style.link = outer.link;
}

// A paragraph whose inline tags the HTML reader reads: the paragraph's other
// runs stand in the HTML as marks and come back styled by the tags around them.
void read_inline_tags(Document& document, Paragraph& paragraph) {
    if (std::ranges::none_of(paragraph.runs, [](const Run& run) { return raw_html(run.native) && !run.image; })
        || paragraph.runs.size() >= max_marks)
        return;
    std::string html;
    for (std::size_t k = 0; k < paragraph.runs.size(); ++k) {
        const Run& run = paragraph.runs[k];
        if (raw_html(run.native) && !run.image)
            html += run.native->xml;
        else
            utf8::append(html, static_cast<char32_t>(first_mark + k));
    }
    Reading reading(document, html);
    std::vector<Run> runs;
    std::size_t paragraphs = 0;
    for (Block& block : reading.part.blocks) {
        auto* read = std::get_if<Paragraph>(&block);
        if (!read) {
            if (std::holds_alternative<Table>(block))
                return;  // a table inside a paragraph's tags: kept as it was
            continue;
        }
        if (paragraphs++ > 0)
            runs.push_back(Run::plain("\u2028"));
        for (Run& run : read->runs) {
            if (!run.is_plain() || run.revision) {
                runs.push_back(std::move(run));
                continue;
            }
            std::u32string chars = utf8::decode(run.text);
            std::u32string text;
            auto flush = [&] {
                if (!text.empty())
                    runs.push_back(Run::plain(utf8::encode(text), run.style));
                text.clear();
            };
            for (char32_t c : chars) {
                if (c >= first_mark && c < first_mark + paragraph.runs.size()) {
                    flush();
                    Run original = paragraph.runs[c - first_mark];
                    add_style(original.style, run.style);
                    runs.push_back(std::move(original));
                } else {
                    text += c;
                }
            }
            flush();
        }
    }
    paragraph.runs = std::move(runs);
}

// For any other format: what the HTML reader reads in the raw HTML.
bool as_read(Document& document) {
    bool changed = false;
    std::vector<Block> blocks;
    for (Block& block : document.blocks) {
        auto* native = std::get_if<Native>(&block);
        if (!native || !raw_html(*native)) {
            blocks.push_back(std::move(block));
            continue;
        }
        changed = true;
        Reading reading(document, native->xml);
        for (Block& read : reading.part.blocks)
            blocks.push_back(std::move(read));
    }
    document.blocks = std::move(blocks);
    each_paragraph(document, [&](Paragraph& paragraph) {
        if (std::ranges::any_of(paragraph.runs, [](const Run& run) { return raw_html(run.native) && !run.image; })) {
            changed = true;
            read_inline_tags(document, paragraph);
        }
    });
    return changed;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n'; }

} // namespace

std::optional<PictureReference> picture_reference(const Native& native) {
    if (native.format != DocFormat::Markdown)
        return std::nullopt;
    std::string_view xml = native.xml;
    if (xml.starts_with("<img") || xml.starts_with("<IMG"))
        return html::picture_reference(Native{native.xml, native.text, DocFormat::Html});
    if (!xml.starts_with("!["))
        return std::nullopt;
    // The reader names the address it read, a reference's included.
    if (const auto& read = links_of(native); !read.empty()) {
        if (read.front().empty())
            return std::nullopt;
        return PictureReference{read.front(), std::nullopt, std::nullopt};
    }
    if (!xml.ends_with(")"))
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

std::vector<PictureReference> block_pictures(const Native& native) {
    std::vector<PictureReference> out;
    if (!raw_html(native))
        return out;
    html::Tokenizer tokenizer(native.xml);
    while (auto token = tokenizer.next()) {
        const auto* start = std::get_if<html::StartToken>(&*token);
        if (!start || start->tag.name != "img")
            continue;
        if (auto named = html::picture_reference(Native{std::string(start->tag.raw), "", DocFormat::Html}))
            out.push_back(std::move(*named));
    }
    return out;
}

std::optional<Document> carry_markup(const Document& document, DocFormat target) {
    if (target == DocFormat::Markdown)
        return std::nullopt;
    // A page nests its quotes and holds headings and code in them, as read.
    auto quotes_held = [target](const ReadLoss& loss) {
        return target == DocFormat::Html && loss.kind
            && (*loss.kind == quoted_headings || *loss.kind == quoted_code || *loss.kind == nested_quotes);
    };
    Document out = document;
    const bool carried = target == DocFormat::Html ? as_page_markup(out) : as_read(out);
    if (!carried && std::ranges::none_of(out.read_losses, quotes_held))
        return std::nullopt;
    // What the reader named as kept as text only is carried now.
    std::erase_if(out.read_losses, [&](const ReadLoss& loss) {
        return quotes_held(loss) || (loss.kind && (*loss.kind == html_blocks || *loss.kind == inline_html));
    });
    return out;
}

} // namespace core::document::markdown
