/*
 * A recursive descent parser turns one text into a tree of Value objects, choosing the rule for
 * each value from its first byte. The rules share a single cursor, m_pos, and each leaves it just
 * past what it consumed, so the caller carries on from there. Faults are thrown as exceptions and
 * no partial tree is returned. The typed accessors at the end then check the kind of a value
 * before giving out its content.
 */
#include "json.hpp"

#include <cctype>
#include <clocale>
#include <cstring>
#include <cstdlib>
#include <locale.h>
#include <stdexcept>

namespace mt::json {
namespace {

// Deeper texts would exhaust the stack of the recursive reader.
constexpr int max_depth = 512;

[[noreturn]] void wrong_type(std::string_view name, const char* kind) {
    throw std::runtime_error("json: '" + std::string(name) + "' must be " + kind);
}

// Numbers read the same whatever locale the process has set.
locale_t c_locale() {
    // Created once, on first use, and kept for the life of the process. In a locale with a decimal
    // comma, plain strtod would read 1.5 as 1.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

class Parser {
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    Value document() {
        Value root = value(0);
        skip_space();
        // Only white space may follow the root, so a text such as "{} x" is refused instead of
        // being half read.
        if (m_pos != m_text.size())
            fail("trailing characters");
        return root;
    }

private:
    // The offset is where the cursor stands, which can lie past the culprit: for a bad escape
    // letter at offset 2 the letter is already consumed and the message says 3.
    [[noreturn]] void fail(const std::string& message) const {
        throw std::runtime_error("json: " + message + " at offset " + std::to_string(m_pos));
    }

    bool at_end() const { return m_pos >= m_text.size(); }
    // Has no bounds check of its own, so the cursor must be known to be inside the text, as after
    // require_more().
    char peek() const { return m_text[m_pos]; }

    void skip_space() {
        while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++m_pos;
    }

    void require_more() {
        if (at_end())
            fail("unexpected end");
    }

    // The cursor moves only on a full match, so a failed try costs nothing and the next word can
    // be tested. Near the end of the text substr just returns fewer bytes, which then compare
    // unequal.
    bool literal(std::string_view word) {
        if (m_text.substr(m_pos, word.size()) != word)
            return false;
        m_pos += word.size();
        return true;
    }

    Value value(int depth) {
        skip_space();
        require_more();
        // The root has depth 0 and each container adds 1 for its contents. With 513 nested arrays
        // the innermost sits at depth 512 and is accepted if empty, but a value inside it would be
        // at 513 and fails.
        if (depth > max_depth)
            fail("nesting too deep");
        switch (peek()) {
        case '{': return object(depth + 1);
        case '[': return array(depth + 1);
        case '"': return Value(string());
        default: break;
        }
        if (literal("true"))
            return Value(true);
        if (literal("false"))
            return Value(false);
        if (literal("null"))
            return Value();
        return number();
    }

    Value number() {
        // strtod needs a terminated buffer; copy only the bytes it could take.
        const std::string rest(m_text.substr(m_pos, number_extent()));
        char* end = nullptr;
        const double result = strtod_l(rest.c_str(), &end, c_locale());
        // Nothing consumed means no rule fits this byte. That is also how "[1,]" fails: after the
        // comma the bracket is tried as a value and ends up here.
        if (end == rest.c_str())
            fail("invalid value");
        // Advances by what strtod_l took, not by what was copied. For "12abc" five bytes are
        // copied and two consumed, and the caller then rejects the rest.
        m_pos += static_cast<std::size_t>(end - rest.c_str());
        return Value(result);
    }

    static bool is_one_of(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

    // Gives an upper bound on the number's length; strtod_l decides the real end. For "1.5,2" the
    // scan stops at the comma and returns 3, so a long document is not copied again for each
    // number.
    std::size_t number_extent() const {
        std::size_t end = m_pos;
        while (end < m_text.size() && is_one_of(m_text[end], " \t\n\v\f\r"))
            ++end;
        while (end < m_text.size() &&
               (std::isalnum(static_cast<unsigned char>(m_text[end])) || is_one_of(m_text[end], "+-._()")))
            ++end;
        return end - m_pos;
    }

    Value array(int depth) {
        auto items = std::make_shared<Array>();
        ++m_pos;
        skip_space();
        require_more();
        if (peek() == ']') {
            ++m_pos;
            return Value(std::move(items));
        }
        for (;;) {
            // The depth was already raised by value() when it entered this array, so it is passed
            // on unchanged.
            items->push_back(value(depth));
            skip_space();
            require_more();
            if (peek() == ']') {
                ++m_pos;
                return Value(std::move(items));
            }
            if (peek() != ',')
                fail("expected ','");
            ++m_pos;
        }
    }

    Value object(int depth) {
        auto members = std::make_shared<Object>();
        skip_space();
        ++m_pos;
        skip_space();
        require_more();
        if (peek() == '}') {
            ++m_pos;
            return Value(std::move(members));
        }
        for (;;) {
            // Runs again after each comma, so a trailing comma as in {"a":1,} meets the brace here
            // and fails with "expected key".
            skip_space();
            require_more();
            if (peek() != '"')
                fail("expected key");
            std::string name = string();
            skip_space();
            require_more();
            if (peek() != ':')
                fail("expected ':'");
            // A repeated name overwrites the earlier member, so {"a":1,"a":2} ends with a single
            // member holding 2.
            ++m_pos;
            (*members)[std::move(name)] = value(depth);
            skip_space();
            require_more();
            if (peek() == '}') {
                ++m_pos;
                return Value(std::move(members));
            }
            if (peek() != ',')
                fail("expected ','");
            ++m_pos;
            require_more();
        }
    }

    // Expects the cursor at the opening quote, which is skipped without a test. Returns the
    // unescaped bytes and leaves the cursor after the closing quote.
    std::string string() {
        skip_space();
        ++m_pos;
        std::string out;
        for (;;) {
            if (at_end())
                fail("unterminated string");
            const char byte = m_text[m_pos++];
            if (byte == '"')
                return out;
            if (byte != '\\') {
                out.push_back(byte);
                continue;
            }
            if (at_end())
                fail("unterminated escape");
            const char letter = m_text[m_pos++];
            switch (letter) {
            case '"': case '/': case '\\': out.push_back(letter); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u': code_point_escape(out); break;
            default: fail("invalid escape");
            }
        }
    }

    unsigned hex4() {
        // The cursor never passes the end, so this unsigned subtraction cannot wrap, and the four
        // reads below stay in bounds.
        if (m_text.size() - m_pos < 4)
            fail("short unicode escape");
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_pos++];
            unsigned digit = 0;
            if (c >= '0' && c <= '9')
                digit = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = static_cast<unsigned>(c - 'A' + 10);
            else
                fail("invalid unicode escape");
            // Each digit shifts the earlier ones up by four bits: "00e9" gives 0, 0, 14 and then
            // 14 * 16 + 9 = 233.
            value = value * 16 + digit;
        }
        return value;
    }

    void code_point_escape(std::string& out) {
        unsigned code = hex4();
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (m_text.size() - m_pos < 2 || m_text[m_pos] != '\\' || m_text[m_pos + 1] != 'u')
                fail("lone surrogate");
            m_pos += 2;
            const unsigned low = hex4();
            if (low < 0xDC00 || low > 0xDFFF)
                fail("invalid surrogate pair");
            code = 0x10000 + (code - 0xD800) * 0x400 + (low - 0xDC00);
        }
        append_utf8(out, code);
    }

