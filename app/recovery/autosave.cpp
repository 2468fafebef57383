#include "app/recovery/autosave.hpp"

#include <system_error>

namespace app::recovery {

namespace fs = std::filesystem;

Autosave::Autosave(const fs::path& data, RecoveryDoc doc)
    : m_dir(recovery_dir(data)), m_doc(std::move(doc)),
      m_file_stem(hex16(fnv1a(m_doc.key)) + "-" + hex16(fnv1a(session_id()))) {}

fs::path Autosave::file(std::string_view extension) const {
    return m_dir / (m_file_stem + "." + std::string(extension));
}

core::Result<bool> Autosave::tick(Clock::time_point now, bool dirty, const Serialiser& serialise) {
    if (!dirty) {
        m_dirty_since.reset();
        return false;
    }
    if (!m_dirty_since)
        m_dirty_since = now;
    if (now < *due_at())
        return false;
    return attempt(now, serialise);
}

std::optional<Autosave::Clock::time_point> Autosave::due_at() const {
    if (!m_dirty_since)
        return std::nullopt;
    Clock::time_point base = *m_dirty_since;
    if (m_last_attempt && *m_last_attempt > base)
        base = *m_last_attempt;
    return base + interval;
}

core::Result<bool> Autosave::flush(Clock::time_point now, const Serialiser& serialise) {
    if (!m_dirty_since)
        m_dirty_since = now;
    return attempt(now, serialise);
}

core::Result<bool> Autosave::attempt(Clock::time_point now, const Serialiser& serialise) {
    m_last_attempt = now;
    const std::vector<std::byte> bytes = TRY(serialise());
    const std::uint64_t hash = fnv1a(bytes);
    if (m_last_hash == hash)
        return false;
    TRY(write(bytes));
    m_last_hash = hash;
    return true;
}

core::Result<void> Autosave::write(std::span<const std::byte> bytes) {
    std::error_code error;
    fs::create_directories(m_dir, error);
    if (error)
        return core::fail(core::CoreError::io(m_dir, error));
    Manifest manifest;
    manifest.key = m_doc.key;
    manifest.name = m_doc.name;
    if (m_doc.original)
        manifest.original = m_doc.original->string();
    manifest.extension = m_doc.extension;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(WallClock::now().time_since_epoch()).count();
    manifest.saved_at = seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
    manifest.app_version = RAVILO_VERSION;
    manifest.session = session_id();
    const std::string text = manifest.to_toml();
    TRY(write_atomic(file("bin"), bytes));
    return write_atomic(file("toml"), std::as_bytes(std::span(text.data(), text.size())));
}

void Autosave::discard() {
    (void)remove_if_present(file("toml"));
    (void)remove_if_present(file("bin"));
    m_dirty_since.reset();
    m_last_attempt.reset();
    m_last_hash.reset();
}

} // namespace app::recovery
