/*
 * Turns the XML of one part into the paragraphs to translate, each with its location and the byte
 * offset where it starts. The event reader drives a stack of frames, one per open element; the
 * frame on top and the vocabulary together decide what a new element means. Text gathers in a
 * pending draft, which must be closed before the stack changes and then goes to the innermost open
 * paragraph, while the locator is told of elements entered and left. A large part can instead be
 * cut into pieces that are scanned separately and joined in order, with table numbers shifted. If
 * the cut or any piece does not work out, the whole part is scanned in one pass.
 */
#include "core/doc_translate/scan.hpp"

#include <algorithm>

#include "core/runtime/spread.hpp"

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

// One open element. Every start tag pushes exactly one frame, skipped elements included, so end
// tags can be matched by popping alone and the stack size equals the element depth.
struct Frame {
    enum class Kind : std::uint8_t { Outside, Skip, Paragraph, Wrapper, Run, Props, InProps, Text, Other };
    Kind kind = Kind::Outside;
    // Start of the wrapper's tag in the part. It serves as the wrapper's identity, so two
    // neighbouring links with equal attributes still give different span keys.
    std::size_t offset = 0;  // Wrapper
    // Built up in the Props frame while its children are read, then moved to the enclosing Run
    // when the properties close.
    std::string key;         // Run, Props
    markup::Range tag;       // Text
};

// Text from consecutive text events under one parent, not yet handed to the paragraph. Key and tag
// come from the first event and stay right because any start or end tag closes the draft.
struct Draft {
    bool in_element = false;
    markup::Range tag;
    markup::SpanKey key;
    std::string text;
    markup::Range range;
};

struct OpenParagraph {
    // Empty when the locator has no place for the paragraph. Its items are still collected, so the
    // nesting stays right, but the paragraph is dropped when it ends.
    std::optional<locate::Location> location;
    markup::ItemsBuilder items;
    // Offset of the paragraph's start tag. It orders the results and decides which piece of a cut
    // part owns the unit.
    std::size_t start = 0;
};

class Scanner {
public:
    Scanner(const Vocabulary& vocabulary, locate::Locator& locator) : m_vocabulary(vocabulary), m_locator(locator) {}

    // The draft is closed first because its text belongs to the frames as they are now. Inside a
    // skipped element the child gets a Skip frame too and the locator hears nothing, which end()
    // mirrors.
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
        // The locator must enter the element before locate() is called, so that the place it gives
        // already takes this paragraph into account.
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
        // An end tag with no open frame is ignored; pop() needs a frame to take.
        if (m_frames.empty())
            return;
        auto frame = pop();
        switch (frame.kind) {
        case Frame::Kind::Skip:
            return;
        case Frame::Kind::Paragraph: {
            // Each Paragraph frame was pushed together with one entry in m_open, so the last entry
            // is the paragraph ending here, even when paragraphs are nested.
            auto open = std::move(m_open.back());
            m_open.pop_back();
            if (open.location)
                if (auto paragraph = markup::Paragraph::build(std::move(*open.location), std::move(open.items.items)))
                    m_found.push_back({std::move(*paragraph), open.start});
            break;
        }
        case Frame::Kind::Props:
            // The Props frame is already popped, so the run is on top. Texts read from now on in
            // this run carry the key as their format.
            if (top_is(Frame::Kind::Run))
                m_frames.back().key = std::move(frame.key);
            break;
        case Frame::Kind::InProps:
            // Marks the close of a nested property. With A and B as canonical texts, B inside A
            // gives "AB/", while an empty A followed by an empty B gives "AB".
            append_to_props("/");
            break;
        default:
            break;
        }
        m_locator.leave(name);
    }

    // Does the work of start() and end() at once and pushes no frame. An empty paragraph therefore
    // yields no unit, though the locator still sees it enter and leave.
    void empty(const xml::Element& element, markup::Range range) {
        close_draft();
        if (top_is(Frame::Kind::Skip))
            return;
        if (m_vocabulary.space && element.name() == *m_vocabulary.space &&
            (top_is(Frame::Kind::Paragraph) || top_is(Frame::Kind::Wrapper))) {
            // Counted like table repeats: 1 unless the attribute is a plain unsigned
            // number; capped, as the ODT reader caps it, so a file cannot size it.
            const auto count = std::min(locate::TableTracker::repeat(element, m_vocabulary.space_count), max_spaces);
            // The spaces become a piece outside any text element, with the range of the whole
            // space element. A count of 3 gives three spaces under the key of the wrappers open
            // here.
            if (!m_open.empty())
                m_open.back().items.piece(key(), {false, {}, std::string(count, ' '), range});
            return;
        }
        const bool inline_parent = top_inline();
        const auto frame = classify(element, range);
        if (frame.kind == Frame::Kind::Skip)
            return;
        m_locator.enter(element);
        // Properties without children have no end event to hand the key over, so the run takes it
        // at once.
        if (frame.kind == Frame::Kind::Props && top_is(Frame::Kind::Run))
            m_frames.back().key = frame.key;
        else if (frame.kind == Frame::Kind::InProps)
            append_to_props(element.canonical(m_vocabulary.volatile_props));
        else if (frame.kind == Frame::Kind::Other && inline_parent && !m_open.empty())
            m_open.back().items.atom();
        m_locator.leave(element.name());
    }

    // Keeps text inside a text element, or directly in a paragraph or wrapper where the vocabulary
    // allows loose text. All other text, such as indentation between elements, is dropped and ends
    // the draft.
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
            // The key is taken now, while the frames around the text are still open.
            m_pending = Draft{in_element, tag, key(), std::string(text), range};
            return;
        }
        m_pending->text += text;
        // The range grows to cover all events joined so far: 40 to 45 followed by 45 to 52 becomes
        // 40 to 52.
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

    // Number of open elements, skipped ones included; scan_piece compares it at the borders of a
    // piece.
    std::size_t depth() const { return m_frames.size(); }
    // Outside every paragraph, with nothing pending: where a part may be cut.
    bool neutral() const {
        // Any frame other than Outside fails the test, so the inside of a skipped element is no
        // place for a cut either.
        return !m_pending && m_open.empty() &&
               std::ranges::all_of(m_frames, [](const Frame& frame) { return frame.kind == Frame::Kind::Outside; });
    }

    // Paragraphs are stored when they end, so an inner one starting at 150 comes before its outer
    // one starting at 100 until sorted. The list is moved out, so call this once, after the last
    // event.
    std::vector<Scanned> finish() {
        close_draft();
        // Only a paragraph nested in another comes out of order; most parts have none.
        if (!std::ranges::is_sorted(m_found, {}, &Scanned::start))
            std::ranges::stable_sort(m_found, {}, &Scanned::start);
        return std::move(m_found);
    }

