// The bodies of the editor's open and save jobs; they run on job threads
// and touch nothing but what they are given.
#include <system_error>

#include "app/files/files.hpp"
#include "app/screens/editor/editor_screen.hpp"
#include "core/convert/soffice.hpp"
#include "core/disk/replace_file.hpp"
#include "core/document/io.hpp"
#include "core/fonts/font_catalog.hpp"
#include "core/pdf_export/pdf_export.hpp"
#include "core/platform/temp_dir.hpp"
#include "core/text/decode.hpp"

namespace app::screens::editor {

namespace document = core::document;
using Kind = document::DocumentKind::Kind;

namespace {

core::CoreError libreoffice_missing() { return core::CoreError::tool_missing("LibreOffice", ""); }

core::Result<Loaded> import_word(const fs::path& path, std::uint8_t legacy, const std::optional<fs::path>& soffice,
                                 const fs::path& imported, const core::JobContext& job) {
    if (!soffice)
        return core::fail(libreoffice_missing());
    std::error_code ec;
    fs::create_directories(imported, ec);
    if (ec)
        return core::fail(core::CoreError::io(imported, ec));
    const fs::path out = files::output_in(imported, path, "", "docx");
    if (auto converted = core::convert::soffice_convert(*soffice, path, core::convert::Format::Docx, out, job.cancel);
        !converted) {
        fs::remove(out, ec);
        return core::fail(std::move(converted).error());
    }
    document::Document read = TRY(document::read_path(out, DocFormat::Docx));
    (void)core::fonts::FontCatalog::shared();
    // A fresh package on save: the converted one is not the user's file.
    read.source.reset();
    // Named: a temporary here has GCC 12 take the other alternative's bytes for uninitialised.
    Loaded loaded{LoadedRich{std::move(read), true, legacy}};
    return loaded;
}

} // namespace

core::Result<Loaded> load(const fs::path& path, document::DocumentKind kind, const std::optional<fs::path>& soffice,
                          const fs::path& imported, const core::JobContext& job) {
    switch (kind.kind()) {
    case Kind::Word: {
        // The pages are laid out on the interface thread: the font scan happens here.
        (void)core::fonts::FontCatalog::shared();
        const DocFormat format = kind.word_format().value_or(DocFormat::Docx);
        Loaded loaded{LoadedRich{TRY(document::read_path(path, format)), false, static_cast<std::uint8_t>(format)}};
        return loaded;
    }
    case Kind::LegacyWord: return import_word(path, kind.sub_kind_number(), soffice, imported, job);
    default: break;
    }
    core::text::Bytes bytes = TRY(document::read_file(path));
    const bool large = bytes.size() > large_text_bytes;
    core::text::Decoded decoded = core::text::decode(bytes);
    return Loaded{LoadedPlain{std::move(decoded), std::move(bytes), large}};
}

namespace {

core::Result<void> save_doc(const document::Document& doc, const fs::path& path,
                            const std::optional<fs::path>& soffice, const core::CancelToken& cancel) {
    if (!soffice)
        return core::fail(libreoffice_missing());
    // mkdtemp in the system's temporary folder; its failure names that folder.
    core::platform::TempDir work = TRY(core::platform::TempDir::create("ravilo-doc"));
    // The folder is ours alone (mode 0700), so the names inside it are fixed.
    std::string stem = path.stem().string();
    const fs::path docx = work.path() / (stem + ".docx");
    const fs::path converted = work.path() / (stem + ".doc");
    TRY(document::save(doc, docx, DocFormat::Docx));
    TRY(core::convert::soffice_convert(*soffice, docx, core::convert::Format::Doc, converted, cancel));
    return core::disk::replace_file_from(path, converted);
}

} // namespace

core::Result<document::SaveReport> save_document(const document::Document& doc, const fs::path& path, SaveFormat format,
                                                 const std::optional<fs::path>& soffice, const core::CancelToken& cancel) {
    switch (format.kind()) {
    case SaveFormat::Kind::Document: return document::save(doc, path, *format.doc_format());
    case SaveFormat::Kind::Pdf: {
        const auto exported = TRY(core::pdf_export::export_document(doc, core::fonts::FontCatalog::shared(), path, cancel));
        return exported.save_report();
    }
    case SaveFormat::Kind::Doc:
        TRY(save_doc(doc, path, soffice, cancel));
        return document::SaveReport{};
    case SaveFormat::Kind::Plain: return document::save(doc, path, DocFormat::Text);
    }
    return document::SaveReport{};
}

} // namespace app::screens::editor
