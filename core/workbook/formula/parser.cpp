/*
 * Builds the expression tree of a formula by recursive descent over its token list, and defines
 * the tree's destructor, equality and reference collection. The free parse() checks the length,
 * tokenizes and hands over to parse_tokens(), which accepts a tree only when the token list is
 * used up. Within Parser, control runs from the loosest operator level down to unary() and
 * primary(), and returns to the top for parentheses and call arguments. An error passes none
 * straight up without backtracking, so m_pos only moves forward. A shared depth counter bounds the
 * recursion, and a flag beside it lets refusal() tell nesting from other errors.
 */
#include "core/workbook/formula/formula.hpp"

#include <fmt/format.h>

#include "core/workbook/unicode.hpp"

namespace core::workbook::formula {
namespace {

// Counts one level of nesting for as long as it lives.
class DepthGuard {
public:
    explicit DepthGuard(std::size_t& depth) : m_depth(depth) { ++m_depth; }
    // Runs on every return path, so an early failure in unary() also restores the count.
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    std::size_t& m_depth;
};

std::optional<Operator> operator_of(const Token& token, std::initializer_list<Operator> accepted) {
    const auto* op = token.kind.as<Kind::Operator>();
    if (!op)
        return std::nullopt;
    for (Operator candidate : accepted)
        if (op->op == candidate)
            return candidate;
    return std::nullopt;
}

std::optional<Operator> comparison_operator(const Token& token) {
    return operator_of(token, {Operator::Equal, Operator::NotEqual, Operator::Less, Operator::Greater,
                               Operator::LessEqual, Operator::GreaterEqual});
}
std::optional<Operator> concat_operator(const Token& token) { return operator_of(token, {Operator::Concat}); }
// Plus and minus have token kinds of their own, as they also serve as signs; here, after a
// complete operand, they are binary.
std::optional<Operator> additive_operator(const Token& token) {
    if (token.kind.is<Kind::Plus>())
        return Operator::Add;
    if (token.kind.is<Kind::Minus>())
        return Operator::Subtract;
    return std::nullopt;
}
std::optional<Operator> term_operator(const Token& token) {
    return operator_of(token, {Operator::Multiply, Operator::Divide});
}
std::optional<Operator> power_operator(const Token& token) { return operator_of(token, {Operator::Power}); }

Expr wrap(Expr::Type type, Expr operand) {
    Expr node(type);
    node.children.push_back(std::move(operand));
    return node;
}

// Requires is_leaf(token): the last branch dereferences the Name without a test.
Expr leaf(const Token& token) {
    if (const auto* number = token.kind.as<Kind::Number>()) {
        Expr node(Expr::Type::Number);
        node.number = number->value;
        return node;
    }
    if (const auto* boolean = token.kind.as<Kind::Bool>()) {
        Expr node(Expr::Type::Bool);
        node.boolean = boolean->value;
        return node;
    }
    if (const auto* reference = token.kind.as<Kind::Reference>()) {
        Expr node(Expr::Type::Reference);
        node.reference = reference->reference;
        return node;
    }
    Expr node;
    if (const auto* text = token.kind.as<Kind::Text>()) {
        node.type = Expr::Type::Text;
        node.text = text->value;
    } else if (const auto* error = token.kind.as<Kind::Error>()) {
        node.type = Expr::Type::Error;
        node.text = error->value;
    } else {
        node.type = Expr::Type::Name;
        node.text = token.kind.as<Kind::Name>()->name;
    }
    return node;
}

bool is_leaf(const Token& token) {
    return token.kind.is<Kind::Number>() || token.kind.is<Kind::Text>() || token.kind.is<Kind::Bool>() ||
           token.kind.is<Kind::Error>() || token.kind.is<Kind::Name>() || token.kind.is<Kind::Reference>();
}

} // namespace

Expr::~Expr() {
    // Children are moved onto a list and emptied one by one, so destroying a
    // deep tree never recurses.
    if (children.empty())
        return;
    std::vector<Expr> pending = std::move(children);
    while (!pending.empty()) {
        Expr last = std::move(pending.back());
        pending.pop_back();
        // Moving a child out leaves its own list empty, so the destructors run by clear() and at
        // the end of the loop body return at once.
        for (Expr& child : last.children)
            pending.push_back(std::move(child));
        last.children.clear();
    }
}

bool operator==(const Expr& a, const Expr& b) {
    std::vector<std::pair<const Expr*, const Expr*>> pending{{&a, &b}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        // Child counts are compared before the loop below indexes both lists with one counter.
        if (x->type != y->type || x->number != y->number || x->boolean != y->boolean || x->text != y->text ||
            x->reference != y->reference || x->op != y->op || x->children.size() != y->children.size())
            return false;
        for (std::size_t i = 0; i < x->children.size(); ++i)
            pending.emplace_back(&x->children[i], &y->children[i]);
    }
    return true;
}

// Each level takes its operands from the next tighter one, so 1+2*3 becomes Add(1, Multiply(2,
// 3)). Signs sit below power: -2^2 is Power(Negate(2), 2).
std::optional<Expr> Parser::comparison() { return binary(&Parser::concat, comparison_operator); }
std::optional<Expr> Parser::concat() { return binary(&Parser::additive, concat_operator); }
std::optional<Expr> Parser::additive() { return binary(&Parser::term, additive_operator); }
std::optional<Expr> Parser::term() { return binary(&Parser::power, term_operator); }
std::optional<Expr> Parser::power() { return binary(&Parser::unary, power_operator); }

// Operators of one level group to the left: 8-3-2 becomes (8-3)-2, and 2^3^2 becomes (2^3)^2. A
// token the matcher declines stays unread for a looser level or the caller. A chain such as 1+1+1
// adds a tree level per operator without raising m_depth.
std::optional<Expr> Parser::binary(Level operand, Matcher matcher) {
    auto left = (this->*operand)();
    if (!left)
        return std::nullopt;
    while (const Token* next = peek()) {
        const auto op = matcher(*next);
        if (!op)
            break;
        ++m_pos;
        auto right = (this->*operand)();
        if (!right)
            return std::nullopt;
        Expr node(Expr::Type::Binary);
        node.op = *op;
        node.children.push_back(std::move(*left));
        node.children.push_back(std::move(*right));
        left = std::move(node);
    }
    return left;
}

// Recursion through signs, parentheses and arguments always passes here, so this one guard bounds
// it. The outermost operand has depth 1: a number inside 63 parentheses is at depth 64 and parses,
// one more pair is refused.
std::optional<Expr> Parser::unary() {
    DepthGuard guard(m_depth);
    if (m_depth > max_depth) {
        m_too_deep = true;
        return std::nullopt;
    }
    // Leading plus signs leave no node and cost no depth: +5 gives the same tree as 5.
    while (peek() && peek()->kind.is<Kind::Plus>())
        ++m_pos;
    const Token* token = peek();
    if (!token)
        return std::nullopt;
    if (token->kind.is<Kind::Minus>()) {
        ++m_pos;
        // The operand takes its percent signs before the minus wraps it, so -5% is
        // Negate(Percent(5)).
        auto operand = unary();
        if (!operand)
            return std::nullopt;
        return wrap(Expr::Type::Negate, std::move(*operand));
    }
    auto expr = primary();
    if (!expr)
        return std::nullopt;
    // At depth 1, 63 percent signs are accepted and the 64th is refused, the same limit as for
    // minus signs.
    for (std::size_t percents = 0; peek() && peek()->kind.is<Kind::Percent>(); ++percents) {
        // Each percent sign deepens the tree as a sign does.
        if (m_depth + percents >= max_depth) {
            m_too_deep = true;
            return std::nullopt;
        }
        ++m_pos;
        expr = wrap(Expr::Type::Percent, std::move(*expr));
    }
    return expr;
}

// Requires a token at m_pos, which unary() has checked.
std::optional<Expr> Parser::primary() {
    const Token& token = m_tokens[m_pos++];
    if (is_leaf(token))
        return leaf(token);
    if (const auto* function = token.kind.as<Kind::Function>())
        return call(function->name);
    // Parentheses leave no node; grouping survives only in the shape of the tree.
    if (token.kind.is<Kind::LeftParen>()) {
        auto inner = comparison();
        if (!inner || !peek() || !peek()->kind.is<Kind::RightParen>())
            return std::nullopt;
        ++m_pos;
        return inner;
    }
    return std::nullopt;
}

std::optional<Expr> Parser::call(std::string name) {
    if (!peek() || !peek()->kind.is<Kind::LeftParen>())
        return std::nullopt;
    ++m_pos;
    Expr node(Expr::Type::Call);
    node.text = std::move(name);
    // Without this case the loop below would give F() one Empty argument instead of none.
    if (peek() && peek()->kind.is<Kind::RightParen>()) {
        ++m_pos;
        return node;
    }
    while (true) {
        const Token* next = peek();
        // The separator is only looked at here and consumed below, so F(,) yields two Empty
        // arguments and F(1,) yields 1 and Empty.
        if (next && (next->kind.is<Kind::Comma>() || next->kind.is<Kind::RightParen>())) {
            node.children.emplace_back(Expr::Type::Empty);
        } else {
            auto argument = comparison();
            if (!argument)
                return std::nullopt;
            node.children.push_back(std::move(*argument));
        }
        next = peek();
        if (!next)
            return std::nullopt;
        ++m_pos;
        if (next->kind.is<Kind::RightParen>())
            return node;
        if (!next->kind.is<Kind::Comma>())
            return std::nullopt;
    }
}

std::optional<Expr> parse(std::string_view text) {
    // The count is taken only for texts whose byte size is past the bound; the count decides, not
    // the bytes.
    if (text.size() > max_formula_length && unicode::count(text) > max_formula_length)
        return std::nullopt;
    auto tokens = tokenize(text);
    if (!tokens)
        return std::nullopt;
    return parse_tokens(std::move(*tokens));
}

std::optional<Expr> parse_tokens(std::vector<Token> tokens) {
    Parser parser(std::move(tokens));
    auto expr = parser.comparison();
    // Text such as "1 2" leaves the parser at token 1 of 2 and is refused, though its first part
    // is a valid expression.
    if (!expr || parser.pos() != parser.size())
        return std::nullopt;
    return expr;
}

std::string refusal(std::string_view text) {
    if (text.size() > max_formula_length && unicode::count(text) > max_formula_length)
        return fmt::format("is longer than {} characters", max_formula_length);
    auto tokens = tokenize(text);
    if (!tokens)
        return {};
    Parser parser(std::move(*tokens));
    // Failure ends the parse at once, so a set flag means the nesting bound was its cause.
    if (!parser.comparison() && parser.too_deep())
        return fmt::format("nests deeper than {} levels", max_depth);
    return {};
}

// Appends to out without clearing it, and repeats are kept: A1+A1 adds two entries.
void references(const Expr& expr, std::vector<Reference>& out) {
    walk(expr, [&](const Expr& node) {
        if (node.type == Expr::Type::Reference)
            out.push_back(node.reference);
    });
}

} // namespace core::workbook::formula
