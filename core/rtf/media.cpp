// Fields, collected metadata, pictures, bundle attachments and embedded objects.
#include "core/rtf/parser.hpp"

#include <algorithm>
#include <charconv>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "core/document/conversion_losses.hpp"
#include "core/rtf/bundle_file.hpp"
#include "core/rtf/picture_data.hpp"
#include "core/text/ascii.hpp"
#include "core/text/utf8.hpp"

namespace core::document::rtf {
namespace {

using core::text::utf8::trim_white_space;

// The six characters are named outright, so the answer does not hang on the locale, and a byte of
// 128 or more in UTF-8 text is simply no space.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim_start(std::string_view text) {
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    return text;
}

// The target of a HYPERLINK instruction's arguments, "#" before an anchor.
std::optional<std::string> hyperlink_target(std::string_view rest) {
    rest = trim_start(rest);
    bool anchor = false;
    // The switch counts only ahead of the target: `\l "part2"` gives "#part2".
    if (rest.starts_with("\\l")) {
        anchor = true;
        rest = trim_start(rest.substr(2));
    }
    if (rest.empty())
        return std::nullopt;
    std::string_view target;
    if (rest.front() == '"') {
        // A whole run of opening quotes goes, so a target written as "" leaves nothing and gives
        // none below. With no closing quote the target runs to the end of the text.
        while (!rest.empty() && rest.front() == '"')
            rest.remove_prefix(1);
        target = rest.substr(0, rest.find('"'));
    } else {
        std::size_t end = 0;
        while (end < rest.size() && !is_space(rest[end]))
            ++end;
        target = rest.substr(0, end);
    }
    if (target.empty())
        return std::nullopt;
    return (anchor ? "#" : "") + std::string(target);
}

// The tag of a comment range's start or end kept as read ("{\\*\\atrfstart 1}"
// for `word` "\\atrfstart"); none for any other run.
std::optional<std::string_view> range_tag(const Run& run, std::string_view word) {
    // Only a mark kept from RTF holds such a group. The tag is what stands between the word and
    // the first "}", trimmed, so the example above gives "1".
    if (!run.is_mark() || run.native->format != DocFormat::Rtf)
        return std::nullopt;
    std::string_view raw = run.native->xml;
    auto at = raw.find(word);
    if (at == std::string_view::npos)
        return std::nullopt;
    auto rest = raw.substr(at + word.size());
    return trim_white_space(rest.substr(0, rest.find('}')));
}

// from_chars takes a minus but no plus, so one leading plus is removed first. The whole text must
// be the number: "+12" gives 12, while "12x", "++12" and a value past 64 bits give none.
std::optional<std::int64_t> decimal(std::string_view text) {
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A number with a month and a day becomes the text dttm_text() gives; everything else, "0"
// included, is passed on as it was read.
std::string annotation_date(std::string_view text) {
    auto value = decimal(text);
    auto date = value ? dttm_text(*value) : std::nullopt;
    return date ? *date : std::string(text);
}

// The runs are joined first, then copied piece by piece around each atom_text, so the placeholders
// of pictures and marks do not end up in a comment's text.
std::string text_without_atoms(const Paragraph& paragraph) {
    std::string text;
    for (const Run& run : paragraph.runs)
        text += run.text;
    std::string out;
    for (std::size_t at = 0;;) {
        auto next = text.find(atom_text, at);
        out.append(text, at, next == std::string::npos ? std::string::npos : next - at);
        if (next == std::string::npos)
            break;
        at = next + atom_text.size();
    }
    return out;
}

} // namespace

// From the lowest bit up: 6 bits of minutes, 5 of hours, 5 of the day, 4 of the month and 9 of the
// year, counted from 1900. 130353758 is 124 << 20 | 5 << 16 | 1 << 11 | 9 << 6 | 30, which is
// 2024-05-01 09:30. Bits above these are masked off, so a value that turned negative because bit
// 31 was set still gives the same fields.
DateTime decode_dttm(std::int64_t value) {
    return {static_cast<int>(1900 + ((value >> 20) & 511)), static_cast<int>((value >> 16) & 15),
            static_cast<int>((value >> 11) & 31), static_cast<int>((value >> 6) & 31), static_cast<int>(value & 63)};
}

std::optional<std::string> dttm_text(std::int64_t value) {
    DateTime t = decode_dttm(value);
    if (t.month < 1 || t.day < 1)
        return std::nullopt;
    // The value has no seconds, so they are written as 00.
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:00Z", t.year, t.month, t.day, t.hour, t.minute);
}

Bytes decode_hex(std::string_view text) {
    Bytes out;
    out.reserve(text.size() / 2);
    // -1 means that no first half is waiting. "4 1 4" gives the one byte 4 * 16 + 1 = 65, and the
    // last 4 stays unpaired.
    int high = -1;
    for (char c : text) {
        int digit = hex_digit(c);
        if (digit < 0)
            continue;
        if (high < 0) {
            high = digit;
        } else {
            out.push_back(static_cast<std::byte>(high * 16 + digit));
            high = -1;
        }
    }
    return out;
}

// Runs when the field's group has closed, so the atom lands behind whatever the field's result
// gave. The kind is what finish_instruction() left on the stack; Other and Button add nothing
// here.
void Parser::finish_field() {
    if (m_fields.empty())
        return;
    FieldKind kind = m_fields.back();
    m_fields.pop_back();
    if (kind == FieldKind::Page)
        push_atomic(Run::field_atom(Field::Page));
    else if (kind == FieldKind::NumPages)
        push_atomic(Run::field_atom(Field::NumPages));
}

// Called after group_end() has restored the surrounding group, so body_like() below asks about the
// place the group stands in, not about the group itself. Taking m_collected by exchange leaves it
// empty for the next group; `raw` stays the untouched input bytes.
void Parser::finish_collect(CollectKind kind, std::string_view raw) {
    std::string text = core::text::utf8::sanitize(std::exchange(m_collected, {}));
    switch (kind) {
    case CollectKind::ShapeProperty:
        // shape_word() compares this name when the property's "pict" comes.
        m_shape_property = std::string(trim_white_space(text));
        return;
    case CollectKind::Bookmark:
    case CollectKind::BookmarkEnd: {
        auto name = std::string(trim_white_space(text));
        if (name.empty() || !body_like())
            return;
        Run mark = Run::plain(atom_text);
        mark.native = Native{std::string(raw), "", DocFormat::Rtf};
        // A start again of a bookmark still open is how some writers carry a
        // range on into the next paragraph: the range began at the first one.
        bool starts = kind == CollectKind::Bookmark;
        // insert() runs for starts only, and reports false when the name is already open. An end
        // takes the name out again, so a later start of the same name counts as a new bookmark.
        bool repeated = starts && !m_open_bookmarks.insert(name).second;
        if (!starts)
            m_open_bookmarks.erase(name);
        // A repeated start is still pushed with its raw group but lists no name, so the name is
        // not started twice.
        if (!repeated) {
            NativeNames names;
            (starts ? names.bookmarks : names.bookmark_ends).push_back(std::move(name));
            mark.native->names = std::move(names);
        }
        push_atomic(std::move(mark));
        return;
    }
    case CollectKind::RangeStart:
    case CollectKind::RangeEnd: {
        // Kept where it stands; the annotation it names makes it a range.
        if (!body_like())
            return;
        // tie_range() finds this run again by looking for the word and its tag in the raw group.
        Run mark = Run::plain(atom_text);
        mark.native = Native{std::string(raw), "", DocFormat::Rtf};
        push_atomic(std::move(mark));
        return;
    }
    case CollectKind::Instruction:
        finish_instruction(trim_white_space(text));
        return;
    case CollectKind::Revisions: {
        std::vector<std::optional<Symbol>> authors;
        std::string_view rest = text;
        // An author is known by the place in this list: "Unknown;Ann;Bob" gives no author at 0,
        // Ann at 1 and Bob at 2. An empty piece after the first is kept, so that those behind it
        // do not move up.
        for (std::size_t number = 0;; ++number) {
            auto end = rest.find(';');
            std::string_view piece = trim_white_space(rest.substr(0, end));
            if (number == 0 && piece == "Unknown")
                authors.emplace_back();
            else if (number > 0 || !piece.empty())
                authors.emplace_back(Symbol(piece));
            if (end == std::string_view::npos)
                break;
            rest.remove_prefix(end + 1);
        }
        m_revision_authors = std::move(authors);
        return;
    }
    case CollectKind::Author:
        m_comment.author = std::string(trim_white_space(text));
        return;
    case CollectKind::Reference:
        m_comment.reference = std::string(trim_white_space(text));
        return;
    case CollectKind::Date:
        m_comment.date = known_date(annotation_date(trim_white_space(text)));
        return;
    }
}

// Runs when the instruction's group has closed but the field's is normally still open, so m_state
// and the back of m_fields are the field's own. PAGE, NUMPAGES and MACROBUTTON outside a field
// fall through to the last branch and are noted as losses.
void Parser::finish_instruction(std::string_view instruction) {
    std::size_t end = 0;
    while (end < instruction.size() && !is_space(instruction[end]))
        ++end;
    std::string_view first = instruction.substr(0, end);
    if (core::text::equals_ignoring_ascii_case(first, "PAGE") && !m_fields.empty()) {
        m_fields.back() = FieldKind::Page;
    } else if (core::text::equals_ignoring_ascii_case(first, "NUMPAGES") && !m_fields.empty()) {
        m_fields.back() = FieldKind::NumPages;
    } else if (core::text::equals_ignoring_ascii_case(first, "HYPERLINK")) {
        auto target = hyperlink_target(instruction.substr(end));
        // The link goes into the field group's state. Groups opened after this copy it, which is
        // how the field's result gets the link, and it is gone when the field's group ends.
        if (target && m_state.dest == Destination::Field)
            m_state.link = Symbol(*target);
        else
            m_losses.note(fields);
    } else if (core::text::equals_ignoring_ascii_case(first, "MACROBUTTON") && !m_fields.empty()) {
        // "MACROBUTTON name text": the text is what the page shows.
        std::string_view rest = trim_start(instruction.substr(end));
        std::size_t name_end = 0;
        while (name_end < rest.size() && !is_space(rest[name_end]))
            ++name_end;
        // In "MACROBUTTON Go Click here" the name is "Go" and the body gets "Click here".
        m_fields.back() = FieldKind::Button;
        if (body_like())
            body_text(trim_white_space(rest.substr(name_end)));
        m_losses.note(fields);
    } else if (!first.empty() && !core::text::equals_ignoring_ascii_case(first, "SHAPE")
               && !core::text::equals_ignoring_ascii_case(first, "XE") && !core::text::equals_ignoring_ascii_case(first, "TC")) {
        // A shape's field only wraps it; an index entry's mark shows nothing.
        m_losses.note(fields);
    }
}

void Parser::finish_annotation(std::vector<Paragraph> paragraphs) {
    // The position the comment will have in the list; the range's runs and the mark refer to it by
    // this number, so nothing may be added to the list before the push below.
    std::size_t index = m_doc.comments.size();
    Comment comment;
    comment.id = m_comment.reference.empty() ? std::to_string(index) : m_comment.reference;
    comment.author = m_comment.author;
    comment.date = m_comment.date;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        comment.text += (i > 0 ? "\n" : "") + text_without_atoms(paragraphs[i]);
        // The text has lost its atoms, so the pictures among them are kept apart here.
        for (const auto& run : paragraphs[i].runs)
            if (run.image)
                comment.images.push_back(*run.image);
    }
    m_doc.comments.push_back(std::move(comment));
    if (!m_comment.reference.empty())
        tie_range(index, m_comment.reference);
    // Cleared only now, since tie_range() was handed a view of the reference; without the reset
    // the next annotation could take over this one's author or date.
    m_comment = PendingComment{};
    Run mark = Run::plain(atom_text);
    mark.comment = index;
    push_atomic(std::move(mark));
}

