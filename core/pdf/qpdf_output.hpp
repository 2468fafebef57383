// A qpdf writer whose output goes to a core::disk::OutputFile as it is made,
// so that qpdf's own file writing (a fixed name, no flush) is never used.
#pragma once

#include <exception>
#include <filesystem>
#include <span>
#include <utility>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "core/disk/replace_file.hpp"

namespace core::pdf {

class QpdfOutput final : public Pipeline {
public:
    explicit QpdfOutput(disk::OutputFile& file) : Pipeline("output", nullptr), m_file(file) {}
    // A failed write is kept by the file and given by its commit.
    void write(unsigned char const* data, size_t length) override {
        (void)m_file.write(std::as_bytes(std::span(data, length)));
    }
    void finish() override {}

private:
    disk::OutputFile& m_file;
};

// Writes `pdf` to `output`; `configure` sets the writer's options.
template <class Configure>
Result<void> write_qpdf(QPDF& pdf, const std::filesystem::path& output, Configure&& configure) {
    auto file = TRY(disk::OutputFile::open(output));
    QpdfOutput sink(file);
    try {
        QPDFWriter writer(pdf);
        writer.setOutputPipeline(&sink);
        std::forward<Configure>(configure)(writer);
        writer.write();
    } catch (const std::exception& error) {
        return fail(CoreError::pdf(error.what()));
    }
    return file.commit();
}

} // namespace core::pdf
