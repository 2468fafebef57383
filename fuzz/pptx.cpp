// A PPTX presentation: loaded, saved unchanged and loaded again; every save
// that passes its own verification loads with the same slides. Then the first
// paragraph of every slide is rewritten and formatted: it reads back as
// written, and an edited save that verifies loads with the edited slides.
#include "core/presentation/presentation.hpp"
#include "core/presentation/runs.hpp"
#include "fuzz/fuzz_input.hpp"
#include "fuzz/zip_mutator.hpp"

namespace {

using core::document::presentation::Presentation;
namespace runs = core::document::presentation::runs;

void require_same_slides(const Presentation& saved, const std::vector<core::document::presentation::Slide>& views,
                         const char* what) {
    fuzz::require(saved.views.size() == views.size(), what);
    for (std::size_t i = 0; i < views.size(); ++i)
        fuzz::require(slide_signature(saved.views[i]) == slide_signature(views[i]), what);
}

void edit_and_save(Presentation deck) {
    for (std::size_t i = 0; i < deck.slides.size(); ++i) {
        core::document::xml::Element* paragraph = deck.slides[i].root.find("p");
        if (paragraph == nullptr)
            continue;
        const std::string wanted = "\u2028" + runs::paragraph_text(*paragraph) + " \U0001F600x";
        runs::write_paragraph(*paragraph, wanted);
        fuzz::require(runs::paragraph_text(*paragraph) == wanted, "a rewritten paragraph reads as written");
        runs::format_paragraph(*paragraph, runs::Range{1, 3}, runs::TextFormat{.size = 12.5F, .bold = true});
        fuzz::require(runs::paragraph_text(*paragraph) == wanted, "formatting keeps a paragraph's text");
        deck.touch(i);
    }
    // A save may refuse (a character XML cannot hold changes the text); it must not lie.
    auto edited = deck.to_bytes();
    if (!edited)
        return;
    auto reloaded = Presentation::from_bytes(*edited);
    fuzz::require(reloaded.has_value(), "an edited save loads:", fuzz::error_text(reloaded));
    require_same_slides(*reloaded, deck.views, "an edited save keeps the edited slides");
}

} // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size, unsigned seed) {
    return fuzz::mutate_zip(data, size, max_size, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
    require_same_slides(*reloaded, deck->views, "an unchanged save keeps every slide");
    edit_and_save(std::move(*deck));
    return 0;
}
