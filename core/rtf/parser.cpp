/*
 * Routes each token by the state of the group it stands in: words go to the handler of the current
 * destination, while text and hex bytes gather in m_pending until another kind of token flushes
 * them. An opening brace saves a copy of the state; a closing one restores it and then finishes
 * what the ended group had opened, so the finishers see the surrounding group's state. The skip
 * count and the star flag carry over from token to token, so tokens must come in input order. List
 * texts are also read here, for the number, style and label they show.
 */
#include "core/rtf/parser.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "core/package/native_helpers.hpp"
#include "core/text/utf8.hpp"

namespace core::document::rtf {
namespace {

bool is_one_of(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::ranges::find(names, name) != names.end();
}

// The words a "\*" does not turn into a skipped group, in body text.
// "footnote" is among them because office suites write every footnote as
// "{\*\footnote ...}"; skipping it would drop the notes of their files.
bool honoured_after_star(std::string_view name) {
    return is_one_of(name, {"pn", "atnref", "revtbl", "shppict", "fldinst", "atndate", "atnauthor", "annotation",
                            "footnote", "shpinst", "bkmkstart", "bkmkend", "atrfstart", "atrfend", "nesttableprops"});
}

// Tested for body text and numbering, where one of these words drops the rest of its group even
// without a star.
bool skipped_group_word(std::string_view name) {
    return is_one_of(name, {"info",       "rsidtbl",     "listtable",          "listoverridetable",
                            "generator",  "nonshppict", "xmlnstbl", "themedata",   "latentstyles",       "colorschememapping",
                            "datastore",  "filetbl",   "pgdsctbl",  "xe",
                            "tc",         "txe",       "template",  "userprops",   "docvar",             "pntxta",
                            "pntxtb",     "nonesttables"});
}

// The number a list text such as "7.", "(iv)" or "C)" shows, with its style.
std::optional<std::pair<std::uint32_t, NumberStyle>> shown_number(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == '(' || text[at] == ' '))
        ++at;
    std::size_t end = at;
    while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end])))
        ++end;
    auto word = text.substr(at, end - at);
    // Nine digits at most, so the number fits 32 bits: 999999999 does, ten digits might not.
    if (word.empty() || word.size() > 9)
        return std::nullopt;
    if (std::ranges::all_of(word, [](char c) { return c >= '0' && c <= '9'; }))
        return std::pair{static_cast<std::uint32_t>(std::stoul(std::string(word))), NumberStyle::Decimal};
    auto roman = [](std::string_view w, bool upper) -> std::optional<std::uint32_t> {
        static constexpr std::string_view digits[] = {"i", "v", "x", "l", "c", "d", "m"};
        static constexpr std::uint32_t values[] = {1, 5, 10, 50, 100, 500, 1000};
        std::uint32_t total = 0, last = 0;
        // Read from the right: a digit smaller than the largest so far is subtracted, others are
        // added. "xiv" goes 5, then 5 - 1 = 4, then 4 + 10 = 14.
        for (auto it = w.rbegin(); it != w.rend(); ++it) {
            char c = static_cast<char>(std::tolower(static_cast<unsigned char>(*it)));
            // Each call takes one case only, so "Iv" is no numeral in either.
            if ((upper && std::islower(static_cast<unsigned char>(*it))) || (!upper && std::isupper(static_cast<unsigned char>(*it))))
                return std::nullopt;
            auto found = std::ranges::find(digits, std::string_view(&c, 1));
            if (found == std::end(digits))
                return std::nullopt;
            auto value = values[found - std::begin(digits)];
            total = value < last ? total - value : total + value;
            last = std::max(last, value);
        }
        return total;
    };
    // A lone letter other than i, v or x counts as a letter, not a Roman numeral.
    if (word.size() > 1 || std::string_view("ivxIVX").find(word[0]) != std::string_view::npos) {
        // Roman comes before letters, so "i" is 1 and not the ninth letter, while "c" goes on to
        // the letters below and gives 3.
        if (auto n = roman(word, false))
            return std::pair{*n, NumberStyle::LowerRoman};
        if (auto n = roman(word, true))
            return std::pair{*n, NumberStyle::UpperRoman};
    }
    if (word.size() == 1 && std::islower(static_cast<unsigned char>(word[0])))
        return std::pair{static_cast<std::uint32_t>(word[0] - 'a' + 1), NumberStyle::LowerLetter};
    if (word.size() == 1 && std::isupper(static_cast<unsigned char>(word[0])))
        return std::pair{static_cast<std::uint32_t>(word[0] - 'A' + 1), NumberStyle::UpperLetter};
    return std::nullopt;
}

} // namespace

