/*
 * Finds the PDFium shared library, checks its SHA-256 against the pinned one, loads it and
 * publishes its function table for the rest of the process. Binding tries the chosen folder first
 * and then the system's copy, and the first success is final. One mutex guards both binding and
 * use: code that calls PDFium holds a Lock, which also tells whether a library is bound. The save
 * helpers at the end route PDFium's write callback into a file or a byte vector and expect their
 * caller to hold that lock.
 */
#include "core/pdf/pdfium_library.hpp"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <map>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "core/disk/replace_file.hpp"

namespace core::pdf {
namespace {

// Not recursive: a thread that holds a Lock must neither take a second one nor call bind_pdfium.
std::mutex g_lock;
pdfium::Api g_api;
// Null until binding succeeds, then points at g_api and is not reset. Being atomic, it lets
// pdfium_bound answer without waiting for a long PDFium call to release g_lock.
std::atomic<const pdfium::Api*> g_bound{nullptr};

#ifdef RAVILO_SANITIZE
// The address and thread sanitizers refuse RTLD_DEEPBIND.
constexpr int open_flags = RTLD_NOW | RTLD_LOCAL;
#else
// The library carries its own FreeType; DEEPBIND keeps it from binding to ours.
constexpr int open_flags = RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND;
#endif

enum class Digest : std::uint8_t { Check, Trust };

// Loads and resolves one file; returns the load error text on failure.
std::optional<std::string> load(const std::filesystem::path& file, Digest digest) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return std::string("no such file");
    // Opening a library already runs its initialisers, so the digest has to be compared before
    // dlopen.
    if (digest == Digest::Check) {
        auto sum = file_sha256(file);
        if (!sum)
            return sum.error().text();
        if (*sum != pinned_pdfium_sha256)
            return fmt::format("SHA-256 {} is not the pinned build's", *sum);
    }
    void* handle = ::dlopen(file.c_str(), open_flags);
    if (!handle)
        return std::string(::dlerror());
    // Filled locally first, so a missing function leaves g_api as it was and a later attempt can
    // start over.
    pdfium::Api api;
    auto* slots = reinterpret_cast<unsigned char*>(&api);
    std::size_t index = 0;
    for (const char* name : pdfium::api_symbols) {
        void* symbol = ::dlsym(handle, name);
        if (!symbol) {
            ::dlclose(handle);
            return fmt::format("missing function {}", name);
        }
        // Copies the address bytewise, since dlsym returns an object pointer and the slot holds a
        // function pointer. With 8-byte pointers, index 3 fills bytes 24 to 31, the slot of
        // LoadMemDocument64.
        std::memcpy(slots + index * sizeof(void (*)()), &symbol, sizeof symbol);
        ++index;
    }
    g_api = api;
    g_api.InitLibrary();
    // Published last, so whoever sees a non-null pointer finds a full table and an initialised
    // library.
    g_bound.store(&g_api);
    return std::nullopt; // the handle stays open for the life of the process
}

// The system's copy, looked up in the standard library folders so that its
// digest can be checked before anything of it runs.
std::filesystem::path system_library() {
    static const std::array<const char*, 6> folders = {
        "/usr/local/lib", "/usr/lib/x86_64-linux-gnu", "/usr/lib64", "/usr/lib", "/lib/x86_64-linux-gnu", "/lib",
    };
    std::error_code ec;
    for (const char* folder : folders) {
        auto candidate = std::filesystem::path(folder) / pdfium_library_name();
        if (std::filesystem::is_regular_file(candidate, ec))
            return candidate;
    }
    // An empty path means no copy was found; bind_pdfium reports it as "not found".
    return {};
}

// Digests already computed, by file, with the size and time they belong to.
struct Verified {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time;
    bool pinned = false;
};

// Answers from the cache while size and time are unchanged, which spares hashing the library on
// each search. A file that cannot be hashed is remembered as not pinned under the same rule.
bool is_pinned(const std::filesystem::path& file) {
    static std::mutex lock;
    static std::map<std::filesystem::path, Verified> seen;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return false;
    // Size and time are read before hashing. If the file is replaced meanwhile, the entry keeps
    // the old values, and a differing size or time makes the next call hash again.
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec)
        return false;
    const std::filesystem::file_time_type time = std::filesystem::last_write_time(file, ec);
    if (ec)
        return false;
    // Held through the hashing as well, so two threads asking at once do not both read the file.
    std::lock_guard guard(lock);
    auto found = seen.find(file);
    if (found != seen.end() && found->second.size == size && found->second.time == time)
        return found->second.pinned;
    auto sum = file_sha256(file);
    const bool pinned = sum && *sum == pinned_pdfium_sha256;
    seen[file] = Verified{size, time, pinned};
    return pinned;
}

} // namespace

std::vector<std::filesystem::path> pdfium_folders(const std::filesystem::path& bundled,
                                                  const std::filesystem::path& data,
                                                  const std::filesystem::path& setup) {
    std::vector<std::filesystem::path> folders;
    // The order is the search priority. An empty folder is dropped because joining it with the
    // library name would give a path relative to the working directory: "", "/d", "/s" becomes
    // {"/d", "/s"}.
    for (const auto* folder : {&bundled, &data, &setup})
        if (!folder->empty())
            folders.push_back(*folder);
    return folders;
}