private:
    bool top_is(Frame::Kind kind) const { return !m_frames.empty() && m_frames.back().kind == kind; }
    // The frames in which an unknown child becomes an atom. Other is not among them, so a drawing
    // with many descendants counts as one atom, not one per element.
    bool top_inline() const {
        return top_is(Frame::Kind::Paragraph) || top_is(Frame::Kind::Wrapper) || top_is(Frame::Kind::Run);
    }

    // The same element can mean different things under different parents: a text element counts
    // only in a paragraph, wrapper or run. Skipped names are tested first and win everywhere.
    Frame classify(const xml::Element& element, markup::Range range) const {
        const auto& v = m_vocabulary;
        if (element.any(v.skipped))
            return {Frame::Kind::Skip};
        const auto top = m_frames.empty() ? Frame::Kind::Outside : m_frames.back().kind;
        switch (top) {
        case Frame::Kind::Outside:
        case Frame::Kind::Other:
            // Below an unknown element a paragraph opens a unit of its own, as in a text box or
            // note held by another paragraph. Anything else is Outside and leaves no further atom.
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
            // A volatile property is skipped with its whole subtree, so it cannot make two
            // otherwise equal formats differ.
            return {element.any(v.volatile_props.elements) ? Frame::Kind::Skip : Frame::Kind::InProps};
        case Frame::Kind::Text:
        case Frame::Kind::Skip:
            break;
        }
        // Reached for a child of a text element: its own text is not collected, and text after it
        // starts a new draft.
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
        // After the removal the size equals the index of the popped frame. Popping a Props frame
        // at index 4 leaves size 4, which matches the last entry of m_props.
        if (!m_props.empty() && m_props.back() == m_frames.size())
            m_props.pop_back();
        return frame;
    }

    markup::SpanKey key() const {
        markup::SpanKey key;
        bool format_set = false;
        // Walks outwards and stops at the nearest paragraph, so a nested paragraph takes nothing
        // from the wrappers or run around it. Wrappers are listed innermost first: a link at 120
        // holding a span at 150 gives 150, 120. Without a run the format stays empty.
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

    // Both references are borrowed and must outlive the scanner.
    const Vocabulary& m_vocabulary;
    locate::Locator& m_locator;
    std::optional<Draft> m_pending;
    std::vector<Frame> m_frames;
    std::vector<std::size_t> m_props; // indices of the open Props frames
    // Open paragraphs, outermost first, one for each Paragraph frame on the stack.
    std::vector<OpenParagraph> m_open;
    std::vector<Scanned> m_found;
};