// Splits the text into runs of ASCII letters and digits and tries them from the last to the first;
// the first one that reads as a number is the item's own. What stands around it becomes the label.
std::optional<ShownMarker> shown_marker(std::string_view text, std::size_t level) {
    while (!text.empty() && (text.back() == '\t' || text.back() == ' '))
        text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    auto alnum = [&](std::size_t at) { return at < text.size() && std::isalnum(static_cast<unsigned char>(text[at])); };
    // The words, as [begin, end).
    std::vector<std::pair<std::size_t, std::size_t>> words;
    for (std::size_t at = 0; at < text.size();) {
        if (!alnum(at)) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (alnum(end))
            ++end;
        words.emplace_back(at, end);
        at = end;
    }
    for (std::size_t w = words.size(); w-- > 0;) {
        auto [begin, end] = words[w];
        auto shown = shown_number(text.substr(begin, end - begin));
        if (!shown)
            continue;
        ShownMarker out{shown->first, shown->second, std::nullopt};
        // Levels count from 0 and placeholders from 1, so level 0 writes "%1"; levels past 8 share
        // "%9".
        const std::size_t own = std::min<std::size_t>(level, 8) + 1;
        // Upper levels' numbers, "1." before "2.", standing right before it.
        std::size_t first = w, uppers = 0;
        // A word counts as an upper level's number only if it is all digits, is joined to the next
        // by a single ".", and there is still a level above to give it to. For "1.2." at level 1
        // this takes the "1"; at level 0 it takes none, and the "1." stays in the prefix as plain
        // text.
        while (first > 0 && uppers + 1 < own && words[first - 1].second + 1 == words[first].first
               && text[words[first - 1].second] == '.'
               && std::ranges::all_of(text.substr(words[first - 1].first, words[first - 1].second - words[first - 1].first),
                                      [](char c) { return c >= '0' && c <= '9'; })) {
            --first;
            ++uppers;
        }
        std::string prefix(text.substr(0, words[first].first));
        std::string suffix(text.substr(end));
        // A plain "7." needs no label, as that is what a missing one stands for. "(iv)" gives
        // "(%1)", "SECTION 1" gives "SECTION %1", and "1.2." at level 1 gives "%1.%2.".
        if (uppers > 0 || !prefix.empty() || suffix != ".") {
            std::string label = prefix;
            for (std::size_t k = own - uppers; k < own; ++k)
                label += fmt::format("%{}.", k);
            label += fmt::format("%{}", own) + suffix;
            out.label = std::move(label);
        }
        return out;
    }
    return std::nullopt;
}

namespace {

// A letter or digit of any script marks a numbered list's marker text.
bool is_alphanumeric(char32_t c) {
    // The number types are asked for besides the alphabetic property because that leaves out
    // digits and signs such as a circled 1; a bullet sign has none of these.
    auto code = static_cast<UChar32>(c);
    auto type = u_charType(code);
    return u_hasBinaryProperty(code, UCHAR_ALPHABETIC) || type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER ||
           type == U_OTHER_NUMBER;
}

} // namespace

Parser::Parser(std::string_view input, std::optional<std::filesystem::path> bundle)
    : m_input(input), m_bundle(std::move(bundle)) {
    m_doc.section.page = PageSetup{};
}

// The destinations whose words and text build paragraphs. The finishers ask this about the group
// around the one that ended, and drop marks and objects that stand elsewhere.
bool Parser::is_body_like(Destination dest) {
    return dest == Destination::Body || dest == Destination::Field || dest == Destination::Story;
}

// A picture is refused because token() keeps its text apart, as hexadecimal digits.
bool Parser::accepts_text() const {
    switch (m_state.dest) {
    case Destination::Skip:
    case Destination::Picture:
    case Destination::Numbering:
    case Destination::Object:
        return false;
    default:
        return true;
    }
}

