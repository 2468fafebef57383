// The recovery copy of one open document with unsaved changes, written at
// most every 30 seconds while it stays dirty and only when its bytes changed.
// The editor calls tick() each frame with its serialiser, or tick_aside() to
// have a large document serialised and written on the runtime's blocking pool.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include <asio/io_context.hpp>

#include "app/recovery/recovery.hpp"
#include "core/error/core_error.hpp"

namespace app::recovery {

class Autosave {
public:
    using Clock = std::chrono::steady_clock;
    using Serialiser = std::function<core::Result<std::vector<std::byte>>()>;
    static constexpr std::chrono::seconds interval{30};

    // Touches no file.
    Autosave(const std::filesystem::path& data, RecoveryDoc doc);

    // True when a copy was written. The serialiser runs once the document has
    // been dirty for the interval, and again an interval after each attempt;
    // its error, or the write's, is returned.
    core::Result<bool> tick(Clock::time_point now, bool dirty, const Serialiser& serialise);
    // The same, with a due attempt run on `pool`: the serialiser there (what
    // it reads must stay unchanged until `reading()` is ready), then the
    // hash check and the write. The tick after the attempt ended returns its
    // outcome as tick() would have; no attempt starts while one runs.
    core::Result<bool> tick_aside(Clock::time_point now, bool dirty, Serialiser serialise, asio::io_context& pool);
    // Ready once the running attempt's serialiser returned; none without one.
    std::optional<std::shared_future<void>> reading() const;
    bool attempt_running() const { return m_aside != nullptr; }
    // When the next attempt falls due while the document stays dirty; none
    // until a dirty tick. An idle window draws no frame on its own, so the
    // editor asks for one at this time.
    std::optional<Clock::time_point> due_at() const;
    // An attempt now, due or not (the program is about to end): true when a
    // copy was written, false when its bytes are those last written.
    core::Result<bool> flush(Clock::time_point now, const Serialiser& serialise);
    // The data file, then the manifest naming it.
    core::Result<void> write(std::span<const std::byte> bytes);
    // Deletes both files and forgets the timing; never fails.
    void discard();

    const std::filesystem::path& dir() const { return m_dir; }
    const std::string& file_stem() const { return m_file_stem; }
    const RecoveryDoc& doc() const { return m_doc; }

private:
    std::filesystem::path file(std::string_view extension) const;
    // Notes the dirty time; true when an attempt is due.
    bool due(Clock::time_point now, bool dirty);
    core::Result<bool> attempt(Clock::time_point now, const Serialiser& serialise);
    // The outcome of the attempt on the pool, once it ended; it waits when asked to.
    std::optional<core::Result<bool>> collect(bool wait);
    struct Aside;

    std::filesystem::path m_dir;
    RecoveryDoc m_doc;
    std::string m_file_stem;
    std::optional<Clock::time_point> m_dirty_since;
    std::optional<Clock::time_point> m_last_attempt;
    std::optional<std::uint64_t> m_last_hash;
    std::shared_ptr<Aside> m_aside;
};

} // namespace app::recovery
