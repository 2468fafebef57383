/*
 * Keeps a recovery copy of one document as a data file and a manifest, both rewritten under the
 * same stem. An attempt serialises the document, hashes the bytes and writes only if the hash
 * differs from the last one written. It runs either on the calling thread or on a pool, where the
 * job works on its own copies and hands its result back through futures. The object's times and
 * hash change only on the calling thread, so they need no lock.
 */
#include "app/recovery/autosave.hpp"

#include <exception>
#include <system_error>

#include <asio/post.hpp>

namespace app::recovery {

namespace fs = std::filesystem;

namespace {

// The hash of the bytes written, none when they were those last written.
using Written = core::Result<std::optional<std::uint64_t>>;

// Uses nothing of Autosave itself, so the pool job can call it too. The data goes first: if that
// write fails, no new manifest is written for it.
core::Result<void> write_files(const fs::path& dir, const RecoveryDoc& doc, const std::string& file_stem,
                               std::span<const std::byte> bytes) {
    std::error_code error;
    fs::create_directories(dir, error);
    if (error)
        return core::fail(core::CoreError::io(dir, error));
    Manifest manifest;
    manifest.key = doc.key;
    manifest.name = doc.name;
    if (doc.original)
        manifest.original = doc.original->string();
    manifest.extension = doc.extension;
    // A clock set before 1970 counts as 0; cast to unsigned, a negative count would become a huge
    // time.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(WallClock::now().time_since_epoch()).count();
    manifest.saved_at = seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
    manifest.app_version = RAVILO_VERSION;
    manifest.session = session_id();
    const std::string text = manifest.to_toml();
    TRY(write_atomic(dir / (file_stem + ".bin"), bytes));
    return write_atomic(dir / (file_stem + ".toml"), std::as_bytes(std::span(text.data(), text.size())));
}

core::CoreError thrown(std::exception_ptr error) {
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& e) {
        return core::CoreError::convert(e.what());
    } catch (...) {
        return core::CoreError::convert("the recovery copy failed");
    }
}

} // namespace

// `reading` becomes ready before `outcome`: the document may change again while its bytes are
// still being hashed and written.
struct Autosave::Aside {
    std::shared_future<void> reading;
    std::future<Written> outcome;
};

Autosave::Autosave(const fs::path& data, RecoveryDoc doc)
    : m_dir(recovery_dir(data)), m_doc(std::move(doc)),
      m_file_stem(hex16(fnv1a(m_doc.key)) + "-" + hex16(fnv1a(session_id()))) {}

fs::path Autosave::file(std::string_view extension) const {
    return m_dir / (m_file_stem + "." + std::string(extension));
}

// A clean tick forgets the dirty time but keeps the last attempt, so toggling between clean and
// dirty can't bring attempts closer than the interval.
bool Autosave::due(Clock::time_point now, bool dirty) {
    if (!dirty) {
        m_dirty_since.reset();
        return false;
    }
    if (!m_dirty_since)
        m_dirty_since = now;
    return now >= *due_at();
}

core::Result<bool> Autosave::tick(Clock::time_point now, bool dirty, const Serialiser& serialise) {
    if (!due(now, dirty))
        return false;
    return attempt(now, serialise);
}

// Counts from the later of the dirty time and the last attempt. Dirty at 0 s is due at 30 s; after
// an attempt at 30 s the next is due at 60 s. Clean at 35 s and dirty again at 40 s makes it 70 s.
std::optional<Autosave::Clock::time_point> Autosave::due_at() const {
    if (!m_dirty_since)
        return std::nullopt;
    Clock::time_point base = *m_dirty_since;
    if (m_last_attempt && *m_last_attempt > base)
        base = *m_last_attempt;
    return base + interval;
}

// Waits for a running pool attempt first, so that two writers never share the files and the hash
// compared is the latest. That attempt's own error is dropped, as a new attempt follows.
core::Result<bool> Autosave::flush(Clock::time_point now, const Serialiser& serialise) {
    (void)collect(true);
    if (!m_dirty_since)
        m_dirty_since = now;
    return attempt(now, serialise);
}