void Parser::tie_range(std::size_t comment, std::string_view tag) {
    auto& runs = m_story.paragraph.runs;
    auto tagged = [&](std::size_t at, std::string_view word) { return range_tag(runs[at], word) == tag; };
    // Both searches go backwards and stop one past their match, so 0 means none was found. For the
    // runs start, "a", "b", end they stop at 4 and 1, giving the indexes 3 and 0 and the two runs
    // between as the range. Going backwards picks the latest end with this tag and the nearest
    // start before it.
    std::size_t end = runs.size();
    while (end > 0 && !tagged(end - 1, "\\atrfend"))
        --end;
    if (end == 0)
        return;
    --end;
    std::size_t start = end;
    while (start > 0 && !tagged(start - 1, "\\atrfstart"))
        --start;
    if (start == 0)
        return;
    --start;
    // Text alone: an atom inside would cut the range in two.
    auto inside = std::span(runs).subspan(start + 1, end - start - 1);
    // A run that already belongs to a comment also stops this, as a run holds one comment only.
    // The marks then stay in the paragraph.
    if (inside.empty() || std::ranges::any_of(inside, [](const Run& run) { return run.text == atom_text || run.comment; }))
        return;
    for (Run& run : inside)
        run.comment = comment;
    // The end goes first, as erasing the start would move it down by one. Both come after the
    // loop, because erasing makes the `inside` span invalid.
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(end));
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(start));
}

