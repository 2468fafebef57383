#include <charconv>

#include "core/workbook/formula/formula.hpp"
#include "core/workbook/unicode.hpp"

namespace core::workbook::formula {
namespace {

constexpr std::string_view error_literals[] = {"#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A", "#NULL!"};

bool is_ascii_alnum(char32_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool is_name_char(char32_t c) {
    return is_ascii_alnum(c) || c == '.' || c == '\\' || c == '_' || (c >= 0x80 && unicode::is_alphanumeric(c));
}

bool equals_ascii_folded(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = char(x - 32);
        if (y >= 'a' && y <= 'z')
            y = char(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return out;
}

Token make(Kind kind, std::size_t start, std::size_t end) { return Token{std::move(kind), start, end}; }

std::optional<Token> string_literal(std::string_view text, std::size_t start) {
    std::string value;
    for (std::size_t i = start + 1; i < text.size(); ++i) {
        if (text[i] != '"') {
            value += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '"') {
            value += '"';
            ++i;
            continue;
        }
        return make(Kind{Kind::Text{std::move(value)}}, start, i + 1);
    }
    return std::nullopt;
}

std::optional<Token> error_literal(std::string_view text, std::size_t start) {
    for (std::string_view literal : error_literals)
        if (equals_ascii_folded(text.substr(start, literal.size()), literal))
            return make(Kind{Kind::Error{std::string(literal)}}, start, start + literal.size());
    return std::nullopt;
}

std::optional<Token> quoted_sheet(std::string_view text, std::size_t start) {
    std::string name;
    for (std::size_t i = start + 1; i < text.size(); ++i) {
        if (text[i] != '\'') {
            name += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\'') {
            name += '\'';
            ++i;
            continue;
        }
        if (i + 1 >= text.size() || text[i + 1] != '!')
            return std::nullopt;
        auto token = address(text, i + 2, std::move(name));
        if (!token)
            return std::nullopt;
        token->start = start;
        return token;
    }
    return std::nullopt;
}

std::optional<Token> number_or_rows(std::string_view text, std::size_t start) {
    if (auto rows = address(text, start, std::nullopt)) {
        if (!rows->kind.as<Kind::Reference>()->reference.columns)
            return rows;
    }
    std::size_t end = start;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.'))
        ++end;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        if (exponent < text.size() && text[exponent] >= '0' && text[exponent] <= '9') {
            end = exponent;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9')
                ++end;
        }
    }
    double value = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + end;
    auto result = std::from_chars(first, last, value);
    if (result.ec != std::errc() || result.ptr != last)
        return std::nullopt;
    return make(Kind{Kind::Number{value}}, start, end);
}

std::optional<Token> punctuation(std::string_view text, std::size_t i) {
    const auto op = [&](Operator o, std::size_t length) { return make(Kind{Kind::Operator{o}}, i, i + length); };
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    switch (text[i]) {
    case '%': return make(Kind{Kind::Percent{}}, i, i + 1);
    case '(': return make(Kind{Kind::LeftParen{}}, i, i + 1);
    case ')': return make(Kind{Kind::RightParen{}}, i, i + 1);
    case '+': return make(Kind{Kind::Plus{}}, i, i + 1);
    case '-': return make(Kind{Kind::Minus{}}, i, i + 1);
    case ',': return make(Kind{Kind::Comma{}}, i, i + 1);
    case '&': return op(Operator::Concat, 1);
    case '*': return op(Operator::Multiply, 1);
    case '/': return op(Operator::Divide, 1);
    case '=': return op(Operator::Equal, 1);
    case '^': return op(Operator::Power, 1);
    case '<':
        if (next == '>')
            return op(Operator::NotEqual, 2);
        if (next == '=')
            return op(Operator::LessEqual, 2);
        return op(Operator::Less, 1);
    case '>':
        if (next == '=')
            return op(Operator::GreaterEqual, 2);
        return op(Operator::Greater, 1);
    default: return std::nullopt;
    }
}

std::optional<Token> next_token(std::string_view text, std::size_t i) {
    const char c = text[i];
    if (c == '"')
        return string_literal(text, i);
    if (c == '#')
        return error_literal(text, i);
    if (c == '$')
        return address(text, i, std::nullopt);
    if (c == '\'')
        return quoted_sheet(text, i);
    if ((c >= '0' && c <= '9') || c == '.')
        return number_or_rows(text, i);
    if (auto token = punctuation(text, i))
        return token;
    std::size_t after = i;
    if (is_name_start(unicode::next(text, after)))
        return word(text, i);
    return std::nullopt;
}

} // namespace

bool is_name_start(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '\\' ||
           (c >= 0x80 && unicode::is_alphabetic(c));
}

bool boundary(std::string_view text, std::size_t position) {
    if (position >= text.size())
        return true;
    std::size_t i = position;
    const char32_t c = unicode::next(text, i);
    if (is_ascii_alnum(c) || (c >= 0x80 && unicode::is_alphanumeric(c)))
        return false;
    return c != '!' && c != '$' && c != '(' && c != '.' && c != '\\' && c != '_';
}

std::optional<Token> address(std::string_view text, std::size_t position, std::optional<std::string> sheet) {
    const auto token = [&](std::optional<Span> columns, std::optional<Span> rows, bool single, std::size_t end) {
        Reference reference{std::move(sheet), columns, rows, single};
        return make(Kind{Kind::Reference{std::move(reference), {position, end}}}, position, end);
    };
    if (auto first = cell::parse_cell(text, position)) {
        if (first->end < text.size() && text[first->end] == ':') {
            auto second = cell::parse_cell(text, first->end + 1);
            if (second && boundary(text, second->end))
                return token(Span{first->column, first->column_absolute, second->column, second->column_absolute},
                             Span{first->row, first->row_absolute, second->row, second->row_absolute}, false,
                             second->end);
        }
        if (boundary(text, first->end))
            return token(Span{first->column, first->column_absolute, first->column, first->column_absolute},
                         Span{first->row, first->row_absolute, first->row, first->row_absolute}, true, first->end);
        return std::nullopt;
    }
    if (auto first = cell::parse_column(text, position); first && first->end < text.size() && text[first->end] == ':') {
        auto second = cell::parse_column(text, first->end + 1);
        if (second && boundary(text, second->end))
            return token(Span{first->column, first->absolute, second->column, second->absolute}, std::nullopt, false,
                         second->end);
    }
    if (auto first = cell::parse_row(text, position); first && first->end < text.size() && text[first->end] == ':') {
        auto second = cell::parse_row(text, first->end + 1);
        if (second && boundary(text, second->end))
            return token(std::nullopt, Span{first->row, first->absolute, second->row, second->absolute}, false,
                         second->end);
    }
    return std::nullopt;
}

std::optional<Token> word(std::string_view text, std::size_t position) {
    std::size_t end = position;
    while (end < text.size()) {
        std::size_t after = end;
        if (!is_name_char(unicode::next(text, after)))
            break;
        end = after;
    }
    const std::string_view w = text.substr(position, end - position);
    if (w.empty())
        return std::nullopt;
    if (end < text.size() && text[end] == '!') {
        auto token = address(text, end + 1, std::string(w));
        if (!token)
            return std::nullopt;
        token->start = position;
        return token;
    }
    std::size_t look = end;
    while (look < text.size()) {
        std::size_t after = look;
        if (!unicode::is_white_space(unicode::next(text, after)))
            break;
        look = after;
    }
    if (look < text.size() && text[look] == '(') {
        std::string_view name = w;
        if (name.size() >= 6 && (equals_ascii_folded(name.substr(0, 6), "_xlfn.") || equals_ascii_folded(name.substr(0, 6), "_xlws.")))
            name.remove_prefix(6);
        return make(Kind{Kind::Function{ascii_upper(name)}}, position, end);
    }
    if (auto reference = address(text, position, std::nullopt))
        return reference;
    if (equals_ascii_folded(w, "TRUE") || equals_ascii_folded(w, "FALSE"))
        return make(Kind{Kind::Bool{equals_ascii_folded(w, "TRUE")}}, position, end);
    return make(Kind{Kind::Name{std::string(w)}}, position, end);
}

std::optional<std::vector<Token>> tokenize(std::string_view text) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (true) {
        while (i < text.size()) {
            std::size_t after = i;
            if (!unicode::is_white_space(unicode::next(text, after)))
                break;
            i = after;
        }
        if (i >= text.size())
            return tokens;
        auto token = next_token(text, i);
        if (!token || token->end <= i)
            return std::nullopt;
        i = token->end;
        tokens.push_back(std::move(*token));
    }
}

} // namespace core::workbook::formula
