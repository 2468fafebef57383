// translate_history.toml: what reads is written, and the written text reads
// back to the same list.
#include "app/history/history.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto history = app::history::History::from_toml(fuzz::text(data, size));
    if (!history)
        return 0;
    auto again = app::history::History::from_toml(history->to_toml());
    fuzz::require(again.has_value(), "written history read again:", fuzz::error_text(again));
    fuzz::require(*again == *history, "written history reads back equal");
    return 0;
}
