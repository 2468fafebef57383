/*
 * Small helpers for drawing story text: cache-style hash keys, the text handed to spell checking,
 * underline and dash shapes, and changes to paragraphs before they are laid out. Apart from the
 * two functions that add to a draw list, they return new values and keep no state between calls.
 * The last one decides which link addresses may be opened and in what form.
 */
#include "app/editor/view/view.hpp"

#include <algorithm>
#include <cstring>

#include <imgui.h>

#include "core/notifications/notification.hpp"
#include "core/text/ascii.hpp"
#include "core/text/utf8.hpp"
#include "core/typeset/typesetter.hpp"

namespace app::editor::view {
namespace {

constexpr std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
    std::uint64_t v0 = 0x736f6d6570736575ull, v1 = 0x646f72616e646f6dull, v2 = 0x6c7967656e657261ull,
                  v3 = 0x7465646279746573ull;  // keys 0
    void round() {
        v0 += v1, v1 = rotl(v1, 13), v1 ^= v0, v0 = rotl(v0, 32);
        v2 += v3, v3 = rotl(v3, 16), v3 ^= v2;
        v0 += v3, v3 = rotl(v3, 21), v3 ^= v0;
        v2 += v1, v1 = rotl(v1, 17), v1 ^= v2, v2 = rotl(v2, 32);
    }
    // One round per block; siphash13 adds three at the end, which are the 1 and 3 of its name.
    void block(std::uint64_t m) {
        v3 ^= m;
        round();
        v0 ^= m;
    }
};

} // namespace

std::uint64_t siphash13(std::string_view bytes) {
    SipState s;
    // Rounds down to full blocks: 19 bytes give 16, so two blocks here and three bytes for the
    // tail.
    const std::size_t whole = bytes.size() / 8 * 8;
    for (std::size_t i = 0; i < whole; i += 8) {
        std::uint64_t m = 0;
        // Assembles the bytes lowest first by shifting, so the value does not depend on the
        // machine's byte order. The unsigned cast stops bytes above 0x7f from extending their sign
        // over the rest.
        for (int j = 0; j < 8; ++j)
            m |= std::uint64_t(static_cast<unsigned char>(bytes[i + j])) << (8 * j);
        s.block(m);
    }
    // The length's low byte takes the top eight bits and the at most seven remaining bytes lie
    // below it, so they never overlap. This block is hashed even for empty input.
    std::uint64_t last = std::uint64_t(bytes.size() & 0xff) << 56;
    for (std::size_t j = 0; whole + j < bytes.size(); ++j)
        last |= std::uint64_t(static_cast<unsigned char>(bytes[whole + j])) << (8 * j);
    s.block(last);
    s.v2 ^= 0xff;
    s.round(), s.round(), s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

// The byte 0xff does not occur in UTF-8, so ending each part with it keeps ("ab", "c") apart from
// ("a", "bc"). The key is a 64-bit hash: equal keys do not strictly prove equal texts.
std::uint64_t text_key(std::string_view a, std::string_view b) {
    std::string bytes;
    bytes.reserve(a.size() + b.size() + 2);
    bytes.append(a).push_back('\xff');
    bytes.append(b).push_back('\xff');
    return siphash13(bytes);
}

std::string spell_text(const core::document::Paragraph& paragraph) {
    constexpr std::string_view object = core::document::atom_text;
    std::string out;
    for (const auto& run : paragraph.runs) {
        // Such a run counts as one space whatever text it holds, so the words on either side are
        // not joined into one.
        if (run.image || run.field || run.note || run.native || run.text == object) {
            out += ' ';
            continue;
        }
        std::string_view text = run.text;
        // Handles objects inside ordinary text: each turn copies what precedes the marker, puts a
        // space for it and cuts both off. What is left after the last marker is appended below.
        for (std::size_t at = text.find(object); at != std::string_view::npos; at = text.find(object)) {
            out.append(text.substr(0, at)) += ' ';
            text.remove_prefix(at + object.size());
        }
        out.append(text);
    }
    return out;
}

std::vector<page::Point> squiggle_points(const page::Rect& rect) {
    std::vector<page::Point> points;
    bool up = true;
    // Steps 2 px and alternates between two heights: a rectangle from 10 to 16 with its bottom at
    // 50 gives (10, 47), (12, 50), (14, 47), (16, 50).
    for (float x = rect.min.x; x <= rect.max.x; x += 2, up = !up)
        points.push_back({x, up ? rect.max.y - 3 : rect.max.y});
    return points;
}

void squiggle(ImDrawList& list, const page::Rect& rect) {
    const auto points = squiggle_points(rect);
    // A rectangle under 2 px wide yields at most one point, which makes no line.
    if (points.size() < 2)
        return;
    std::vector<ImVec2> line;
    line.reserve(points.size());
    for (const auto& p : points)
        line.emplace_back(p.x, p.y);
    list.AddPolyline(line.data(), static_cast<int>(line.size()), IM_COL32(224, 47, 47, 255), ImDrawFlags_None, 1);
}

void dashed(ImDrawList& list, float x, float y, float length, float band) {
    // Dashes of 6 px with 6 px gaps, centred in the band; the last is cut at the end, so a length
    // of 15 gives 0 to 6 and 12 to 15.
    const float end = x + length, middle = y + band / 2;
    for (float a = x; a < end; a += 12)
        list.AddLine(ImVec2(a, middle), ImVec2(std::min(a + 6, end), middle), IM_COL32(201, 207, 216, 255), 1);
}

} // namespace app::editor::view

