/*
 * Names and fills the preview cache. cached_pdf hashes the source's absolute path, size and
 * modification time into a file name, so an edited source normally gets a new name and its old
 * preview is no longer matched. ensure_cached_pdf then takes the lock for that name, reuses a file
 * that opens as a PDF, and otherwise runs the given conversion. The lock table is shared by the
 * whole process, while the hasher keeps its state to itself.
 */
#include "app/screens/viewer/preview_cache.hpp"

#include <bit>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "core/disk/part_file.hpp"

namespace app::viewer {

// Each key goes into two of the four state words.
template <int C, int D>
SipHasher<C, D>::SipHasher(std::uint64_t k0, std::uint64_t k1)
    : m_v{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
          k1 ^ 0x7465646279746573ull} {}

namespace {
// The steps feed one another, so their order and the rotation counts are part of the hash.
template <typename V>
void sip_round(V& v) {
    v[0] += v[1];
    v[1] = std::rotl(v[1], 13);
    v[1] ^= v[0];
    v[0] = std::rotl(v[0], 32);
    v[2] += v[3];
    v[3] = std::rotl(v[3], 16);
    v[3] ^= v[2];
    v[0] += v[3];
    v[3] = std::rotl(v[3], 21);
    v[3] ^= v[0];
    v[2] += v[1];
    v[1] = std::rotl(v[1], 17);
    v[1] ^= v[2];
    v[2] = std::rotl(v[2], 32);
}
} // namespace

template <int C, int D>
void SipHasher<C, D>::compress(std::uint64_t word) {
    // The word enters one state word before the rounds and another after them; both are needed for
    // a correct SipHash.
    m_v[3] ^= word;
    for (int i = 0; i < C; ++i)
        sip_round(m_v);
    m_v[0] ^= word;
}

template <int C, int D>
void SipHasher<C, D>::write(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t byte : bytes) {
        // Bytes fill the word from its low end, and a partial word waits for the next call.
        // Writing 3 bytes and then 5 therefore hashes the same as writing 8 at once.
        m_tail |= std::uint64_t{byte} << (8 * m_tail_bytes);
        if (++m_tail_bytes == 8) {
            compress(m_tail);
            m_tail = 0;
            m_tail_bytes = 0;
        }
    }
    m_length += bytes.size();
}

template <int C, int D>
void SipHasher<C, D>::write_u64(std::uint64_t value) {
    std::uint8_t bytes[8];
    // Splits the value low byte first whatever the machine's byte order, so the hash does not
    // depend on it.
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    write(bytes);
}

template <int C, int D>
std::uint64_t SipHasher<C, D>::finish() const {
    // Works on a copy, so the hasher can still be written to afterwards.
    SipHasher copy = *this;
    // At most 7 bytes are pending, which leaves the top byte free for the length modulo 256. After
    // 10 bytes the tail holds 2 and the top byte is 10.
    std::uint64_t last = copy.m_tail | (m_length & 0xff) << 56;
    copy.compress(last);
    copy.m_v[2] ^= 0xff;
    for (int i = 0; i < D; ++i)
        sip_round(copy.m_v);
    return copy.m_v[0] ^ copy.m_v[1] ^ copy.m_v[2] ^ copy.m_v[3];
}

// The member bodies live in this source file, so the variants other files may link against have to
// be instantiated here.
template class SipHasher<1, 3>;
template class SipHasher<2, 4>;