std::filesystem::path setup_pdfium_folder() {
#ifdef RAVILO_SETUP_PDFIUM_DIR
    return RAVILO_SETUP_PDFIUM_DIR;
#else
    return {};
#endif
}

// The first folder with a pinned copy wins; the result is the folder, not the library file.
std::optional<std::filesystem::path> find_pdfium(const std::vector<std::filesystem::path>& folders) {
    for (const auto& folder : folders)
        if (is_pinned(folder / pdfium_library_name()))
            return folder;
    return std::nullopt;
}

Result<void> bind_pdfium_from(const std::vector<std::filesystem::path>& folders,
                              const std::filesystem::path& fallback) {
    // When no folder matches, the fallback is still tried, so a failure names a concrete path.
    // bind_pdfium checks the digest itself and does not rely on the cached answer.
    return bind_pdfium(find_pdfium(folders).value_or(fallback));
}

std::string_view pdfium_library_name() { return "libpdfium.so"; }

bool pdfium_bound() { return g_bound.load() != nullptr; }

Result<void> bind_pdfium(const std::filesystem::path& folder) {
    std::lock_guard guard(g_lock);
    // Once a library is bound, further calls succeed without looking at their folder. After a
    // failure g_bound is still null, so calling again is a real retry.
    if (g_bound.load())
        return {};
    auto own = folder / pdfium_library_name();
    auto own_error = load(own, Digest::Check);
    if (!own_error)
        return {};
    auto system = system_library();
    auto system_error = system.empty() ? std::optional<std::string>("not found") : load(system, Digest::Check);
    if (!system_error)
        return {};
    return fail(CoreError::pdf(fmt::format("cannot load {}: {}; system library: {}", own.string(), *own_error,
                                           *system_error)));
}

Result<std::string> file_sha256(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return fail(CoreError::io_errno(file));
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
    std::array<char, 1 << 16> buffer;
    while (in) {
        in.read(buffer.data(), buffer.size());
        // The last read usually comes up short and ends the loop, yet its bytes count, so gcount
        // is used: 100,000 bytes arrive as 65,536 and then 34,464.
        EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    // Reaching the end also sets the fail bit, so only bad marks a true read error.
    if (in.bad())
        return fail(CoreError::io_errno(file));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    std::string hex;
    // Two lower-case digits per byte, with a leading zero (10 becomes "0a"), give the 64
    // characters compared with the pinned digest.
    for (unsigned i = 0; i < length; ++i)
        hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

namespace pdfium {

// Does not fail when nothing is bound; callers that need the functions go through bound_or_fail.
Lock::Lock() : m_guard(g_lock), m_api(g_bound.load()) {}

Result<Lock> Lock::bound_or_fail() {
    Lock lock;
    if (!lock.bound())
        return fail(CoreError::pdf("pdfium is not initialised"));
    // The mutex stays held as the lock moves into the result, so there is no gap between the check
    // and the caller's use.
    return lock;
}

// Neither locks nor checks: before binding, the pointers in the table are null.
const Api& bound_api() { return g_api; }

// Call it right after the failure and under the same lock, as another PDFium call may replace the
// code.
std::string last_error_text(const Api& api) {
    // The meanings PDFium documents for its error codes.
    switch (api.GetLastError()) {
    case 0: return "no error";
    case 2: return "file not found or could not be opened";
    case 3: return "file not in PDF format or corrupted";
    case 4: return "password required or incorrect password";
    case 5: return "unsupported security scheme";
    case 6: return "page not found or content error";
    default: return "unknown error";
    }
}

namespace {
struct Sink {
    // Must stay the first member, since write_block casts the FileWrite pointer back to the whole
    // Sink.
    FileWrite base;
    std::function<bool(std::span<const std::byte>)> put;
};

int write_block(FileWrite* self, const void* data, unsigned long size) {
    auto* sink = reinterpret_cast<Sink*>(self);
    return sink->put(std::span(static_cast<const std::byte*>(data), size)) ? 1 : 0;
}
} // namespace

Result<void> save_document(const Api& api, Document document, const std::filesystem::path& path) {
    auto file = TRY(disk::OutputFile::open(path));
    // The callback returns false on a failed write, which makes PDFium give up the save.
    Sink sink{{1, &write_block}, [&](std::span<const std::byte> bytes) { return file.write(bytes).has_value(); }};
    const bool saved = api.SaveAsCopy(document, &sink.base, save_no_incremental) != 0;
    // A write error is the reason the save stopped, and names the file.
    if (!saved && !file.failed())
        return fail(CoreError::pdf(fmt::format("cannot save the document as {}", path.string())));
    // Also reached after a failed write, leaving it to commit to return that error.
    return file.commit();
}

Result<std::vector<std::byte>> document_bytes(const Api& api, Document document) {
    std::vector<std::byte> bytes;
    Sink sink{{1, &write_block}, [&](std::span<const std::byte> piece) {
                  bytes.insert(bytes.end(), piece.begin(), piece.end());
                  // Appending has no failure to report, so a zero from SaveAsCopy comes from
                  // PDFium itself.
                  return true;
              }};
    if (api.SaveAsCopy(document, &sink.base, save_no_incremental) == 0)
        return fail(CoreError::pdf("cannot save the document"));
    return bytes;
}

} // namespace pdfium
} // namespace core::pdf