namespace app::editor::view {

// Works on its own copy of the paragraphs, so the caller's fields survive and can be filled in
// again for another page.
std::vector<core::document::Paragraph> substitute_fields(std::vector<core::document::Paragraph> paragraphs,
                                                         std::size_t page, std::size_t count) {
    for (auto& paragraph : paragraphs)
        for (auto& run : paragraph.runs)
            if (run.field) {
                run.text = core::typeset::field_text(*run.field, page, count);
                // Reset only after field_text has read it. From then on the run is plain text,
                // which spell_text, for one, no longer turns into a space.
                run.field.reset();
            }
    return paragraphs;
}

std::vector<core::document::Paragraph> note_paragraphs(std::vector<core::document::Paragraph> paragraphs) {
    for (auto& paragraph : paragraphs)
        for (auto& run : paragraph.runs)
            if (core::typeset::takes_note_size(paragraph.format, run.style))
                run.style.size = core::typeset::note_size;
    return paragraphs;
}

// The result is a view into the argument and must not outlive it. Without a 'T' the whole text is
// returned.
std::string_view date_only(std::string_view date) { return date.substr(0, date.find('T')); }

std::optional<std::string> openable_link(std::string_view address) {
    if (auto web = core::notifications::safe_url(address)) {
        // The URL parser forgives "https:///x" as host "x"; the system opener does not.
        const auto authority = web->find("://");
        // The size test comes first, so that an address ending in "://" is not read past its end.
        // A web address refused here is not tried as mail.
        if (authority != std::string::npos && web->size() > authority + 3 && (*web)[authority + 3] != '/')
            return web;
        return std::nullopt;
    }
    const std::string_view trimmed = core::text::utf8::trim_white_space(address);
    constexpr std::string_view mailto = "mailto:";
    // "mailto:" alone is too short, and the scheme matches in either case.
    if (trimmed.size() <= mailto.size() || !core::text::equals_ignoring_ascii_case(trimmed.substr(0, mailto.size()), mailto))
        return std::nullopt;
    const std::string_view rest = trimmed.substr(mailto.size());
    // An address, not a path: no white space, controls or separators a handler could take for a file.
    if (rest.find('@') == std::string_view::npos ||
        std::ranges::any_of(rest, [](char c) {
            // As a signed char, a byte above 0x7f would be negative and count as a control; the
            // cast lets non-ASCII characters through.
            const auto u = static_cast<unsigned char>(c);
            return u <= 0x20 || u == 0x7f || c == '\\' || c == '/';
        }))
        return std::nullopt;
    return std::string(trimmed);
}

} // namespace app::editor::view