core::Result<bool> Autosave::attempt(Clock::time_point now, const Serialiser& serialise) {
    // Noted before anything can fail, so a failing serialiser or disk is tried again after an
    // interval and not on the next tick.
    m_last_attempt = now;
    const std::vector<std::byte> bytes = TRY(serialise());
    const std::uint64_t hash = fnv1a(bytes);
    if (m_last_hash == hash)
        return false;
    TRY(write(bytes));
    // Set only after a successful write; a failed one leaves the old hash, and the same bytes are
    // tried again.
    m_last_hash = hash;
    return true;
}

core::Result<void> Autosave::write(std::span<const std::byte> bytes) {
    return write_files(m_dir, m_doc, m_file_stem, bytes);
}

core::Result<bool> Autosave::tick_aside(Clock::time_point now, bool dirty, Serialiser serialise,
                                        asio::io_context& pool) {
    if (m_aside) {
        // due() is not reached while an attempt is out, so a document that turned clean is noted
        // here.
        if (!dirty)
            m_dirty_since.reset();
        return collect(false).value_or(false);
    }
    if (!due(now, dirty))
        return false;
    m_last_attempt = now;
    auto read = std::make_shared<std::promise<void>>();
    auto done = std::make_shared<std::promise<Written>>();
    m_aside = std::make_shared<Aside>(Aside{read->get_future().share(), done->get_future()});
    asio::post(pool, [serialise = std::move(serialise), read, done, dir = m_dir, doc = m_doc, stem = m_file_stem,
                      last = m_last_hash]() mutable {
        core::Result<std::vector<std::byte>> bytes = core::fail(core::CoreError::convert(""));
        try {
            bytes = serialise();
        } catch (...) {
            bytes = core::fail(thrown(std::current_exception()));
        }
        // Frees whatever the serialiser captured before `reading` is ready, so the job holds none
        // of it once the editor moves on.
        serialise = nullptr;
        // Reached after a failed or throwing serialiser too, so a waiter on `reading` is always
        // released.
        read->set_value();
        try {
            if (!bytes)
                return done->set_value(std::unexpected(std::move(bytes).error()));
            const std::uint64_t hash = fnv1a(*bytes);
            if (last == hash)
                return done->set_value(std::nullopt);
            if (auto written = write_files(dir, doc, stem, *bytes); !written)
                return done->set_value(std::unexpected(std::move(written).error()));
            done->set_value(Written(hash));
        } catch (...) {
            done->set_value(std::unexpected(thrown(std::current_exception())));
        }
    });
    return false;
}

std::optional<std::shared_future<void>> Autosave::reading() const {
    if (!m_aside)
        return std::nullopt;
    return m_aside->reading;
}

std::optional<core::Result<bool>> Autosave::collect(bool wait) {
    if (!m_aside || (!wait && m_aside->outcome.wait_for(std::chrono::seconds(0)) != std::future_status::ready))
        return std::nullopt;
    // Taken out of the member first, so each outcome is collected once and the next attempt may
    // start whatever this one returned.
    const auto aside = std::exchange(m_aside, nullptr);
    Written written = core::fail(core::CoreError::convert("the recovery copy was not made"));
    try {
        // A job destroyed unrun breaks its promise and get() throws, which leaves the error set
        // above as the outcome.
        written = aside->outcome.get();
    } catch (...) {
        // The pool dropped the attempt unrun (the program is ending).
    }
    if (!written)
        return std::unexpected(std::move(written).error());
    if (!*written)
        return false;
    m_last_hash = **written;
    return true;
}

void Autosave::discard() {
    // An attempt still running would write the files again after this.
    (void)collect(true);
    (void)remove_if_present(file("toml"));
    (void)remove_if_present(file("bin"));
    // With the hash forgotten, a later attempt writes even the same bytes again, since their files
    // are gone.
    m_dirty_since.reset();
    m_last_attempt.reset();
    m_last_hash.reset();
}

} // namespace app::recovery
