// The element tree, built from the event stream.
#include "core/package/xml.hpp"

#include <fmt/format.h>

#include "core/package/xml_events.hpp"

namespace core::document::xml {
namespace {

CoreError malformed(std::string_view detail) { return CoreError::convert(fmt::format("malformed xml: {}", detail)); }

// Children wait on one shared list until their parent's end tag, which then
// takes them in a vector of their number: growing each parent's own vector
// one child at a time left up to half of every vector unused and moved the
// children at each growth.
class TreeBuilder final : public EventSink {
public:
    Result<void> on_event(const Event& event) override {
        switch (event.kind) {
        case Event::Kind::Start: start(event); return {};
        case Event::Kind::Empty: empty(event); return {};
        case Event::Kind::End: return end();
        case Event::Kind::Text: text(event.text); return {};
        case Event::Kind::Other: other(event); return {};
        }
        return {};
    }

    Result<Element> finish() && {
        if (!m_open.empty())
            return fail(malformed("unclosed element"));
        if (!m_root)
            return fail(malformed("no root element"));
        return std::move(*m_root);
    }

private:
    // Elements are built where they stay until their end tag: moving one
    // costs more here than building it.
    void start(const Event& event) {
        auto& open = m_open.emplace_back();
        open.first = m_pending.size();
        fill(open.element, event);
    }

    void empty(const Event& event) {
        if (!m_open.empty()) {
            fill(*m_pending.emplace_back(Element()).element(), event);
        } else {
            m_root.emplace();
            fill(*m_root, event);
        }
    }

    Result<void> end() {
        if (m_open.empty())
            return fail(malformed("unbalanced end tag"));
        auto& [element, first] = m_open.back();
        if (first == 0 && m_pending.size() * 2 >= m_pending.capacity()) {
            // Taking the whole list, at most half unused, keeps a wide
            // element (a body of many paragraphs) from being held twice.
            element.children = std::move(m_pending);
            m_pending.clear();
        } else {
            const auto from = m_pending.begin() + static_cast<std::ptrdiff_t>(first);
            element.children.assign(std::make_move_iterator(from), std::make_move_iterator(m_pending.end()));
            m_pending.erase(from, m_pending.end());
        }
        if (m_open.size() > 1)
            m_pending.emplace_back(std::move(element));
        else
            m_root = std::move(element);
        m_open.pop_back();
        return {};
    }

    void text(std::string_view text) {
        if (m_open.empty())
            return;
        if (m_pending.size() > m_open.back().first)
            if (auto* last = m_pending.back().text()) {
                last->value += text;
                return;
            }
        m_pending.emplace_back(Text{std::string(text)});
    }

    void other(const Event& event) {
        if (event.markup == Event::Markup::Comment)
            attach(Raw{fmt::format("<!--{}-->", event.text)});
        else
            attach(Raw{event.text.empty() ? fmt::format("<?{}?>", event.target)
                                          : fmt::format("<?{} {}?>", event.target, event.text)});
    }

    struct Open {
        Element element;
        std::size_t first; // where its children start in m_pending
    };

    // Comments and instructions outside the root are dropped.
    void attach(Node node) {
        if (!m_open.empty())
            m_pending.push_back(std::move(node));
    }

    // Attributes defaulted by a DTD follow the written ones; the tree keeps
    // only what the markup says.
    static void fill(Element& element, const Event& event) {
        element.name = event.name.qualified;
        std::size_t written = 0;
        for (const auto& attribute : event.attributes)
            written += attribute.defaulted ? 0 : 1;
        element.attrs.reserve(written);
        for (const auto& attribute : event.attributes)
            if (!attribute.defaulted)
                element.attrs.push_back({std::string(attribute.name.qualified), std::string(attribute.value)});
    }

    std::vector<Open> m_open;
    std::vector<Node> m_pending;
    std::optional<Element> m_root;
};

} // namespace

Result<Element> parse(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    TreeBuilder builder;
    // The tree keeps names as written and no ranges.
    TRY(read_events(bytes, builder,
                    {.entities = EntityPolicy::Refuse, .declared_encoding = true, .namespaces = false, .value_ranges = false}));
    return std::move(builder).finish();
}

} // namespace core::document::xml
