// The formula language of A1 workbook formulas (text without the leading
// "="): tokens with byte ranges, the expression tree, and the rewrites that
// splice token ranges (copy shifts, row and column restructuring, display
// and storage forms). Unreadable text gives none, never an exception.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "core/workbook/workbook.hpp"

namespace core::workbook::formula {

// Longer formulas are not formulas: the file format's own limit.
inline constexpr std::size_t max_formula_length = 8192;
// Nesting bound of parentheses, signs, percent signs and call arguments, so
// that parsing and evaluation stay within a small thread stack.
inline constexpr std::size_t max_depth = 64;

enum class Operator : std::uint8_t {
    Add, Subtract, Multiply, Divide, Power, Concat, Equal, NotEqual, Less, Greater, LessEqual,
    GreaterEqual,
};

// One axis of a reference; endpoints in the order written, 0-based.
struct Span {
    std::uint32_t start = 0;
    bool start_absolute = false;
    std::uint32_t end = 0;
    bool end_absolute = false;
    friend bool operator==(const Span&, const Span&) = default;
};

struct Reference {
    // As written, quotes removed; none for the formula's own sheet.
    std::optional<std::string> sheet;
    std::optional<Span> columns; // none for a row range
    std::optional<Span> rows;    // none for a column range
    bool single = false;
    friend bool operator==(const Reference&, const Reference&) = default;
};

struct ByteSpan {
    std::size_t start = 0;
    std::size_t end = 0;
    friend bool operator==(const ByteSpan&, const ByteSpan&) = default;
};

struct Kind {
    struct Number { double value; friend bool operator==(const Number&, const Number&) = default; };
    struct Text { std::string value; friend bool operator==(const Text&, const Text&) = default; };
    struct Bool { bool value; friend bool operator==(const Bool&, const Bool&) = default; };
    struct Error { std::string value; friend bool operator==(const Error&, const Error&) = default; };
    struct Reference {
        formula::Reference reference;
        ByteSpan address; // the address alone, after any "Sheet!"
        friend bool operator==(const Reference&, const Reference&) = default;
    };
    struct Function { std::string name; friend bool operator==(const Function&, const Function&) = default; };
    struct Name { std::string name; friend bool operator==(const Name&, const Name&) = default; };
    struct Operator {
        formula::Operator op;
        friend bool operator==(const Operator&, const Operator&) = default;
    };
    struct Plus { friend bool operator==(const Plus&, const Plus&) = default; };
    struct Minus { friend bool operator==(const Minus&, const Minus&) = default; };
    struct Percent { friend bool operator==(const Percent&, const Percent&) = default; };
    struct LeftParen { friend bool operator==(const LeftParen&, const LeftParen&) = default; };
    struct RightParen { friend bool operator==(const RightParen&, const RightParen&) = default; };
    struct Comma { friend bool operator==(const Comma&, const Comma&) = default; };

    std::variant<Number, Text, Bool, Error, Reference, Function, Name, Operator, Plus, Minus, Percent, LeftParen,
                 RightParen, Comma>
        value;
    template <typename T>
    bool is() const { return std::holds_alternative<T>(value); }
    template <typename T>
    const T* as() const { return std::get_if<T>(&value); }
    friend bool operator==(const Kind&, const Kind&) = default;
};

struct Token {
    Kind kind;
    std::size_t start = 0;
    std::size_t end = 0;
    friend bool operator==(const Token&, const Token&) = default;
};

// A parsed formula. Children are owned; trees are freed without recursion.
struct Expr {
    enum class Type : std::uint8_t {
        Number, Text, Bool, Error, Empty, Reference, Negate, Percent, Binary, Call, Name,
    };
    Type type = Type::Empty;
    double number = 0;
    bool boolean = false;
    // Text, Error, Name and Call's upper-case name.
    std::string text;
    Reference reference;
    Operator op = Operator::Add;
    // Negate and Percent: the operand; Binary: left, right; Call: arguments.
    std::vector<Expr> children;

    Expr() = default;
    Expr(Type type) : type(type) {}
    Expr(const Expr&) = default;
    Expr(Expr&&) noexcept = default;
    Expr& operator=(const Expr&) = default;
    Expr& operator=(Expr&&) noexcept = default;
    ~Expr();
    // Node by node, without recursion.
    friend bool operator==(const Expr&, const Expr&);
};

// Recursive descent over one token list; `pos` is the next token.
class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}
    // The loosest level; none on a syntax error or past the nesting bound.
    std::optional<Expr> comparison();
    std::size_t pos() const { return m_pos; }
    std::size_t size() const { return m_tokens.size(); }
    // The last parse stopped at the nesting bound.
    bool too_deep() const { return m_too_deep; }

private:
    using Matcher = std::optional<Operator> (*)(const Token&);
    using Level = std::optional<Expr> (Parser::*)();
    std::optional<Expr> binary(Level operand, Matcher matcher);
    std::optional<Expr> concat();
    std::optional<Expr> additive();
    std::optional<Expr> term();
    std::optional<Expr> power();
    std::optional<Expr> unary();
    std::optional<Expr> primary();
    std::optional<Expr> call(std::string name);
    const Token* peek() const { return m_pos < m_tokens.size() ? &m_tokens[m_pos] : nullptr; }

    std::vector<Token> m_tokens;
    std::size_t m_pos = 0;
    std::size_t m_depth = 0;
    bool m_too_deep = false;
};

