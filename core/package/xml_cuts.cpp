#include "core/package/xml_cuts.hpp"

#include <cstdint>
#include <cstring>

#include "core/runtime/spread.hpp"

namespace core::document::xml {
namespace {

constexpr auto npos = std::string_view::npos;

// A document this large is walked in as many stretches side by side.
constexpr std::size_t stretched_from = std::size_t{1} << 20;
constexpr std::size_t stretches = 8;

// Past the '>' closing the tag whose name starts at `from`; quoted values
// may hold '>'.
std::size_t tag_end(std::string_view bytes, std::size_t from) {
    for (std::size_t i = from; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '>')
            return i + 1;
        if (c == '"' || c == '\'') {
            i = bytes.find(c, i + 1);
            if (i == npos)
                return npos;
        }
    }
    return npos;
}

std::size_t past(std::string_view bytes, std::size_t from, std::string_view terminator) {
    const auto at = bytes.find(terminator, from);
    return at == npos ? npos : at + terminator.size();
}

std::size_t next_lt(std::string_view bytes, std::size_t from) {
    if (from >= bytes.size())
        return npos;
    const void* found = std::memchr(bytes.data() + from, '<', bytes.size() - from);
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data()) : npos;
}

struct Token {
    enum class Kind : std::uint8_t { Start, Empty, End, Data, Other, Bad };
    Kind kind = Kind::Bad;
    std::size_t end = npos;
};

// The markup starting at the '<' at `lt`.
Token token_at(std::string_view bytes, std::size_t lt) {
    using Kind = Token::Kind;
    if (lt + 1 >= bytes.size())
        return {};
    const auto rest = bytes.substr(lt);
    const char next = bytes[lt + 1];
    Token token;
    if (next == '/')
        token = {Kind::End, past(bytes, lt + 2, ">")};
    else if (rest.starts_with("<!--"))
        token = {Kind::Other, past(bytes, lt + 4, "-->")};
    else if (rest.starts_with("<![CDATA["))
        token = {Kind::Data, past(bytes, lt + 9, "]]>")};
    else if (next == '?')
        token = {Kind::Other, past(bytes, lt + 2, "?>")};
    else if (next == '!')
        return {};
    else if (const auto end = tag_end(bytes, lt + 1); end != npos)
        token = {bytes[end - 2] == '/' ? Kind::Empty : Kind::Start, end};
    return token.end == npos ? Token{} : token;
}

// What the walk of one stretch saw of the root's children: a child's start
// tag ending, a grandchild starting, a child's end tag starting.
struct Mark {
    enum class Kind : std::uint8_t { Open, Child, Close };
    Kind kind;
    std::size_t at;
};

struct Stretch {
    std::size_t next = 0; // where the first markup at or past the stretch's end starts
    long depth = 0;       // at the end, from the depth it began at
    bool bad = false;
    bool root_closed = false;
    std::vector<Mark> marks;
};

// The markup starting in [from, until), from `depth` on. With `marking`,
// depth is known and the marks are kept; without, only the depth it adds up
// to is, which is what the stretches need to learn theirs.
Stretch walk(std::string_view bytes, std::size_t from, std::size_t until, long depth, bool marking) {
    using Kind = Token::Kind;
    Stretch out;
    out.depth = depth;
    auto at = from;
    while (true) {
        const auto lt = next_lt(bytes, at);
        if (lt == npos || lt >= until) {
            out.next = lt == npos ? bytes.size() : lt;
            return out;
        }
        const auto token = token_at(bytes, lt);
        if (token.kind == Kind::Bad || (marking && token.kind == Kind::Data && out.depth == 0)) {
            out.bad = true;
            return out;
        }
        if (token.kind == Kind::End) {
            if (marking && out.depth <= 0) {
                out.bad = true;
                return out;
            }
            if (--out.depth == 1 && marking)
                out.marks.push_back({Mark::Kind::Close, lt});
            if (out.depth == 0 && marking) {
                out.root_closed = true;
                out.next = bytes.size();
                return out;
            }
        } else if (token.kind == Kind::Start || token.kind == Kind::Empty) {
            if (marking && out.depth == 2)
                out.marks.push_back({Mark::Kind::Child, lt});
            if (token.kind == Kind::Start && ++out.depth == 2 && marking)
                out.marks.push_back({Mark::Kind::Open, token.end});
        }
        at = token.end;
    }
}

// The root's children one after another, each with the cuts its own children
// allow; the child with the most content wins.
class Chooser {
public:
    explicit Chooser(std::size_t piece) : m_piece(piece) {}

    void take(const Mark& mark) {
        switch (mark.kind) {
        case Mark::Kind::Open:
            m_current.head = mark.at;
            m_current.at.clear();
            m_last = mark.at;
            break;
        case Mark::Kind::Child:
            if (mark.at - m_last >= m_piece) {
                m_current.at.push_back(mark.at);
                m_last = mark.at;
            }
            break;
        case Mark::Kind::Close:
            m_current.tail = mark.at;
            if (!m_current.at.empty() && m_current.tail - m_current.head > m_best.tail - m_best.head)
                std::swap(m_best, m_current);
            break;
        }
    }

    std::optional<Cuts> best() && {
        if (m_best.at.empty())
            return std::nullopt;
        return std::move(m_best);
    }

private:
    std::size_t m_piece;
    Cuts m_current;
    Cuts m_best;
    std::size_t m_last = 0;
};

// A large document is walked twice in stretches side by side: once to learn
// the depth each stretch starts at, then to mark. A stretch starts at its
// first '<', which is only markup if the stretch before stopped there too;
// when one did not (a comment or section running across the seam), the
// document is walked alone.
std::optional<std::vector<Stretch>> walk_in_stretches(std::string_view bytes) {
    std::vector<std::size_t> seams(stretches + 1);
    for (std::size_t i = 0; i <= stretches; ++i)
        seams[i] = bytes.size() / stretches * i;
    seams.back() = bytes.size();
    std::vector<Stretch> depths(stretches);
    runtime::spread(stretches, [&](std::size_t i) { depths[i] = walk(bytes, seams[i], seams[i + 1], 0, false); });
    std::vector<long> starts(stretches, 0);
    for (std::size_t i = 0; i < stretches; ++i) {
        if (depths[i].bad)
            return std::nullopt;
        if (i + 1 < stretches) {
            const auto first = next_lt(bytes, seams[i + 1]);
            if (depths[i].next != (first == npos ? bytes.size() : first))
                return std::nullopt;
            starts[i + 1] = starts[i] + depths[i].depth;
        }
    }
    std::vector<Stretch> marked(stretches);
    runtime::spread(stretches, [&](std::size_t i) { marked[i] = walk(bytes, seams[i], seams[i + 1], starts[i], true); });
    return marked;
}

} // namespace

std::optional<Cuts> child_cuts(std::string_view bytes, std::size_t piece) {
    std::vector<Stretch> walked;
    if (bytes.size() >= stretched_from)
        if (auto stretched = walk_in_stretches(bytes))
            walked = std::move(*stretched);
    if (walked.empty())
        walked.push_back(walk(bytes, 0, bytes.size(), 0, true));
    Chooser chooser(piece);
    for (const auto& stretch : walked) {
        if (stretch.bad)
            return std::nullopt;
        for (const auto& mark : stretch.marks)
            chooser.take(mark);
        if (stretch.root_closed)
            break;
    }
    return std::move(chooser).best();
}

} // namespace core::document::xml
