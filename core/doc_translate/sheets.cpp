/*
 * Rewrites sheet names in one XML part by collecting byte-range edits during a single walk over
 * its events and splicing them in at the end, so bytes outside the edits stay as they were.
 * Element text and hyperlink locations pass through renamed_value, which resolves references,
 * applies the renames and escapes the result. Attributes that hold a bare sheet name are looked up
 * directly. affected_parts picks the package entries this applies to.
 */
#include "core/doc_translate/sheets.hpp"

#include <charconv>

#include "core/doc_translate/sheet_names.hpp"
#include "core/text/utf8.hpp"

namespace core::doc_translate::sheets {
namespace {

// XML 1.0 §2.2: Char.
bool is_xml_char(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Takes what follows the number sign: "x41" and "65" both give 65. The digits must fill the whole
// body and name a character XML allows, so "65z", "0" and a number too big for 32 bits give none.
std::optional<std::uint32_t> character_reference(std::string_view body) {
    int base = 10;
    if (body.starts_with('x')) {
        base = 16;
        body.remove_prefix(1);
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value, base);
    if (body.empty() || error != std::errc() || end != body.data() + body.size() || !is_xml_char(value))
        return std::nullopt;
    return value;
}

// Element text or an attribute value as written, with its references resolved;
// none when it is not UTF-8, holds markup, or a reference does not resolve.
std::optional<std::string> resolve(std::string_view raw) {
    // sanitize changes text that is not valid UTF-8, so a difference shows bad bytes. A less-than
    // sign means child elements, comments or CDATA, which replacing the whole range would lose.
    if (text::utf8::sanitize(raw) != raw || raw.find('<') != std::string_view::npos)
        return std::nullopt;
    std::string out;
    for (std::size_t pos = 0; pos < raw.size();) {
        if (raw[pos] != '&') {
            out += raw[pos++];
            continue;
        }
        const auto semicolon = raw.find(';', pos);
        if (semicolon == std::string_view::npos)
            return std::nullopt;
        const auto body = raw.substr(pos + 1, semicolon - pos - 1);
        if (body == "amp")
            out += '&';
        else if (body == "lt")
            out += '<';
        else if (body == "gt")
            out += '>';
        else if (body == "apos")
            out += '\'';
        else if (body == "quot")
            out += '"';
        else if (const auto code = body.starts_with('#') ? character_reference(body.substr(1)) : std::nullopt)
            text::utf8::append(out, static_cast<char32_t>(*code));
        else
            return std::nullopt;
        pos = semicolon + 1;
    }
    return out;
}

// Works on one input character at a time, so the ampersand of an entity just written is not
// escaped again. Quotation marks need it only in attributes, where they could end the value.
std::string escape(std::string_view text, bool quotes) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\'': out += quotes ? "&apos;" : "'"; break;
        case '"': out += quotes ? "&quot;" : "\""; break;
        default: out += c;
        }
    }
    return out;
}

// Goes by the local name, so a chart's c:f and a worksheet's f are treated alike.
std::optional<Kind> text_kind(std::string_view local) {
    if (local == "f" || local == "formula" || local == "formula1" || local == "formula2" || local == "definedName")
        return Kind::Formula;
    if (local == "lpstr")
        return Kind::Title;
    return std::nullopt;
}

// The pointer leads into `renames` and holds only while that entry exists.
const std::string* renamed_sheet(std::string_view name, const Renames& renames) {
    const auto found = renames.find(names::lower(name));
    return found == renames.end() ? nullptr : &found->second;
}

} // namespace

std::string escape_text(std::string_view text) { return escape(text, false); }
std::string escape_attribute(std::string_view text) { return escape(text, true); }

std::optional<std::string> renamed_value(std::string_view raw, Kind kind, const Renames& renames, Escape escape) {
    const auto text = resolve(raw);
    if (!text)
        return std::nullopt;
    // A title may be a sheet name alone, such as Jan, or a reference, such as Jan!Print_Area. The
    // first is found here; anything else falls through to the formula rewriting.
    if (kind == Kind::Title)
        if (const auto* renamed = renamed_sheet(*text, renames))
            return escape(*renamed);
    const auto rewritten = names::rename_references(*text, renames);
    if (!rewritten)
        return std::nullopt;
    return escape(*rewritten);
}

void attribute_edits(std::string_view xml, const xml::Event& element, const Renames& renames,
                     std::vector<markup::Edit>& edits) {
    const auto& local = element.element.local;
    // The one attribute that can name a sheet on each of these elements; other elements yield an
    // empty name and are left at once.
    const std::string_view wanted = local == "sheet"             ? "name"
                                    : local == "worksheetSource" ? "sheet"
                                    : local == "hyperlink"       ? "location"
                                                                 : "";
    if (wanted.empty())
        return;
    for (const auto& attribute : element.element.attributes) {
        if (attribute.local != wanted || !attribute.raw_range)
            continue;
        const auto [start, end] = *attribute.raw_range;
        // An edit replaces bytes by position, so the range must lie in `xml` and still hold
        // exactly the raw value.
        if (end > xml.size() || xml.substr(start, end - start) != attribute.raw)
            continue;
        std::optional<std::string> value;
        // A hyperlink location is a reference such as Jan!A1 and is rewritten like a formula. The
        // other two attributes hold only the name.
        if (local == "hyperlink") {
            value = renamed_value(attribute.raw, Kind::Formula, renames, escape_attribute);
        } else if (const auto* renamed = renamed_sheet(attribute.value, renames)) {
            value = escape_attribute(*renamed);
        }
        if (value)
            edits.push_back({start, end, std::move(*value)});
    }
}

std::vector<std::string> affected_parts(const std::vector<std::string>& entry_names) {
    std::vector<std::string> parts;
    // Relationship parts end in .rels and so drop out here.
    for (const auto& name : entry_names)
        if ((name.size() > 3 && name.starts_with("xl/") && name.ends_with(".xml")) || name == "docProps/app.xml")
            parts.push_back(name);
    return parts;
}

Result<std::optional<std::string>> rewrite(std::string_view, std::string_view xml, const Renames& renames) {
    std::vector<markup::Edit> edits;
    std::optional<Kind> kind;
    std::size_t text_start = 0;
    TRY(xml::read_events(xml, [&](const xml::Event& event) {
        switch (event.kind) {
        case xml::Event::Kind::Start:
            attribute_edits(xml, event, renames, edits);
            // Each start tag replaces `kind` and each end tag clears it, so only text directly
            // between a start tag and the next end tag is considered. A parent's text is not
            // picked up again after a child closes.
            kind = text_kind(event.element.local);
            text_start = event.range.end;
            break;
        case xml::Event::Kind::Empty:
            // `kind` stays set across an empty child, but the raw text then contains its tag and
            // resolve turns it down.
            attribute_edits(xml, event, renames, edits);
            break;
        case xml::Event::Kind::End:
            if (kind && event.range.start >= text_start) {
                const auto raw = xml.substr(text_start, event.range.start - text_start);
                if (auto value = renamed_value(raw, *kind, renames, escape_text))
                    edits.push_back({text_start, event.range.start, std::move(*value)});
            }
            kind.reset();
            break;
        case xml::Event::Kind::Text:
        case xml::Event::Kind::Other:
            break;
        }
    }));
    // An empty optional inside a successful result says that nothing changed, as distinct from the
    // parser failure that TRY passes on.
    if (edits.empty())
        return std::optional<std::string>();
    return std::optional<std::string>(markup::splice(xml, std::move(edits)));
}

} // namespace core::doc_translate::sheets
