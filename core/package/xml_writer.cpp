// Serialising the tree. XML 1.0 §2.2 limits the characters a document may hold;
// text that arrives from other formats can carry forbidden controls, and
// writing them would leave a part no parser (ours included) reads back.
#include "core/package/xml.hpp"

#include "core/text/utf8.hpp"

namespace core::document::xml {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// The escape of an ASCII byte in the mode, or empty when it is copied as is.
std::string_view ascii_escape(char c, EscapeMode mode) {
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: break;
    }
    if (mode == EscapeMode::CharacterData)
        return {};
    // Parsers turn a literal carriage return into a line feed, so only a character reference
    // brings it back.
    if (c == '\r')
        return "&#13;";
    // Attribute normalisation would read a literal tab or newline as a space.
    if (mode == EscapeMode::Attribute) {
        switch (c) {
        case '"': return "&quot;";
        case '\t': return "&#9;";
        case '\n': return "&#10;";
        default: break;
        }
    }
    return {};
}

bool forbidden_control(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

} // namespace

// Bytes that need nothing are copied a run at a time; most text is such runs.
std::size_t escape_into(std::string_view text, EscapeMode mode, std::string& out) {
    // Counts what could not be written as it was: dropped characters and replaced bytes. The bytes
    // from run up to i are accepted but not yet copied, so run must be moved on after each flush.
    std::size_t lost = 0;
    std::size_t run = 0;
    std::size_t i = 0;
    const auto flush = [&] { out.append(text.substr(run, i - run)); };
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            const bool forbidden = forbidden_control(byte);
            const auto escape = forbidden ? std::string_view() : ascii_escape(text[i], mode);
            if (!forbidden && escape.empty()) {
                ++i;
                continue;
            }
            // For "a&b" this copies "a" at i = 1, the escape follows, run becomes 2, and the last
            // flush copies "b". A forbidden control leaves nothing in its place.
            flush();
            if (forbidden)
                ++lost;
            else
                out += escape;
            run = ++i;
            continue;
        }
        char32_t scalar = 0;
        auto length = text::utf8::sequence(text.substr(i), scalar);
        // U+FFFE and U+FFFF encode validly in UTF-8, but XML forbids them, so they are dropped
        // whole.
        if (length != 0 && scalar != 0xFFFE && scalar != 0xFFFF) {
            i += length;
            continue;
        }
        flush();
        ++lost;
        // An invalid sequence gives up one byte only, so decoding resumes at the very next byte.
        if (length == 0) {
            out += replacement_character;
            ++i;
        } else {
            i += length;
        }
        run = i;
    }
    flush();
    return lost;
}

std::size_t Element::write(std::string& out) const {
    std::size_t lost = 0;
    out += '<';
    out += name;
    for (const auto& attribute : attrs) {
        out += ' ';
        out += attribute.name;
        out += "=\"";
        lost += escape_into(attribute.value, EscapeMode::Attribute, out);
        out += '"';
    }
    if (children.empty()) {
        out += "/>";
        return lost;
    }
    out += '>';
    for (const auto& node : children)
        lost += write_node(node, out);
    out += "</";
    out += name;
    out += '>';
    return lost;
}

std::size_t serialize_into(const Element& root, std::string& out) {
    out += declaration;
    out += '\n';
    return root.write(out);
}

std::size_t write_start(const Element& element, std::string& out) {
    auto head = element.shallow();
    // An empty raw child makes write produce separate start and end tags instead of "/>". The end
    // tag is the name plus three characters, which the resize cuts off: for "w:p", "<w:p></w:p>"
    // loses 6 and leaves "<w:p>".
    head.push(Raw{});
    const auto lost = head.write(out);
    out.resize(out.size() - element.name.size() - 3);
    return lost;
}

std::size_t write_node(const Node& node, std::string& out) {
    if (const auto* element = node.element())
        return element->write(out);
    if (const auto* text = node.text())
        return escape_into(text->value, EscapeMode::Text, out);
    // Raw nodes hold finished markup, so escaping them would corrupt it; they add nothing to the
    // lost count.
    out += node.raw()->value;
    return 0;
}

std::string serialize(const Element& root) {
    std::string out;
    // The lost count is discarded here; callers that need it use serialize_into.
    serialize_into(root, out);
    return out;
}

void ensure_namespace(Element& element, std::string_view prefix, std::string_view uri) {
    std::string name = "xmlns:";
    name += prefix;
    // A prefix already declared on this element keeps its URI, even when it differs from the one
    // given.
    if (!element.qattr(name))
        element.attrs.push_back({std::move(name), std::string(uri)});
}

} // namespace core::document::xml
