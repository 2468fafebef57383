#include "core/doc_translate/scan.hpp"

#include <algorithm>

namespace core::doc_translate::scan {
namespace {

using xml::Ns;

constexpr std::uint64_t max_spaces = 10'000;

std::vector<xml::Name> names(Ns ns, std::initializer_list<std::string_view> locals) {
    std::vector<xml::Name> out;
    for (const auto local : locals)
        out.emplace_back(ns, local);
    return out;
}

struct Frame {
    enum class Kind : std::uint8_t { Outside, Skip, Paragraph, Wrapper, Run, Props, InProps, Text, Other };
    Kind kind = Kind::Outside;
    std::size_t offset = 0;  // Wrapper
    std::string key;         // Run, Props
    markup::Range tag;       // Text
};

struct Draft {
    bool in_element = false;
    markup::Range tag;
    markup::SpanKey key;
    std::string text;
    markup::Range range;
};

struct OpenParagraph {
    std::optional<locate::Location> location;
    markup::ItemsBuilder items;
    std::size_t start = 0;
};

class Scanner {
public:
    Scanner(const Vocabulary& vocabulary, locate::Locator& locator) : m_vocabulary(vocabulary), m_locator(locator) {}

    void start(const xml::Element& element, markup::Range range) {
        close_draft();
        if (top_is(Frame::Kind::Skip)) {
            push({Frame::Kind::Skip});
            return;
        }
        const bool inline_parent = top_inline();
        auto frame = classify(element, range);
        if (frame.kind == Frame::Kind::Skip) {
            push(std::move(frame));
            return;
        }
        m_locator.enter(element);
        if (frame.kind == Frame::Kind::Paragraph)
            m_open.push_back({m_locator.locate(), {}, range.start});
        else if (frame.kind == Frame::Kind::InProps)
            append_to_props(element.canonical(m_vocabulary.volatile_props));
        else if (frame.kind == Frame::Kind::Other && inline_parent && !m_open.empty())
            m_open.back().items.atom();
        push(std::move(frame));
    }

    void end(xml::Name name) {
        close_draft();
        if (m_frames.empty())
            return;
        auto frame = pop();
        switch (frame.kind) {
        case Frame::Kind::Skip:
            return;
        case Frame::Kind::Paragraph: {
            auto open = std::move(m_open.back());
            m_open.pop_back();
            if (open.location)
                if (auto paragraph = markup::Paragraph::build(std::move(*open.location), std::move(open.items.items)))
                    m_found.push_back({std::move(*paragraph), open.start});
            break;
        }
        case Frame::Kind::Props:
            if (top_is(Frame::Kind::Run))
                m_frames.back().key = std::move(frame.key);
            break;
        case Frame::Kind::InProps:
            append_to_props("/");
            break;
        default:
            break;
        }
        m_locator.leave(name);
    }

    void empty(const xml::Element& element, markup::Range range) {
        close_draft();
        if (top_is(Frame::Kind::Skip))
            return;
        if (m_vocabulary.space && element.name() == *m_vocabulary.space &&
            (top_is(Frame::Kind::Paragraph) || top_is(Frame::Kind::Wrapper))) {
            // Counted like table repeats: 1 unless the attribute is a plain unsigned
            // number; capped, as the ODT reader caps it, so a file cannot size it.
            const auto count = std::min(locate::TableTracker::repeat(element, m_vocabulary.space_count), max_spaces);
            if (!m_open.empty())
                m_open.back().items.piece(key(), {false, {}, std::string(count, ' '), range});
            return;
        }
        const bool inline_parent = top_inline();
        const auto frame = classify(element, range);
        if (frame.kind == Frame::Kind::Skip)
            return;
        m_locator.enter(element);
        if (frame.kind == Frame::Kind::Props && top_is(Frame::Kind::Run))
            m_frames.back().key = frame.key;
        else if (frame.kind == Frame::Kind::InProps)
            append_to_props(element.canonical(m_vocabulary.volatile_props));
        else if (frame.kind == Frame::Kind::Other && inline_parent && !m_open.empty())
            m_open.back().items.atom();
        m_locator.leave(element.name());
    }

    void characters(std::string_view text, markup::Range range) {
        if (m_frames.empty())
            return close_draft();
        bool in_element = false;
        markup::Range tag;
        if (top_is(Frame::Kind::Text)) {
            in_element = true;
            tag = m_frames.back().tag;
        } else if (!(m_vocabulary.loose_text && (top_is(Frame::Kind::Paragraph) || top_is(Frame::Kind::Wrapper)))) {
            return close_draft();
        }
        if (!m_pending) {
            m_pending = Draft{in_element, tag, key(), std::string(text), range};
            return;
        }
        m_pending->text += text;
        m_pending->range.end = range.end;
    }

