// The handle by which a document carries its kept source text (kept.hpp).
#pragma once

#include <memory>

namespace core::document {

struct KeptText;

// Rides along in every copy of the document; not part of its content, so two
// documents that hold the same blocks compare equal however they were made.
class KeptSource {
public:
    KeptSource() = default;
    explicit KeptSource(std::shared_ptr<const KeptText> text) : m_text(std::move(text)) {}
    const KeptText* get() const { return m_text.get(); }
    // The text to change in place while no copy of the document shares it.
    KeptText* unshared() { return m_text.use_count() == 1 ? const_cast<KeptText*>(m_text.get()) : nullptr; }
    explicit operator bool() const { return m_text != nullptr; }
    friend bool operator==(const KeptSource&, const KeptSource&) { return true; }

private:
    std::shared_ptr<const KeptText> m_text;
};

} // namespace core::document
