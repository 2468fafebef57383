#include "core/package/xml_cuts.hpp"

#include <cstring>

namespace core::document::xml {
namespace {

constexpr auto npos = std::string_view::npos;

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

// The root's children one after another, each with the cuts its own children
// allow; the child with the most content wins.
class Walk {
public:
    Walk(std::string_view bytes, std::size_t piece) : m_bytes(bytes), m_piece(piece) {}

    std::optional<Cuts> run() {
        std::size_t depth = 0;
        std::size_t at = 0;
        while (true) {
            const void* found = std::memchr(m_bytes.data() + at, '<', m_bytes.size() - at);
            if (!found)
                break;
            const auto lt = static_cast<std::size_t>(static_cast<const char*>(found) - m_bytes.data());
            if (lt + 1 >= m_bytes.size())
                return std::nullopt;
            const auto rest = m_bytes.substr(lt);
            const char next = m_bytes[lt + 1];
            if (next == '/') {
                at = past(m_bytes, lt + 2, ">");
                if (at == npos || depth == 0)
                    return std::nullopt;
                if (--depth == 1)
                    close_child(lt);
                if (depth == 0)
                    break;
            } else if (rest.starts_with("<!--")) {
                at = past(m_bytes, lt + 4, "-->");
            } else if (rest.starts_with("<![CDATA[")) {
                if (depth == 0)
                    return std::nullopt;
                at = past(m_bytes, lt + 9, "]]>");
            } else if (next == '?') {
                at = past(m_bytes, lt + 2, "?>");
            } else if (next == '!') {
                return std::nullopt;
            } else {
                at = tag_end(m_bytes, lt + 1);
                if (at == npos)
                    return std::nullopt;
                const bool empty = m_bytes[at - 2] == '/';
                if (depth == 2)
                    child(lt);
                if (!empty && ++depth == 2)
                    open_child(at);
            }
            if (at == npos)
                return std::nullopt;
        }
        if (m_best.at.empty())
            return std::nullopt;
        return std::move(m_best);
    }

private:
    void open_child(std::size_t head) {
        m_current.head = head;
        m_current.at.clear();
        m_last = head;
    }

    void child(std::size_t lt) {
        if (lt - m_last >= m_piece) {
            m_current.at.push_back(lt);
            m_last = lt;
        }
    }

    void close_child(std::size_t tail) {
        m_current.tail = tail;
        if (!m_current.at.empty() && m_current.tail - m_current.head > m_best.tail - m_best.head)
            std::swap(m_best, m_current);
    }

    std::string_view m_bytes;
    std::size_t m_piece;
    Cuts m_current;
    Cuts m_best;
    std::size_t m_last = 0;
};

} // namespace

std::optional<Cuts> child_cuts(std::string_view bytes, std::size_t piece) { return Walk(bytes, piece).run(); }

} // namespace core::document::xml
