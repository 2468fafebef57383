// The zip package: list its directory, open, read every entry, replace one,
// write and reopen.
#include "core/package/zip_package.hpp"
#include "fuzz/fuzz_input.hpp"
#include "fuzz/zip_mutator.hpp"

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size, unsigned seed) {
    return fuzz::mutate_zip(data, size, max_size, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace package = core::document::package;
    // Small caps keep a zip bomb from spending the run inflating.
    const package::ZipLimits limits{.max_entry_size = 8u << 20, .ratio_threshold = 1u << 20, .max_ratio = 400};
    const auto input = fuzz::text(data, size);
    // Listing the directory through reads at offsets, as from a file, finds
    // what reading the archive in memory finds.
    auto in_memory = package::ZipArchive::open(input, limits);
    auto listed = package::read_zip_directory(input.size(), [&](std::uint64_t at, std::size_t length) {
        return at <= input.size() && length <= input.size() - at ? std::optional<std::string>(input.substr(at, length))
                                                                 : std::nullopt;
    });
    fuzz::require(in_memory.has_value() == listed.has_value(), "both directory readers agree:", fuzz::error_text(listed));
    if (in_memory) {
        fuzz::require(listed->size() == in_memory->entries().size(), "both list every entry");
        for (std::size_t i = 0; i < listed->size(); ++i)
            fuzz::require((*listed)[i].name == in_memory->entries()[i].name, "both list the same names");
    }
    auto archive = package::Package::open(input, limits);
    if (!archive)
        return 0;
    const auto names = archive->names();
    for (const auto& name : names) {
        fuzz::require(package::is_safe_entry_name(name), "entry names stay inside the package");
        (void)archive->read(name);
    }
    if (!names.empty())
        archive->put(names.front(), "replaced");
    // Entries are copied raw, so a damaged one fails the writing: an error, not a finding.
    auto written = std::move(*archive).finish();
    if (!written)
        return 0;
    auto reopened = package::Package::open(*written, limits);
    fuzz::require(reopened.has_value(), "a written package opens:", fuzz::error_text(reopened));
    fuzz::require(reopened->names().size() == names.size(), "writing keeps every entry");
    return 0;
}