void Parser::finish_picture() {
    using Format = Picture::Format;
    // Leaves an empty picture behind, so the next one starts without this one's data or sizes.
    Picture picture = std::exchange(m_picture, {});
    if (picture.format == Format::Unsupported)
        m_losses.note(dropped_pictures);
    if (picture.format == Format::None || picture.format == Format::Unsupported)
        return;
    // Binary data wins over hexadecimal digits where a picture has both.
    Bytes bytes = picture.data.empty() ? decode_hex(picture.hex) : Bytes(reinterpret_cast<const std::byte*>(picture.data.data()),
                                                                          reinterpret_cast<const std::byte*>(picture.data.data()) + picture.data.size());
    if (bytes.empty())
        return;
    // A drawing's metafile that LibreOffice keeps deflated, under whatever blip word.
    if (auto metafile = office_art_metafile(bytes)) {
        // The format is corrected before the checks below, as it decides both the placeable header
        // and the image's type.
        picture.format = metafile->enhanced ? Format::Emf : Format::Wmf;
        bytes = std::move(metafile->bytes);
    }
    if (picture.format == Format::Wmf) {
        // The size in twips after scaling: a goal of 2880 at 50 percent gives 1440. A scale that
        // is missing or below 1 counts as 100, and a goal that is missing or below 1 gives 0.
        auto twips = [&](std::optional<std::int32_t> goal, std::optional<std::int32_t> scale) {
            double percent = scale && *scale >= 1 ? *scale : 100;
            return goal && *goal >= 1 ? static_cast<std::int64_t>(*goal * percent / 100.0) : 0;
        };
        bytes = placeable_metafile(std::move(bytes), twips(picture.goal_width, picture.scale_x),
                                   twips(picture.goal_height, picture.scale_y));
    }
    static constexpr std::pair<Format, std::string_view> types[] = {
        {Format::Png, "png"}, {Format::Jpeg, "jpeg"}, {Format::Emf, "emf"}, {Format::Wmf, "wmf"}};
    // The two formats that are not in the table have returned above, so the search finds an entry.
    // A new Format needs one too, because the result is used unchecked.
    const auto* type = std::ranges::find(types, picture.format, &std::pair<Format, std::string_view>::first);
    Image image = Image::from_data(SharedBytes(std::move(bytes)), std::string(type->second));
    // Twips to points, 20 to a point: 2880 at 50 percent gives 72. The goal is read without a
    // check, so callers must test it first, as both do below.
    auto scaled = [](std::optional<std::int32_t> goal, std::optional<std::int32_t> scale) {
        double percent = scale && *scale >= 1 ? *scale : 100;
        return static_cast<float>(*goal / 20.0 * percent / 100.0);
    };
    if (picture.goal_width && *picture.goal_width >= 1)
        image.width = scaled(picture.goal_width, picture.scale_x);
    if (picture.goal_height && *picture.goal_height >= 1)
        image.height = scaled(picture.goal_height, picture.scale_y);
    push_image(std::move(image));
}