void feed(Scanner& scanner, const xml::Event& event, markup::Range range) {
    switch (event.kind) {
    case xml::Event::Kind::Start:
        scanner.start(event.element, range);
        break;
    case xml::Event::Kind::End:
        scanner.end(event.element.name());
        break;
    case xml::Event::Kind::Empty:
        scanner.empty(event.element, range);
        break;
    case xml::Event::Kind::Text:
        scanner.characters(event.text, range);
        break;
    case xml::Event::Kind::Other:
        // Ends the draft, so the range of one piece never spans such an event.
        scanner.close_draft();
        break;
    }
}

// Passes everything on, counting the tables begun and still open.
class TableCounter final : public locate::Locator {
public:
    // Owns the real locator and stands in for it. Tables inside skipped elements are not counted,
    // as the scanner does not report those.
    TableCounter(std::unique_ptr<locate::Locator> inner, xml::Name table)
        : m_inner(std::move(inner)), m_table(table) {}

    void enter(const xml::Element& element) override {
        if (element.name() == m_table) {
            ++m_begun;
            ++m_open;
        }
        m_inner->enter(element);
    }
    void leave(xml::Name name) override {
        // The count is unsigned, so a leave without a matching enter must not take it below zero.
        if (name == m_table && m_open > 0)
            --m_open;
        m_inner->leave(name);
    }
    std::optional<locate::Location> locate() const override { return m_inner->locate(); }

    std::uint64_t begun() const { return m_begun; }
    std::uint64_t open() const { return m_open; }

private:
    std::unique_ptr<locate::Locator> m_inner;
    xml::Name m_table;
    std::uint64_t m_begun = 0;
    std::uint64_t m_open = 0;
};

// One piece as it is parsed: the part's head (up to the cut element's start
// tag), the piece's own bytes, then the part's tail, with event offsets
// taken back to the part's.
class Stitched {
public:
    enum class Region : std::uint8_t { Head, Own, Tail };

    // With n cut offsets there are n + 1 pieces; the first begins at the head's end and the last
    // stops at the tail. For head 100, cuts 400 and 700, tail 900 and 950 bytes, piece 1 covers
    // 400 to 700 and its text has 100 + 300 + 50 = 450 bytes.
    Stitched(std::string_view bytes, const document::xml::Cuts& cuts, std::size_t index)
        : m_head(cuts.head),
          m_begin(index == 0 ? cuts.head : cuts.at[index - 1]),
          m_end(index == cuts.at.size() ? cuts.tail : cuts.at[index]),
          m_tail(cuts.tail) {
        m_text.reserve(m_head + (m_end - m_begin) + (bytes.size() - m_tail));
        m_text.append(bytes.substr(0, m_head));
        m_text.append(bytes.substr(m_begin, m_end - m_begin));
        m_text.append(bytes.substr(m_tail));
    }

    std::string_view text() const { return m_text; }
    std::size_t begin() const { return m_begin; }
    std::size_t end() const { return m_end; }

    // Pieces end on a '<' and the head just past a '>', so no event spans two regions.
    Region region(std::size_t offset) const {
        // Offsets here count in the stitched text. In the example above, 0 to 99 is head, 100 to
        // 399 own and 400 onwards tail.
        if (offset < m_head)
            return Region::Head;
        return offset < m_head + (m_end - m_begin) ? Region::Own : Region::Tail;
    }

    // Takes the region of the event's start for both ends. An own range of 150 to 160 becomes 450
    // to 460, and one ending at 400 ends at 700, the cut, not in the tail. Subtracting first
    // cannot wrap, since the region begins at shift_down.
    markup::Range original(markup::Range range, Region region) const {
        std::size_t shift_up = 0;
        std::size_t shift_down = 0;
        if (region == Region::Own) {
            shift_up = m_begin;
            shift_down = m_head;
        } else if (region == Region::Tail) {
            shift_up = m_tail;
            shift_down = m_head + (m_end - m_begin);
        }
        return {range.start - shift_down + shift_up, range.end - shift_down + shift_up};
    }

private:
    std::size_t m_head, m_begin, m_end, m_tail;
    std::string m_text;
};

// Starts as unusable, so every early return of scan_piece rejects the piece. One rejected piece is
// enough to discard the whole cut scan.
struct PieceScan {
    bool usable = false;
    std::vector<Scanned> found;    // the units starting in the piece's own bytes (or head, tail at the ends)
    std::uint64_t tables_before = 0; // begun in the part's head
    std::uint64_t tables = 0;        // begun in its own bytes
};

