// Text and attribute values as the HTML writer spells them, and the few other
// value forms it writes (numbers, font names inside CSS).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace core::document::html {

// Appends chars[i] escaped. A space is "&#32;" at either end, after a space or
// U+2028, or before U+2028, so a browser keeps it; U+2028 is "<br>".
void escape_char(std::string& out, std::u32string_view chars, std::size_t i);
std::string escape_plain(std::string_view text);
// escape_plain with double quotes as "&quot;" and U+2028 as a reference.
std::string escape_attr(std::string_view text);
// An address as an attribute value: the bytes a URL may not hold as they
// stand (white space, controls, quotes, brackets, backslashes, everything past
// ASCII) percent-encoded, a "%" kept, so an address already encoded stays as
// it is. A place in the page ("#name") is written as the page's ids spell it.
std::string escape_url(std::string_view address);
// The spaces ("%20") and the characters past ASCII of an address undone, as
// the other formats' readers and the Markdown reader hold them; nothing whose
// meaning an encoding changes ("%2F", "%25").
std::string unescape_url(std::string_view address);
// A font name made safe inside a quoted CSS string: quotes, backslash, ";",
// "(", ")", "<", ">" and controls as CSS escapes ("\27 ").
std::string css_escape(std::string_view text);
// Shortest decimal that reads back as the same float, no exponent, no ".0".
std::string format_number(float value);

} // namespace core::document::html
