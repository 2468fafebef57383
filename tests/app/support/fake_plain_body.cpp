/*
 * Holds a plain text in memory and counts its changes, so that comparing the current count with
 * the saved one tells whether the body is dirty. set_text() and type() advance only the current
 * count.
 */
#include "tests/app/support/fake_plain_body.hpp"

namespace app::testing {

FakePlainBody::FakePlainBody(editor::plain::PlainSource source)
    : m_text(std::move(source.decoded.text)), m_encoding(source.decoded.file_encoding()),
      m_bytes(std::move(source.bytes)), m_read_only(source.read_only) {}

editor::plain::PlainMaker FakePlainBody::maker() {
    return [](editor::plain::PlainSource source) { return std::make_unique<FakePlainBody>(std::move(source)); };
}

void FakePlainBody::set_text(std::string text) {
    m_text = std::move(text);
    ++m_revision;
}

void FakePlainBody::reopen(core::text::Decoded decoded) {
    m_text = std::move(decoded.text);
    m_encoding = decoded.file_encoding();
    // Both counts move together, so edit_count() changes while the body stays unmodified.
    m_saved = ++m_revision;
}

void FakePlainBody::type(std::string_view text) {
    m_text += text;
    ++m_revision;
}

} // namespace app::testing