// opened_here makes the end of this very group finish the destination. group_start() clears it for
// groups inside, so that they do not finish it too.
void Parser::switch_to(Destination dest) {
    m_state.dest = dest;
    m_state.opened_here = true;
}

void Parser::token(const Token& token) {
    using Kind = Token::Kind;
    // Pending bytes must be decoded before a word or brace changes the font or destination they
    // were read under. Hex and text tokens do not flush, since one character of a multi-byte
    // encoding can be spread over several of them.
    if (token.kind != Kind::Hex && token.kind != Kind::Text)
        flush();
    switch (token.kind) {
    case Kind::GroupStart:
        group_start(token);
        return;
    case Kind::GroupEnd:
        group_end(token);
        return;
    case Kind::Word:
        // m_skip counts the fallback characters still to drop after a Unicode escape. A word, a
        // symbol, a hex byte or a block of binary data counts as one, text as one per byte.
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        word(token.name, token.parameter);
        return;
    case Kind::ControlSymbol:
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        control_symbol(token.byte);
        return;
    case Kind::Hex:
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        if (accepts_text())
            m_pending += static_cast<char>(token.byte);
        return;
    case Kind::Bytes:
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        if (m_state.dest == Destination::Picture)
            m_picture.data.append(token.data);
        return;
    case Kind::Text: {
        std::string_view text = token.data;
        // With 3 left to skip, the text "ab" is dropped whole and 1 is carried to the next token.
        auto dropped = static_cast<std::size_t>(std::min<std::int64_t>(m_skip, static_cast<std::int64_t>(text.size())));
        text.remove_prefix(dropped);
        m_skip -= static_cast<std::int64_t>(dropped);
        if (accepts_text())
            m_pending.append(text);
        else if (m_state.dest == Destination::Picture)
            m_picture.hex.append(text);
        return;
    }
    }
}

void Parser::group_start(const Token& token) {
    // A brace ends the skipping, so a fallback shorter than announced cannot swallow text beyond
    // its group.
    m_skip = 0;
    // Past the cap no state is saved, so words in there act on the deepest group that was.
    if (m_groups.size() >= max_group_depth) {
        ++m_too_deep;
        return;
    }
    // The copy is saved before the flags are cleared: the outer group keeps its own, and the new
    // one inherits the formatting and the destination but has opened nothing yet.
    m_groups.push_back(m_state);
    m_state.opened_here = false;
    m_state.story_here = false;
    m_state.start = token.offset;
}

void Parser::group_end(const Token& token) {
    m_skip = 0;
    // A star with no word behind it in its group must not reach the first word after the group.
    m_star = false;
    // The groups past the cap are the innermost ones, so their closing braces come first and must
    // not pop a saved state.
    if (m_too_deep > 0) {
        --m_too_deep;
        return;
    }
    // A closing brace with no group open ends the document, as does the one that closes the
    // outermost group below.
    if (m_groups.empty()) {
        m_done = true;
        return;
    }
    // The ended state is kept aside because the finishers need its start, story and kind, while
    // what they push must get the surrounding group's state.
    Group ended = m_state;
    m_state = m_groups.back();
    m_groups.pop_back();
    if (m_groups.empty())
        m_done = true;
    if (ended.opened_here)
        finish_destination(ended, token.offset);
    // A story whose group a later word turned into another destination ends with the group all the same.
    if (ended.story_here && ended.dest != Destination::Story)
        finish_story(ended.story);
}