    void close_draft() {
        if (!m_pending)
            return;
        auto draft = std::move(*m_pending);
        m_pending.reset();
        if (!m_open.empty())
            m_open.back().items.piece(std::move(draft.key),
                                      {draft.in_element, draft.tag, std::move(draft.text), draft.range});
    }

    std::vector<Scanned> finish() {
        close_draft();
        // Only a paragraph nested in another comes out of order; most parts have none.
        if (!std::ranges::is_sorted(m_found, {}, &Scanned::start))
            std::ranges::stable_sort(m_found, {}, &Scanned::start);
        return std::move(m_found);
    }

private:
    bool top_is(Frame::Kind kind) const { return !m_frames.empty() && m_frames.back().kind == kind; }
    bool top_inline() const {
        return top_is(Frame::Kind::Paragraph) || top_is(Frame::Kind::Wrapper) || top_is(Frame::Kind::Run);
    }

    Frame classify(const xml::Element& element, markup::Range range) const {
        const auto& v = m_vocabulary;
        if (element.any(v.skipped))
            return {Frame::Kind::Skip};
        const auto top = m_frames.empty() ? Frame::Kind::Outside : m_frames.back().kind;
        switch (top) {
        case Frame::Kind::Outside:
        case Frame::Kind::Other:
            return {element.any(v.paragraphs) ? Frame::Kind::Paragraph : Frame::Kind::Outside};
        case Frame::Kind::Paragraph:
        case Frame::Kind::Wrapper:
            if (element.any(v.paragraphs))
                return {Frame::Kind::Paragraph};
            if (element.any(v.runs))
                return {Frame::Kind::Run};
            if (element.any(v.texts))
                return {Frame::Kind::Text, 0, {}, range};
            if (element.any(v.wrappers))
                return {Frame::Kind::Wrapper, range.start};
            return {Frame::Kind::Other};
        case Frame::Kind::Run:
            if (element.any(v.run_properties))
                return {Frame::Kind::Props, 0, element.canonical_attributes(v.volatile_props)};
            if (element.any(v.texts))
                return {Frame::Kind::Text, 0, {}, range};
            return {Frame::Kind::Other};
        case Frame::Kind::Props:
        case Frame::Kind::InProps:
            return {element.any(v.volatile_props.elements) ? Frame::Kind::Skip : Frame::Kind::InProps};
        case Frame::Kind::Text:
        case Frame::Kind::Skip:
            break;
        }
        return {Frame::Kind::Outside};
    }

    // The innermost Props frame is remembered, so deep nesting inside it costs
    // no walk over the open frames.
    void append_to_props(std::string_view text) {
        if (!m_props.empty())
            m_frames[m_props.back()].key += text;
    }

    void push(Frame frame) {
        if (frame.kind == Frame::Kind::Props)
            m_props.push_back(m_frames.size());
        m_frames.push_back(std::move(frame));
    }

    Frame pop() {
        auto frame = std::move(m_frames.back());
        m_frames.pop_back();
        if (!m_props.empty() && m_props.back() == m_frames.size())
            m_props.pop_back();
        return frame;
    }

    markup::SpanKey key() const {
        markup::SpanKey key;
        bool format_set = false;
        for (auto it = m_frames.rbegin(); it != m_frames.rend() && it->kind != Frame::Kind::Paragraph; ++it) {
            if (it->kind == Frame::Kind::Wrapper)
                key.wrappers.push_back(it->offset);
            else if (it->kind == Frame::Kind::Run && !format_set) {
                key.format = it->key;
                format_set = true;
            }
        }
        return key;
    }

