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
        case Event::Kind::Start:
        case Event::Kind::Empty: {
            Element element(std::string(event.name.qualified));
            // Attributes defaulted by a DTD follow the written ones; the tree
            // keeps only what the markup says.
            std::size_t written = 0;
            for (const auto& attribute : event.attributes)
                written += attribute.defaulted ? 0 : 1;
            element.attrs.reserve(written);
            for (const auto& attribute : event.attributes)
                if (!attribute.defaulted)
                    element.attrs.push_back({std::string(attribute.name.qualified), std::string(attribute.value)});
            if (event.kind == Event::Kind::Empty) {
                attach(std::move(element));
            } else {
                m_open.push_back({std::move(element), m_pending.size()});
            }
            return {};
        }
        case Event::Kind::End: {
            if (m_open.empty())
                return fail(malformed("unbalanced end tag"));
            auto [element, first] = std::move(m_open.back());
            m_open.pop_back();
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
            attach(std::move(element));
            return {};
        }
        case Event::Kind::Text:
            if (m_open.empty())
                return {};
            if (m_pending.size() > m_open.back().first)
                if (auto* last = m_pending.back().text()) {
                    last->value += event.text;
                    return {};
                }
            m_pending.emplace_back(Text{std::string(event.text)});
            return {};
        case Event::Kind::Other:
            if (event.markup == Event::Markup::Comment)
                attach(Raw{fmt::format("<!--{}-->", event.text)});
            else
                attach(Raw{event.text.empty() ? fmt::format("<?{}?>", event.target)
                                              : fmt::format("<?{} {}?>", event.target, event.text)});
            return {};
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
    struct Open {
        Element element;
        std::size_t first; // where its children start in m_pending
    };

    // Outside the root only an element counts, and it becomes the root.
    void attach(Node node) {
        if (!m_open.empty()) {
            m_pending.push_back(std::move(node));
            return;
        }
        if (auto* element = node.element())
            m_root = std::move(*element);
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