void Parser::finish_destination(const Group& ended, std::size_t end) {
    switch (ended.dest) {
    case Destination::Field:
        finish_field();
        return;
    case Destination::Story:
        finish_story(ended.story);
        return;
    case Destination::FontTable:
        push_font();
        return;
    case Destination::Collect: {
        // The slice runs from the group's "{" to just behind its "}", so the raw text can be
        // written back as a whole group.
        end = std::min(end, m_input.size());
        auto start = std::min(ended.start, end);
        finish_collect(ended.collect, m_input.substr(start, end - start));
        return;
    }
    case Destination::Picture:
        finish_picture();
        return;
    case Destination::ListText: {
        bool alphanumeric = false;
        for (std::size_t i = 0; i < m_list_text.size() && !alphanumeric;) {
            char32_t c = core::text::utf8::next(m_list_text, i);
            alphanumeric = is_alphanumeric(c);
        }
        // Any letter or digit makes it a numbered list, even where no number can be read from the
        // text: "abc." is numbered, a bullet sign alone is not.
        m_story.props.marker = alphanumeric ? ListKind::Numbered : ListKind::Bullet;
        // The label waits for the paragraph's level, which may follow.
        if (auto shown = shown_marker(m_list_text, 0)) {
            m_story.props.shown = shown->number;
            m_story.props.shown_style = shown->style;
            m_story.props.shown_text = m_list_text;
        }
        m_list_text.clear();
        return;
    }
    case Destination::Object:
        finish_object(ended.start, end);
        return;
    case Destination::Graphic:
        finish_graphic();
        return;
    case Destination::Shape:
        // A shape of lines and fills alone: no format written draws it.
        if (!m_shapes_shown.empty()) {
            // The last entry belongs to the innermost open shape, the one ending here, and is
            // taken off once it has been asked.
            if (!m_shapes_shown.back())
                m_losses.note(package::drawing_shapes);
            m_shapes_shown.pop_back();
        }
        return;
    default:
        return;
    }
}

void Parser::word(std::string_view name, std::optional<std::int32_t> n) {
    // A star holds for one word only, so it is taken back whatever happens to the word.
    bool starred = std::exchange(m_star, false);
    Destination dest = m_state.dest;
    // A character style's entry in the style sheet is starred.
    if (starred && !(is_body_like(dest) && honoured_after_star(name)) && !(dest == Destination::StyleSheet && name == "cs")) {
        skip_group();
        return;
    }
    switch (dest) {
    case Destination::Body:
    case Destination::Field:
    case Destination::Story:
        if (skipped_group_word(name))
            skip_group();
        else
            body_word(name, n);
        return;
    case Destination::Numbering:
        if (skipped_group_word(name))
            skip_group();
        else
            numbering_word(name, n);
        return;
    case Destination::Picture:
        picture_word(name, n);
        return;
    case Destination::Shape:
        shape_word(name);
        return;
    case Destination::Object:
    // An object's words do nothing, because finish_object() keeps the whole group as raw input.
    case Destination::Skip:
        return;
    default:
        table_word(name, n);
        return;
    }
}

bool Parser::shape_shown() const { return !m_shapes_shown.empty() && m_shapes_shown.back(); }

// A shape shows its picture ("pib") in the paragraph that anchors it, and
// its text box's paragraphs after that paragraph, as a word processor's
// text boxes and floating pictures are read.
void Parser::shape_word(std::string_view name) {
    // A new property begins; the last one's name must not decide about this one's picture.
    if (name == "sp") {
        m_shape_property.clear();
    } else if (name == "sn") {
        // The name's own group becomes a collecting one. When it ends, finish_collect() stores the
        // name, in time for the "pict" in the value that follows.
        switch_to(Destination::Collect);
        m_state.collect = CollectKind::ShapeProperty;
        m_collected.clear();
    } else if (name == "pict" && (m_shape_property == "pib" || (m_shape_property == "fillBlip" && !shape_shown()))) {
        // A shape whose picture is its fill (LibreOffice's export of a
        // drawing's fallback picture) shows that where it shows no other.
        m_picture = Picture{};
        switch_to(Destination::Picture);
    } else if (name == "shptxt") {
        // Keeps the shape from being noted as a lost drawing at its end, and a fill picture read
        // after this from being shown.
        if (!m_shapes_shown.empty())
            m_shapes_shown.back() = true;
        // No format written keeps the box itself.
        m_losses.note(text_boxes);
        enter_story(StoryKind::TextBox);
    }
}

void Parser::control_symbol(std::uint8_t byte) {
    switch (byte) {
    case '\\':
    case '{':
    case '}':
        // An escaped brace or backslash is literal text. token() has already flushed, so it lands
        // behind the text before it.
        route(std::string(1, static_cast<char>(byte)));
        return;
    case '~':
        route_char(U'\u00A0');
        return;
    case '_':
        route_char(U'\u2011');
        return;
    case '\n':
    case '\r':
        // A backslash before a line break ends the paragraph, but only in body text; a bare line
        // break never comes here.
        if (body_like())
            end_paragraph();
        return;
    case '*':
        // Only remembered: word() decides with the next word whether the group is skipped.
        m_star = true;
        return;
    default:
        return;
    }
}

} // namespace core::document::rtf