    const Vocabulary& m_vocabulary;
    locate::Locator& m_locator;
    std::optional<Draft> m_pending;
    std::vector<Frame> m_frames;
    std::vector<std::size_t> m_props; // indices of the open Props frames
    std::vector<OpenParagraph> m_open;
    std::vector<Scanned> m_found;
};

} // namespace

const Vocabulary& word_vocabulary() {
    static const Vocabulary vocabulary = [] {
        Vocabulary v;
        v.paragraphs = names(Ns::Word, {"p"});
        v.runs = names(Ns::Word, {"r"});
        v.run_properties = names(Ns::Word, {"rPr"});
        v.texts = names(Ns::Word, {"t"});
        v.wrappers = names(Ns::Word, {"hyperlink", "ins", "del", "moveTo", "moveFrom", "smartTag", "sdt",
                                      "sdtContent", "fldSimple", "customXml", "dir", "bdo"});
        v.skipped = names(Ns::Word, {"pPr", "sdtPr", "sdtEndPr", "instrText", "delText", "delInstrText", "fldChar",
                                     "lastRenderedPageBreak", "softHyphen", "proofErr", "bookmarkStart",
                                     "bookmarkEnd", "commentRangeStart", "commentRangeEnd", "permStart", "permEnd",
                                     "annotationRef"});
        v.skipped.emplace_back(Ns::Markup, "Fallback");
        v.volatile_props.prefix = {Ns::Word, "rsid"};
        v.volatile_props.elements = names(Ns::Word, {"lang", "noProof", "webHidden", "proofErr", "spellStart",
                                                     "spellEnd", "rPrChange"});
        v.volatile_props.attributes = names(Ns::Word, {"hint"});
        v.preserve_space = true;
        return v;
    }();
    return vocabulary;
}

const Vocabulary& drawing_vocabulary() {
    static const Vocabulary vocabulary = [] {
        Vocabulary v;
        v.paragraphs = names(Ns::Drawing, {"p"});
        v.runs = names(Ns::Drawing, {"r"});
        v.run_properties = names(Ns::Drawing, {"rPr"});
        v.texts = names(Ns::Drawing, {"t"});
        v.skipped = names(Ns::Drawing, {"pPr", "endParaRPr"});
        v.skipped.emplace_back(Ns::Markup, "Fallback");
        v.volatile_props.attributes = names(Ns::None, {"lang", "altLang", "dirty", "err"});
        return v;
    }();
    return vocabulary;
}

const Vocabulary& sheet_vocabulary() {
    static const Vocabulary vocabulary = [] {
        Vocabulary v;
        v.paragraphs = names(Ns::Sheet, {"si", "is"});
        v.runs = names(Ns::Sheet, {"r"});
        v.run_properties = names(Ns::Sheet, {"rPr"});
        v.texts = names(Ns::Sheet, {"t"});
        v.skipped = names(Ns::Sheet, {"rPh", "phoneticPr"});
        v.preserve_space = true;
        return v;
    }();
    return vocabulary;
}

const Vocabulary& odf_vocabulary() {
    static const Vocabulary vocabulary = [] {
        Vocabulary v;
        v.paragraphs = names(Ns::Text, {"p", "h"});
        v.wrappers = names(Ns::Text, {"span", "a", "meta"});
        v.skipped = names(Ns::Text, {"bookmark", "bookmark-start", "bookmark-end", "reference-mark",
                                     "reference-mark-start", "reference-mark-end", "soft-page-break", "change",
                                     "change-start", "change-end", "toc-mark", "toc-mark-start", "toc-mark-end",
                                     "alphabetical-index-mark", "alphabetical-index-mark-start",
                                     "alphabetical-index-mark-end"});
        v.skipped.emplace_back(Ns::Office, "annotation-end");
        v.space = {Ns::Text, "s"};
        v.space_count = {Ns::Text, "c"};
        v.loose_text = true;
        return v;
    }();
    return vocabulary;
}

Result<std::vector<Scanned>> scan(std::string_view bytes, const Vocabulary& vocabulary, locate::Locator& locator) {
    Scanner scanner(vocabulary, locator);
    TRY(xml::read_events(bytes, [&](const xml::Event& event) {
        switch (event.kind) {
        case xml::Event::Kind::Start:
            scanner.start(event.element, event.range);
            break;
        case xml::Event::Kind::End:
            scanner.end(event.element.name());
            break;
        case xml::Event::Kind::Empty:
            scanner.empty(event.element, event.range);
            break;
        case xml::Event::Kind::Text:
            scanner.characters(event.text, event.range);
            break;
        case xml::Event::Kind::Other:
            scanner.close_draft();
            break;
        }
    }));
    return scanner.finish();
}

Result<void> visit(std::string_view bytes, Visitor& visitor) {
    return xml::read_events(bytes, [&](const xml::Event& event) {
        if (event.kind == xml::Event::Kind::Start || event.kind == xml::Event::Kind::Empty)
            visitor.element(event.element);
        else if (event.kind == xml::Event::Kind::Text)
            visitor.text(event.text);
    });
}

} // namespace core::doc_translate::scan
