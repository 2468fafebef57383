// The tokenizer, character references and the writer's escaping, case by case.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "core/text/entities.hpp"
#include "core/html/escape.hpp"
#include "core/html/tokenizer.hpp"

namespace core::document::html {
namespace {

// Tokens in a compact form: T[text] S[name a=v ...] E[name].
std::string tokens(std::string_view source) {
    std::string out;
    Tokenizer tokenizer(source);
    while (auto token = tokenizer.next()) {
        if (auto* t = std::get_if<TextToken>(&*token)) {
            out += "T[" + std::string(t->text) + "]";
        } else if (auto* s = std::get_if<StartToken>(&*token)) {
            // Name and value are joined by "=" even when the value is empty, so a bare attribute
            // shows as "disabled=".
            out += "S[" + s->tag.name;
            for (const auto& [name, value] : s->tag.attrs)
                out += " " + name + "=" + value;
            out += "]";
        } else {
            // The last alternative left. std::get would throw if a token were of some other kind.
            out += "E[" + std::get<EndToken>(*token).name + "]";
        }
    }
    return out;
}

TEST(HtmlTokenizer, CutsSourceAsTheBrowserForgivingWay) {
    struct Case {
        std::string_view source;
        std::string_view expected;
    };
    // A "<" that opens no tag becomes a text token of its own, so "1<2" gives three. In
    // title='it's' the value ends at the second quote and the rest is read as an attribute named
    // s'. The content of script, style and textarea gives no token, and without a closing tag it
    // runs to the end of the source. The slash in "<br/>" leaves no trace.
    const Case cases[] = {
        {"a<b>c</b>", "T[a]S[b]T[c]E[b]"},
        {"< a", "T[<]T[ a]"},
        {"1<2", "T[1]T[<]T[2]"},
        {"x<", "T[x]T[<]"},
        {"<P CLASS=Big>", "S[p class=Big]"},
        {"<a href=x/y>", "S[a href=x/y]"},
        {"<a title='it's'>", "S[a title=it s'=]"},
        {"<a title=\"a &amp; b &foo; c\">", "S[a title=a & b &foo; c]"},
        {"<input disabled value = 3>", "S[input disabled= value=3]"},
        {"<br/>", "S[br]"},
        {"<p/>x", "S[p]T[x]"},
        {"<script>if (a<b) x();</SCRIPT>y", "S[script]E[script]T[y]"},
        {"<style>p{}</style >z", "S[style]E[style]T[z]"},
        {"<script>never closed <script/>", "S[script]"},
        {"<textarea><b>t</b></textarea>", "S[textarea]E[textarea]"},
        {"a<!-- c -->b", "T[a]T[b]"},
        {"a<!-- never", "T[a]"},
        {"a<!-->b", "T[a]T[b]"},
        {"<!DOCTYPE html><?xml x?>t", "T[t]"},
        {"a</ >b</>c", "T[a]T[b]T[c]"},
        {"</p class=x>", "E[p]"},
        {"<a =x b=1>", "S[a b=1]"},
        {"<p unterminated", "S[p unterminated=]"},
        {"<x-y:z>", "S[x-y:z]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tokens(c.source), c.expected) << c.source;
}

TEST(HtmlTokenizer, KeepsTheRawTagForImages) {
    Tokenizer tokenizer("x<img src=a.png alt=\"A\">y");
    // Drops the text token "x" so that the next call returns the image tag.
    tokenizer.next();
    auto token = tokenizer.next();
    ASSERT_TRUE(token && std::holds_alternative<StartToken>(*token));
    const Tag& tag = std::get<StartToken>(*token).tag;
    EXPECT_EQ(tag.raw, "<img src=a.png alt=\"A\">");
    EXPECT_EQ(tag.attr("alt"), "A");
    // The lookup compares case exactly, so callers have to ask for the lowercase name.
    EXPECT_FALSE(tag.attr("ALT"));
}

TEST(HtmlTokenizer, SkipsManyScriptsInOnePass) {
    std::string page;
    for (int i = 0; i < 20000; ++i)
        page += "<script>var a = 1 < 2;</script>";
    page += "end";
    Tokenizer tokenizer(page);
    std::size_t count = 0;
    std::string last;
    while (auto token = tokenizer.next()) {
        ++count;
        if (auto* t = std::get_if<TextToken>(&*token))
            last = t->text;
    }
    // Two tokens for each of the 20000 scripts, start and end, plus the final text. The "<" inside
    // a script must not add any.
    EXPECT_EQ(count, 40001u);
    EXPECT_EQ(last, "end");
}

TEST(HtmlEntities, DecodesTheHtml5NamesAndNumbers) {
    struct Case {
        std::string_view input;
        std::optional<std::string_view> text;
        std::size_t consumed;
    };
    // The consumed count includes the "&" and the ";", so "&lt;x" gives 4 and leaves the x. A
    // well-formed number that names no valid character (0, a surrogate, above 10FFFF) is consumed
    // and gives U+FFFD. A malformed or unknown reference gives nothing, and names are
    // case-sensitive.
    const Case cases[] = {
        {"&amp;", "&", 5},
        {"&lt;x", "<", 4},
        {"&nbsp;", "\u00A0", 6},
        {"&eacute;", "\u00E9", 8},
        {"&oacute;", "\u00F3", 8},
        {"&NotEqualTilde;", "\u2242\u0338", 15},
        {"&#233;", "\u00E9", 6},
        {"&#x1F600;", "\U0001F600", 9},
        {"&#X41;", "A", 6},
        {"&#+65;", "A", 6},
        {"&#0;", "\uFFFD", 4},
        {"&#xD800;", "\uFFFD", 8},
        {"&#x110000;", "\uFFFD", 10},
        {"&#99999999999999999999;", "\uFFFD", 23},
        {"&#;", std::nullopt, 0},
        {"&#x;", std::nullopt, 0},
        {"&#+;", std::nullopt, 0},
        {"&#12a;", std::nullopt, 0},
        {"&foo;", std::nullopt, 0},
        {"&Amp;", std::nullopt, 0},
        {"&AMP;", "&", 5},  // an HTML5 name of its own
        {"&amp", std::nullopt, 0},
        {"&;", std::nullopt, 0},
        {"amp;", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        auto decoded = text::decode_entity(c.input);
        // Stops the test on a mismatch, which makes it valid to dereference c.text below.
        ASSERT_EQ(decoded.has_value(), c.text.has_value()) << c.input;
        if (decoded) {
            EXPECT_EQ(decoded->text, *c.text) << c.input;
            EXPECT_EQ(decoded->consumed, c.consumed) << c.input;
        }
    }
}

TEST(HtmlEntities, LooksForTheSemicolonWithin32Characters) {
    // 31 characters of name are read (and fail as unknown), 32 are not looked up at all.
    EXPECT_TRUE(text::decode_entity("&#" + std::string(29, '0') + "1;"));
    // The "#", 30 zeros and the 1 make 32 characters before the semicolon, one more than in the
    // line above.
    EXPECT_FALSE(text::decode_entity("&#" + std::string(30, '0') + "1;"));
}

TEST(HtmlEscape, KeepsSpacesVisibleAndMarkupInert) {
    struct Case {
        std::string_view text;
        std::string_view escaped;
    };
    // Plain white space collapses on reading, so a space at either end, beside a line break or
    // after another space is written as &#32;. In "a  b" the first space stays plain and only the
    // second is encoded.
    const Case cases[] = {
        {" x  ", "&#32;x &#32;"},
        {" ", "&#32;"},
        {"a  b", "a &#32;b"},
        {"a\u2028 b", "a<br>&#32;b"},
        {"a \u2028b", "a&#32;<br>b"},
        {"<&>\u00A0\"'", "&lt;&amp;&gt;&nbsp;\"'"},
        {"\t\n\x7F\u0085", "&#9;&#10;&#127;&#133;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(escape_plain(c.text), c.escaped) << c.text;
    EXPECT_EQ(escape_attr("say \"hi\" & 'bye'"), "say &quot;hi&quot; &amp; 'bye'");
    // An attribute cannot hold a br, so the line separator is written by its number, 8232 being
    // 2028 in hex.
    EXPECT_EQ(escape_attr("a\u2028b"), "a&#8232;b");
}

TEST(HtmlEscape, FontNamesCannotLeaveTheirCssString) {
    EXPECT_EQ(css_escape("Times New Roman"), "Times New Roman");
    // The space after the hex code ends the escape. Without it the "b" of "background" would be
    // read as one more digit of \3b.
    EXPECT_EQ(css_escape("x';background:url(//h/t)"), "x\\27 \\3b background:url\\28 //h/t\\29 ");
    EXPECT_EQ(css_escape("a\"b\\c<d>\n"), "a\\22 b\\5c c\\3c d\\3e \\a ");
}

TEST(HtmlEscape, NumbersAreShortestWithoutExponent) {
    EXPECT_EQ(format_number(12.0f), "12");
    EXPECT_EQ(format_number(1.5f), "1.5");
    EXPECT_EQ(format_number(-18.0f), "-18");
    EXPECT_EQ(format_number(0.75f), "0.75");
    EXPECT_EQ(format_number(45.5f), "45.5");
    // No float equals 1.15 exactly; the shortest digits that lead back to the same float are
    // printed.
    EXPECT_EQ(format_number(1.15f), "1.15");
    EXPECT_EQ(format_number(1e20f), "100000002004087734272");
    // The sign of a negative zero is dropped.
    EXPECT_EQ(format_number(-0.0f), "0");
}

} // namespace
} // namespace core::document::html