    static void append_utf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            // Two bytes carry 5 and 6 bits: 0xE9 becomes C3 A9.
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            // Four bytes carry 3, 6, 6 and 6 bits: 0x1F600 becomes F0 9F 98 80. Only a joined
            // surrogate pair is large enough to get here.
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

} // namespace

// The name serves only the error text. Testing the kind first means std::get cannot throw its own,
// less helpful exception.
double Value::as_number(std::string_view name) const {
    if (kind() != Kind::Number)
        wrong_type(name, "a number");
    return std::get<double>(m_data);
}

const std::string& Value::as_string(std::string_view name) const {
    if (kind() != Kind::String)
        wrong_type(name, "a string");
    return std::get<std::string>(m_data);
}

const Object& Value::as_object(std::string_view name) const {
    if (kind() != Kind::Object)
        wrong_type(name, "an object");
    // Containers sit behind a shared pointer, so copies of a Value share one object, and this
    // reference stays valid only while one of them still holds it.
    return *std::get<std::shared_ptr<Object>>(m_data);
}

const Array& Value::as_array(std::string_view name) const {
    if (kind() != Kind::Array)
        wrong_type(name, "an array");
    return *std::get<std::shared_ptr<Array>>(m_data);
}

// The parser views the text without copying it, but the tree owns its strings, so the text may go
// away once this returns.
Value parse(std::string_view text) { return Parser(text).document(); }

} // namespace mt::json