// The piece must leave the scanner as the whole part would find it there:
// outside any paragraph and table on entering its own bytes, never closing
// the elements the head opened, and back at that depth for the tail.
PieceScan scan_piece(std::string_view bytes, const document::xml::Cuts& cuts, std::size_t index,
                     const Vocabulary& vocabulary, const MakeLocator& make_locator, xml::Name table) {
    using Region = Stitched::Region;
    const Stitched piece(bytes, cuts, index);
    // Every piece has its own locator, which sees the head again and so starts its own bytes with
    // the context the head sets up.
    TableCounter counter(make_locator(), table);
    Scanner scanner(vocabulary, counter);
    PieceScan result;
    bool usable = true;
    Region region = Region::Head;
    std::size_t base = 0;
    std::uint64_t tables_at_tail = 0;
    // Runs before the event is fed, so it checks the state exactly between two regions. The two
    // tests follow each other, so a piece without events of its own can pass from head to tail in
    // one call.
    const auto reach = [&](Region next) {
        if (region == Region::Head && next != Region::Head) {
            usable = usable && scanner.neutral() && counter.open() == 0;
            base = scanner.depth();
            result.tables_before = counter.begun();
            region = Region::Own;
        }
        if (region == Region::Own && next == Region::Tail) {
            usable = usable && scanner.neutral() && scanner.depth() == base;
            tables_at_tail = counter.begun();
            region = Region::Tail;
        }
    };
    const auto read = xml::read_events(piece.text(), [&](const xml::Event& event) {
        if (!usable)
            return;
        const auto at = piece.region(event.range.start);
        reach(at);
        // At the base depth an end tag would close an element the head opened. With base 2, an end
        // at depth 3 closes a child and is fine, while one at depth 2 rejects the piece.
        if (at == Region::Own && event.kind == xml::Event::Kind::End && scanner.depth() <= base) {
            usable = false;
            return;
        }
        feed(scanner, event, piece.original(event.range, at));
    });
    // Without an event in the tail, the checks at the end of the own bytes never ran, so the piece
    // cannot be used.
    if (!read || !usable || region != Region::Tail)
        return result;
    result.usable = true;
    result.tables = tables_at_tail - result.tables_before;
    // Head and tail are read again in every piece. Units starting there are kept just once, by the
    // first and the last piece, or they would appear in the joined list several times.
    const auto own_begin = index == 0 ? std::size_t{0} : piece.begin();
    const auto own_end = index == cuts.at.size() ? bytes.size() : piece.end();
    for (auto& unit : scanner.finish())
        if (unit.start >= own_begin && unit.start < own_end)
            result.found.push_back(std::move(unit));
    return result;
}

// Tables are numbered through the whole part: those begun in earlier pieces
// come before a piece's own.
void renumber_tables(Scanned& unit, std::uint64_t before, std::uint64_t earlier) {
    // Tables up to "before" lie in the shared head and already have their final number. With 1
    // table in the head and 5 in earlier pieces, this piece's table 3 becomes 8. Units outside a
    // table cell stay as they are.
    const auto* cell = std::get_if<locate::TableCell>(&unit.paragraph.location().place.value);
    if (!cell || cell->table <= before || earlier == 0)
        return;
    auto location = unit.paragraph.location();
    std::get<locate::TableCell>(location.place.value).table += earlier;
    unit.paragraph.move_to(std::move(location));
}

} // namespace

// Built on the first call and kept for the rest of the program, so the reference may be stored.
// The same holds for the other vocabularies below.
const Vocabulary& word_vocabulary() {
    static const Vocabulary vocabulary = [] {
        Vocabulary v;
        v.paragraphs = names(Ns::Word, {"p"});
        v.runs = names(Ns::Word, {"r"});
        v.run_properties = names(Ns::Word, {"rPr"});
        v.texts = names(Ns::Word, {"t"});
        v.wrappers = names(Ns::Word, {"hyperlink", "ins", "del", "moveTo", "moveFrom", "smartTag", "sdt",
                                      "sdtContent", "fldSimple", "customXml", "dir", "bdo"});
        // These leave neither text nor an atom in the paragraph. With delText here, deleted text
        // is not collected although its "del" element is a wrapper.
        v.skipped = names(Ns::Word, {"pPr", "sdtPr", "sdtEndPr", "instrText", "delText", "delInstrText", "fldChar",
                                     "lastRenderedPageBreak", "softHyphen", "proofErr", "bookmarkStart",
                                     "bookmarkEnd", "commentRangeStart", "commentRangeEnd", "permStart", "permEnd",
                                     "annotationRef"});
        // Fallback repeats the content of the preferred choice for older readers; scanning both
        // would give the same text twice.
        v.skipped.emplace_back(Ns::Markup, "Fallback");
        // Revision ids and the properties listed next stay out of the format key, so runs that
        // differ in nothing else share one format.
        v.volatile_props.prefix = {Ns::Word, "rsid"};
        v.volatile_props.elements = names(Ns::Word, {"lang", "noProof", "webHidden", "proofErr", "spellStart",
                                                     "spellEnd", "rPrChange"});
        v.volatile_props.attributes = names(Ns::Word, {"hint"});
        v.preserve_space = true;
        return v;
    }();
    return vocabulary;
}

