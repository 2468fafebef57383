// An immutable byte buffer that copies share: pictures and source packages
// ride along in every undo snapshot without being duplicated.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace core::document {

using Bytes = std::vector<std::byte>;

class SharedBytes {
public:
    SharedBytes() = default;
    SharedBytes(Bytes bytes) : m_bytes(std::make_shared<const Bytes>(std::move(bytes))) {}
    static SharedBytes copy_of(std::span<const std::byte> bytes) { return Bytes(bytes.begin(), bytes.end()); }
    static SharedBytes copy_of(std::string_view text) {
        auto data = reinterpret_cast<const std::byte*>(text.data());
        return Bytes(data, data + text.size());
    }

    std::span<const std::byte> span() const { return m_bytes ? std::span<const std::byte>(*m_bytes) : std::span<const std::byte>(); }
    const std::byte* data() const { return span().data(); }
    std::size_t size() const { return m_bytes ? m_bytes->size() : 0; }
    bool empty() const { return size() == 0; }
    // Whether two values share one buffer (a cheap copy), not just equal contents.
    bool shares_with(const SharedBytes& other) const { return m_bytes == other.m_bytes; }

    // Equality compares contents, so a copy and a re-read buffer are equal.
    friend bool operator==(const SharedBytes& a, const SharedBytes& b) {
        return a.m_bytes == b.m_bytes || std::ranges::equal(a.span(), b.span());
    }

private:
    std::shared_ptr<const Bytes> m_bytes;
};

} // namespace core::document
