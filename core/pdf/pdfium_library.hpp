// The process's one binding of PDFium: loaded once, initialised once, and
// every call made under one lock. Only a library whose SHA-256 is the pinned
// build's is loaded, unless the user named the file explicitly.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/pdf/pdfium_api.hpp"

namespace core::pdf {

// The pinned PDFium build (x86-64 glibc).
inline constexpr std::string_view pinned_pdfium_sha256 =
    "246872bdd5e05843b70051e6378216cc584535a1f4a7248b9f88059715d70f7c";

// "libpdfium.so" here, "pdfium.dll" on Windows.
std::string_view pdfium_library_name();

// Where both programs look for the library, in order: the bundled folder
// (what an installed build ships), the data folder (what the in-window
// download fills), then the set-up prefix's folder recorded at build time
// (`setup`; none when empty).
std::vector<std::filesystem::path> pdfium_folders(const std::filesystem::path& bundled,
                                                  const std::filesystem::path& data,
                                                  const std::filesystem::path& setup);
// The set-up prefix's folder this program was built against; empty when none.
std::filesystem::path setup_pdfium_folder();
// The first folder whose library is the pinned build. A file's digest is
// computed once while its size and time stay the same, so this is cheap
// enough to ask every frame.
std::optional<std::filesystem::path> find_pdfium(const std::vector<std::filesystem::path>& folders);
// Binds the first folder find_pdfium gives, else bind_pdfium(fallback).
Result<void> bind_pdfium_from(const std::vector<std::filesystem::path>& folders,
                              const std::filesystem::path& fallback);

// Binds the library in `folder`, else the system's copy. Fails with a Pdf error
// naming the folder's file and both load errors. Binding twice is a no-op.
Result<void> bind_pdfium(const std::filesystem::path& folder);
bool pdfium_bound();

// Lowercase hex SHA-256 of a file's bytes.
Result<std::string> file_sha256(const std::filesystem::path& file);

namespace pdfium {

// Holds the engine lock; api() may be called only while one exists.
class Lock {
public:
    Lock();
    // A held lock, or "pdfium is not initialised" when nothing is bound.
    static Result<Lock> bound_or_fail();
    const Api& api() const { return *m_api; }
    bool bound() const { return m_api != nullptr; }

private:
    std::unique_lock<std::mutex> m_guard;
    const Api* m_api;
};

// Handle owners; they are destroyed only while a Lock is held.
const Api& bound_api();
template <typename Handle, auto Member>
struct Closer {
    void operator()(Handle handle) const noexcept { (bound_api().*Member)(handle); }
};
using DocumentPtr = std::unique_ptr<Document_, Closer<Document, &Api::CloseDocument>>;
using PagePtr = std::unique_ptr<Page_, Closer<Page, &Api::ClosePage>>;
using TextPagePtr = std::unique_ptr<TextPage_, Closer<TextPage, &Api::TextClosePage>>;
using BitmapPtr = std::unique_ptr<Bitmap_, Closer<Bitmap, &Api::BitmapDestroy>>;
using SearchPtr = std::unique_ptr<Search_, Closer<Search, &Api::TextFindClose>>;
using FontPtr = std::unique_ptr<Font_, Closer<Font, &Api::FontClose>>;
using PageObjectPtr = std::unique_ptr<PageObject_, Closer<PageObject, &Api::PageObjDestroy>>;
using AnnotationPtr = std::unique_ptr<Annotation_, Closer<Annotation, &Api::CloseAnnot>>;

// PDFium's text for its last error code.
std::string last_error_text(const Api& api);
// Writes a document to `path` by core::disk::OutputFile.
Result<void> save_document(const Api& api, Document document, const std::filesystem::path& path);
// The bytes save_document would write.
Result<std::vector<std::byte>> document_bytes(const Api& api, Document document);

} // namespace pdfium
} // namespace core::pdf