// Has no wrappers, so fields and line breaks in a paragraph become atoms, and the text inside a
// field is not collected.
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
        // Shared string items and inline strings act as paragraphs. A text element directly inside
        // one, without a run, is collected with an empty format.
        v.paragraphs = names(Ns::Sheet, {"si", "is"});
        v.runs = names(Ns::Sheet, {"r"});
        v.run_properties = names(Ns::Sheet, {"rPr"});
        v.texts = names(Ns::Sheet, {"t"});
        // Phonetic runs hold readings of the base text in text elements of their own, which would
        // otherwise mix into the string.
        v.skipped = names(Ns::Sheet, {"rPh", "phoneticPr"});
        v.preserve_space = true;
        return v;
    }();
    return vocabulary;
}

// There are no runs here, so the wrapper offsets alone tell spans apart. Notes and annotations
// become atoms in the paragraph that holds them, and the paragraphs inside them become units of
// their own.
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

// A read error is returned as it is, and the paragraphs found up to then are lost.
Result<std::vector<Scanned>> scan(std::string_view bytes, const Vocabulary& vocabulary, locate::Locator& locator) {
    Scanner scanner(vocabulary, locator);
    TRY(xml::read_events(bytes, [&](const xml::Event& event) { feed(scanner, event, event.range); }));
    return scanner.finish();
}

std::optional<std::vector<Scanned>> scan_cut(std::string_view bytes, const Vocabulary& vocabulary,
                                             const MakeLocator& make_locator, const locate::TableVocabulary& tables,
                                             const document::xml::Cuts& cuts) {
    // One slot per piece: each task writes just its own element, and the results keep the order of
    // the part whichever task ends first.
    std::vector<PieceScan> pieces(cuts.at.size() + 1);
    runtime::spread(pieces.size(), [&](std::size_t i) {
        pieces[i] = scan_piece(bytes, cuts, i, vocabulary, make_locator, tables.table);
    });
    if (!std::ranges::all_of(pieces, &PieceScan::usable))
        return std::nullopt;
    std::size_t total = 0;
    for (const auto& scanned : pieces)
        total += scanned.found.size();
    std::vector<Scanned> found;
    found.reserve(total);
    std::uint64_t earlier = 0;
    for (auto& scanned : pieces) {
        for (auto& unit : scanned.found) {
            renumber_tables(unit, scanned.tables_before, earlier);
            found.push_back(std::move(unit));
        }
        // Added after the piece's own units are renumbered, and without the head's tables. Pieces
        // with 2, 0 and 4 tables are shifted by 0, 2 and 2.
        earlier += scanned.tables;
    }
    return found;
}

// The cut scan reports no errors of its own: a piece that cannot be read falls through to the full
// scan, which returns the error.
Result<std::vector<Scanned>> scan_in_pieces(std::string_view bytes, const Vocabulary& vocabulary,
                                            const MakeLocator& make_locator, const locate::TableVocabulary& tables,
                                            std::size_t piece) {
    if (const auto cuts = document::xml::child_cuts(bytes, piece))
        if (auto found = scan_cut(bytes, vocabulary, make_locator, tables, *cuts))
            return std::move(*found);
    // The temporary locator lives until the end of the full expression, so the reference stays
    // valid throughout the scan.
    return scan(bytes, vocabulary, *make_locator());
}

// Reports elements and text in document order with no vocabulary and nothing skipped. End tags are
// not passed on, so a visitor cannot learn the nesting from these calls.
Result<void> visit(std::string_view bytes, Visitor& visitor) {
    return xml::read_events(bytes, [&](const xml::Event& event) {
        if (event.kind == xml::Event::Kind::Start || event.kind == xml::Event::Kind::Empty)
            visitor.element(event.element);
        else if (event.kind == xml::Event::Kind::Text)
            visitor.text(event.text);
    });
}

} // namespace core::doc_translate::scan