std::optional<std::vector<Token>> tokenize(std::string_view text);
std::optional<Token> word(std::string_view text, std::size_t position);
std::optional<Token> address(std::string_view text, std::size_t position, std::optional<std::string> sheet);
bool boundary(std::string_view text, std::size_t position);
bool is_name_start(char32_t c);

// The whole text as one expression: tokenized, parsed, no token left over,
// within the length and nesting bounds.
std::optional<Expr> parse(std::string_view text);
// The tokens of a whole text as one expression, no token left over.
std::optional<Expr> parse_tokens(std::vector<Token> tokens);
// Why parse gives none, for the bounds: "nests deeper than 64 levels", "is
// longer than 8192 characters"; empty for any other reason or none.
std::string refusal(std::string_view text);

// Depth first, left before right, arguments in order.
void references(const Expr& expr, std::vector<Reference>& out);
// The nodes a walk has still to visit, last in first out; the first few
// are kept without an allocation, which is all most formulas need.
template <typename Node>
class PendingNodes {
public:
    bool empty() const { return m_size == 0; }
    void push(Node* node) {
        if (m_size < m_near.size())
            m_near[m_size] = node;
        else
            m_far.push_back(node);
        ++m_size;
    }
    Node* pop() {
        --m_size;
        if (m_size < m_near.size())
            return m_near[m_size];
        Node* node = m_far.back();
        m_far.pop_back();
        return node;
    }

private:
    std::array<Node*, 32> m_near{};
    std::vector<Node*> m_far;
    std::size_t m_size = 0;
};

// A node before its children; the visit may change the nodes of a tree not const.
template <typename E, typename Visit>
    requires std::same_as<std::remove_const_t<E>, Expr>
void walk(E& expr, Visit&& visit) {
    PendingNodes<E> pending;
    pending.push(&expr);
    while (!pending.empty()) {
        E* node = pending.pop();
        visit(*node);
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            pending.push(&*it);
    }
}
// Whether the formula refers to the sheet (compared as sheet names are).
std::optional<bool> targets(std::string_view text, bool count_unqualified, std::string_view sheet);

// Parses of formulas that differ only in where they stand, as a column of
// =SUM(A1:J1), =SUM(A2:J2), ... does: a text that a cached text gives when
// its references move by the distance between the two cells is not
// tokenized again, its parse is the cached one moved. The result is always
// parse(text). Texts are keyed without their digits, one entry per key.
class ParseCache {
public:
    ParseCache() = default;
    ParseCache(const ParseCache&) = delete;
    ParseCache& operator=(const ParseCache&) = delete;

    std::optional<Expr> parse(std::string_view text, CellRef at);
    // How many parses came from the cache.
    std::size_t hits() const { return m_hits; }

private:
    struct Entry {
        std::string text;
        CellRef at;
        // The reference tokens of the text: where each address stands and what it says.
        std::vector<std::pair<ByteSpan, Reference>> references;
        Expr expr;
    };
    std::optional<Expr> moved(const Entry& entry, std::string_view text, CellRef at) const;

    std::unordered_map<std::string, Entry> m_entries;
    // The entry of the last parse; unordered_map keeps it in place.
    const Entry* m_last = nullptr;
    std::string m_key;
    std::size_t m_text_size = 0;
    std::size_t m_hits = 0;
};

// Relative endpoints moved; false when one would leave the sheet.
bool move(Reference& reference, std::int64_t rows, std::int64_t columns);
// Replacements sorted by start (stable); an overlapping one is skipped.
std::string apply(std::string_view text, std::vector<std::pair<ByteSpan, std::string>> replacements);
// Relative endpoints moved; out-of-sheet references become "#REF!".
std::optional<std::string> shift(std::string_view text, std::int64_t rows, std::int64_t columns);
std::optional<std::string> restructure(std::string_view text, bool own, std::string_view sheet,
                                       const structure::Shift& shift);
std::string render(const std::optional<Span>& columns, const std::optional<Span>& rows, bool single);
// The same text without an allocation; the longest, two endpoints of seven
// letters and ten digits with "$" marks, has 39 characters.
struct Address {
    std::array<char, 40> text{};
    std::size_t size = 0;
    std::string_view view() const { return {text.data(), size}; }
};
Address render_address(const std::optional<Span>& columns, const std::optional<Span>& rows, bool single);
// Without the "_xlfn." and "_xlws." prefixes of newer functions, except where
// storage_text could not put them back.
std::string display_text(std::string_view text);
// The prefixes restored, as the file stores them.
std::string storage_text(std::string_view text);
// The prefix a newer function name carries in files ("_xlfn." or "_xlws."),
// or none for a name files store bare. `name` is upper case.
std::optional<std::string_view> storage_prefix(std::string_view name);

} // namespace core::workbook::formula
