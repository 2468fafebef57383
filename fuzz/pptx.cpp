// A PPTX presentation: loaded, saved unchanged and loaded again; every save
// that passes its own verification loads with the same slides.
#include "core/presentation/presentation.hpp"
#include "fuzz/fuzz_input.hpp"
#include "fuzz/zip_mutator.hpp"

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size, unsigned seed) {
    return fuzz::mutate_zip(data, size, max_size, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using core::document::presentation::Presentation;
    auto bytes = fuzz::bytes(data, size);
    auto deck = Presentation::from_bytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!deck)
        return 0;
    // A damaged entry that loading never reads still fails its raw copy: an error, not a finding.
    auto same = deck->to_bytes();
    if (!same)
        return 0;
    auto reloaded = Presentation::from_bytes(*same);
    fuzz::require(reloaded.has_value(), "an unchanged save loads:", fuzz::error_text(reloaded));
    fuzz::require(reloaded->views.size() == deck->views.size(), "an unchanged save keeps every slide");
    for (std::size_t i = 0; i < deck->views.size(); ++i)
        fuzz::require(slide_signature(reloaded->views[i]) == slide_signature(deck->views[i]),
                      "an unchanged save keeps every slide's text");
    return 0;
}
