#include "core/html/html.hpp"

#include <algorithm>
#include <unordered_map>

#include "core/document/conversion_losses.hpp"
#include "core/document/kept.hpp"

#include "core/html/reader.hpp"
#include "core/html/writer.hpp"

namespace core::document::html {
namespace {

struct Pass {
    Reader reader;
    BlockRecorder recorder;
    std::optional<std::size_t> unit_begin;  // where the top-level markup being read began
};

bool is_void(const Tag& tag) { return is_void_element(tag.name) || tag.raw.ends_with("/>"); }

// The elements the source opened and has not closed, however deep (the
// reader gives up on depth the source still has): a unit ends only where they
// are all closed, so a unit written anew replaces its markup whole.
class OpenElements {
public:
    void start(const Tag& tag) {
        if (is_void(tag) || tag.name == "html" || tag.name == "body" || tag.name == "head")
            return;
        m_names.push_back(tag.name);
        ++m_count[tag.name];
    }
    void end(const std::string& name) {
        if (name == "html" || name == "body") {
            m_names.clear();
            m_count.clear();
            return;
        }
        auto found = m_count.find(name);
        if (found == m_count.end() || found->second == 0)
            return;
        while (!m_names.empty()) {
            std::string last = std::move(m_names.back());
            m_names.pop_back();
            --m_count[last];
            if (last == name)
                break;
        }
    }
    bool empty() const { return m_names.empty(); }

private:
    std::vector<std::string> m_names;
    std::unordered_map<std::string, std::size_t> m_count;
};

// The text holds no block markup, and every element it opens it closes.
bool stands_alone(std::string_view text) {
    Tokenizer tokenizer(text);
    std::vector<std::string> open;
    while (auto token = tokenizer.next()) {
        if (auto* start = std::get_if<StartToken>(&*token)) {
            if (is_block_element(start->tag.name))
                return false;
            if (!is_void(start->tag))
                open.push_back(start->tag.name);
        } else if (auto* end = std::get_if<EndToken>(&*token)) {
            if (is_block_element(end->name) || open.empty() || open.back() != end->name)
                return false;
            open.pop_back();
        }
    }
    return open.empty();
}

// The paragraphs' source texts and the places of the losses, for a save that
// writes some paragraphs anew inside markup it keeps.
void record_places(const Reader& reader, std::string_view text, BlockRecorder& recorder) {
    for (const FiledParagraph& filed : reader.filed()) {
        std::size_t begin = std::min(filed.begin, text.size());
        std::size_t end = std::clamp(filed.end, begin, text.size());
        if (!filed.pre) {
            while (begin < end && is_html_space(text[begin]))
                ++begin;
            while (end > begin && is_html_space(text[end - 1]))
                --end;
        }
        KeptInline kept;
        kept.block = filed.block;
        kept.row = filed.row;
        kept.cell = filed.cell;
        kept.paragraph = filed.paragraph;
        kept.begin = begin;
        kept.end = end;
        kept.stands_alone = filed.alone && stands_alone(text.substr(begin, end - begin));
        recorder.inline_text(kept);
    }
    for (auto [entry, at] : reader.loss_places())
        recorder.loss_at(entry, at);
}

Pass read_pass(std::string_view text, const std::unordered_set<std::string>* defined) {
    Pass pass{Reader(defined), BlockRecorder(DocFormat::Html, text), std::nullopt};
    Reader& reader = pass.reader;
    Tokenizer tokenizer(text);
    OpenElements open;
    std::optional<std::size_t> notes_begin;
    while (true) {
        const std::size_t before = tokenizer.position();
        auto token = tokenizer.next();
        if (!token)
            break;
        reader.at(before, tokenizer.position());
        reader.make_room(tokenizer.position(), text.size());
        const bool blank = std::holds_alternative<TextToken>(*token)
                           && std::ranges::all_of(std::get<TextToken>(*token).text, is_html_space);
        if (!pass.unit_begin && !blank)
            pass.unit_begin = before;
        const bool in_notes = reader.in_footnote_area();
        if (auto* start = std::get_if<StartToken>(&*token)) {
            reader.start(start->tag);
            open.start(start->tag);
        } else if (auto* end = std::get_if<EndToken>(&*token)) {
            reader.end(end->name, tokenizer.raw_content());
            open.end(end->name);
        } else {
            reader.text(std::get<TextToken>(*token).text);
        }
        if (!in_notes && reader.in_footnote_area())
            notes_begin = before;
        else if (in_notes && !reader.in_footnote_area() && notes_begin)
            pass.recorder.note_range(*std::exchange(notes_begin, std::nullopt), tokenizer.position());
        // A top-level element ends: the blocks it gave came from its markup.
        if (pass.unit_begin && reader.at_rest() && open.empty()) {
            pass.recorder.unit(*pass.unit_begin, tokenizer.position(), reader.block_count());
            pass.unit_begin.reset();
        }
    }
    if (notes_begin)
        pass.recorder.note_range(*notes_begin, text.size());
    pass.reader.at(text.size(), text.size());
    return pass;
}

} // namespace

std::optional<PictureReference> picture_reference(const Native& native) {
    if (native.format != DocFormat::Html)
        return std::nullopt;
    Tokenizer tokenizer(native.xml);
    auto token = tokenizer.next();
    auto* start = token ? std::get_if<StartToken>(&*token) : nullptr;
    if (!start || start->tag.name != "img")
        return std::nullopt;
    auto src = start->tag.attr("src");
    if (!src)
        return std::nullopt;
    PictureReference reference{std::string(*src), std::nullopt, std::nullopt};
    auto length = [&](std::string_view name) -> std::optional<float> {
        auto value = start->tag.attr(name);
        auto points = value ? parse_signed_length(*value) : std::nullopt;
        return points && *points > 0 ? points : std::nullopt;
    };
    reference.width = length("width");
    reference.height = length("height");
    return reference;
}

Document read(std::string_view text) {
    Pass pass = read_pass(text, nullptr);
    // A "#fn" link without digits is a note reference only when its label is
    // defined, which may come later in the page: read again knowing the labels.
    auto defined = pass.reader.defined_labels();
    bool again =
        std::ranges::any_of(pass.reader.undecided_labels(), [&](const std::string& l) { return defined.contains(l); });
    if (again)
        pass = read_pass(text, &defined);
    Document document = std::move(pass.reader).finish();
    // The reader's own records outlive its finish: only its blocks move out.
    record_places(pass.reader, text, pass.recorder);
    // Blocks the end of the page closed came from what was still open.
    pass.recorder.unit(pass.unit_begin.value_or(text.size()), text.size(), document.blocks.size());
    std::move(pass.recorder).finish(document);
    return document;
}

std::string write(const Document& document, const KeepPlan* plan) { return Writer(document).page(plan); }

std::string write(const Document& document) {
    auto plan = keep_plan(document, DocFormat::Html);
    return write(document, plan ? &*plan : nullptr);
}

Losses losses(const Document& document, const KeepPlan* plan) {
    std::vector<std::size_t> markup_kept;
    if (plan)
        markup_kept = rewrites_keeping_markup(document, *plan);
    // A page's linked pictures are written again as the markup they were read from.
    const bool markup_written = document.origin == DocFormat::Html;
    Losses out = keeping_losses(document, plan, markup_written, {}, markup_kept);
    out.add(list_labels, lost_list_labels(document, false));
    return out;
}

void install(FormatRegistry& registry) {
    registry.install(DocFormat::Html, {
                                          .read_text = [](std::string_view text) -> Result<Document> { return read(text); },
                                          .write_text = [](const Document& document, const KeepPlan* plan) { return write(document, plan); },
                                          .losses = [](const Document& document, const KeepPlan* plan) { return losses(document, plan); },
                                          // The reader names what its kept markup leaves out elsewhere.
                                          .markup_losses = [](const Document&, DocFormat) { return Losses{}; },
                                          .picture_reference = picture_reference,
                                      });
}

} // namespace core::document::html