namespace {

std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// 100-nanosecond intervals since 1601-01-01, as the other platform counts file times.
std::int64_t windows_file_time(std::filesystem::file_time_type time) {
    using namespace std::chrono;
    auto since_epoch = duration_cast<nanoseconds>(file_clock::to_sys(time).time_since_epoch());
    // The division drops differences under 100 nanoseconds; the Unix epoch itself comes out as
    // 116444736000000000.
    return since_epoch.count() / 100 + 11644473600ll * 10'000'000ll;
}

// One mutex per cache name, so a second job for the same file waits for the first.
std::shared_ptr<std::mutex> conversion_lock(const std::filesystem::path& cached) {
    static std::mutex guard;
    // Weak pointers let a mutex go once no job holds it. The caller must keep the returned pointer
    // for as long as it uses the lock.
    static std::map<std::filesystem::path, std::weak_ptr<std::mutex>> locks;
    // Guards the table only and is released on return, so a long conversion does not block jobs
    // for other files.
    std::lock_guard lock(guard);
    auto& slot = locks[cached];
    auto mutex = slot.lock();
    if (!mutex) {
        mutex = std::make_shared<std::mutex>();
        slot = mutex;
    }
    return mutex;
}

// Without a PDF engine nothing can be verified, so the answer is no and the caller converts again.
bool opens_as_pdf(const std::filesystem::path& path, const PdfAccess& pdf) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || !pdf)
        return false;
    auto engine = pdf();
    if (!engine || !*engine)
        return false;
    auto opened = (*engine)->open(path);
    // A file that opens but has no pages is not reused either.
    return opened && opened->page_count > 0;
}

} // namespace

// The order and form of what is fed here decide the cache names; a change would leave existing
// previews unfound.
std::uint64_t preview_hash(const std::filesystem::path& source, std::uint64_t size, std::int64_t file_time) {
    SipHasher<1, 3> hasher(0, 0);
    std::uint64_t fed = 0;
    auto feed = [&](const std::string& bytes) {
        hasher.write(bytes_of(bytes));
        fed += bytes.size();
    };
    feed(source.root_name().string());
    for (const auto& component : source.relative_path()) {
        std::string text = component.string();
        // Skipping these makes "a/./b" and "a/b" hash alike.
        if (text.empty() || text == ".")
            continue;
        // Each component's length goes in too, so "ab/c" and "a/bc" differ.
        feed(text);
        hasher.write_u64(text.size());
    }
    // Counts path bytes alone, without the separators or the lengths: "a/bc" gives 3.
    hasher.write_u64(fed);
    hasher.write_u64(size);
    hasher.write_u64(1);
    hasher.write_u64(static_cast<std::uint64_t>(file_time));
    return hasher.finish();
}

core::Result<std::filesystem::path> cached_pdf(const std::filesystem::path& cache_dir,
                                               const std::filesystem::path& source) {
    auto folder = cache_dir / "preview";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return core::fail(core::CoreError::io(folder, ec));
    auto size = std::filesystem::file_size(source, ec);
    if (ec)
        return core::fail(core::CoreError::io(source, ec));
    auto modified = std::filesystem::last_write_time(source, ec);
    if (ec)
        return core::fail(core::CoreError::io(source, ec));
    // Makes a relative and an absolute spelling of a path share a name; if that fails, the path is
    // used as given.
    auto absolute = std::filesystem::absolute(source, ec);
    if (ec)
        absolute = source;
    std::uint64_t hash = preview_hash(absolute, size, windows_file_time(modified));
    // Padded to 16 hex digits, so names have a fixed length.
    return folder / fmt::format("{:016x}.pdf", hash);
}

core::Result<std::filesystem::path> ensure_cached_pdf(const std::filesystem::path& cached, const PdfAccess& pdf,
                                                      const core::CancelToken& cancel, const PdfConversion& convert) {
    auto mutex = conversion_lock(cached);
    // Declared after the shared pointer, so it unlocks before the mutex can be destroyed.
    std::unique_lock lock(*mutex, std::defer_lock);
    // Polls instead of blocking, so a waiting job notices a cancel within about 100 milliseconds.
    while (!lock.try_lock()) {
        TRY(cancel.check());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Checked under the lock, so a job that waited finds the PDF the first one made and does not
    // convert again.
    if (opens_as_pdf(cached, pdf))
        return cached;
    TRY(core::disk::write_through_part(cached, [&](const std::filesystem::path& part) -> core::Result<void> {
        TRY(convert(part));
        // A conversion the user let go of is not kept, even when it ended.
        if (cancel.is_cancelled())
            return core::fail(core::CoreError::cancelled());
        return {};
    }));
    return cached;
}

} // namespace app::viewer