void Parser::finish_graphic() {
    // Set before the returns below, so it holds even where no image can be read.
    m_strip_attachment = true;
    std::string name(trim_white_space(std::exchange(m_graphic_name, {})));
    if (!m_bundle)
        return;
    auto bytes = read_attachment(*m_bundle, name);
    if (!bytes)
        return;
    // "Photo.PNG" gives ".png", and without its dot "png"; a name without an extension gives an
    // empty type.
    std::string extension = core::text::ascii_lower(std::filesystem::path(name).extension().string());
    if (!extension.empty())
        extension.erase(0, 1);
    Image image = Image::from_data(SharedBytes(std::move(*bytes)), extension);
    if (m_graphic_width && *m_graphic_width >= 1)
        image.width = static_cast<float>(*m_graphic_width) / 20.0f;
    if (m_graphic_height && *m_graphic_height >= 1)
        image.height = static_cast<float>(*m_graphic_height) / 20.0f;
    push_image(std::move(image));
}

void Parser::finish_object(std::size_t start, std::size_t end) {
    if (!body_like())
        return;
    // Clamping the end to the input first and then the start to the end keeps the length below
    // from going under zero.
    end = std::min(end, m_input.size());
    start = std::min(start, end);
    Run run = Run::plain(atom_text);
    // The raw bytes, not a UTF-8 reading of them: "bin" data inside must keep its length.
    run.native = Native{std::string(m_input.substr(start, end - start)), std::string(), DocFormat::Rtf};
    m_story.paragraph.runs.push_back(std::move(run));
}

} // namespace core::document::rtf
