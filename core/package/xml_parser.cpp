// The element tree, built from the event stream.
#include "core/package/xml.hpp"

#include <fmt/format.h>

#include "core/package/xml_events.hpp"

namespace core::document::xml {
namespace {

CoreError malformed(std::string_view detail) { return CoreError::convert(fmt::format("malformed xml: {}", detail)); }

class TreeBuilder final : public EventSink {
public:
    Result<void> on_event(const Event& event) override {
        switch (event.kind) {
        case Event::Kind::Start:
        case Event::Kind::Empty: {
            Element element(std::string(event.name.qualified));
            // Attributes defaulted by a DTD follow the written ones; the tree
            // keeps only what the markup says.
            for (const auto& attribute : event.attributes)
                if (!attribute.defaulted)
                    element.attrs.push_back({std::string(attribute.name.qualified), std::string(attribute.value)});
            if (event.kind == Event::Kind::Empty)
                attach(m_stack, m_root, std::move(element));
            else
                m_stack.push_back(std::move(element));
            return {};
        }
        case Event::Kind::End: {
            if (m_stack.empty())
                return fail(malformed("unbalanced end tag"));
            Element element = std::move(m_stack.back());
            m_stack.pop_back();
            attach(m_stack, m_root, std::move(element));
            return {};
        }
        case Event::Kind::Text:
            push_text(m_stack, event.text);
            return {};
        case Event::Kind::Other:
            if (event.markup == Event::Markup::Comment)
                attach(m_stack, m_root, Raw{fmt::format("<!--{}-->", event.text)});
            else
                attach(m_stack, m_root,
                       Raw{event.text.empty() ? fmt::format("<?{}?>", event.target)
                                              : fmt::format("<?{} {}?>", event.target, event.text)});
            return {};
        }
        return {};
    }

    Result<Element> finish() && {
        if (!m_stack.empty())
            return fail(malformed("unclosed element"));
        if (!m_root)
            return fail(malformed("no root element"));
        return std::move(*m_root);
    }

private:
    Stack m_stack;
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
