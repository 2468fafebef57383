// ui_state.toml: what reads is written, and the written text reads back to
// the same record.
#include "app/state/ui_state.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto state = app::ui_state::from_toml(fuzz::text(data, size));
    if (!state)
        return 0;
    auto text = app::ui_state::to_toml(*state);
    // Paths read from TOML are UTF-8, so writing them cannot fail.
    fuzz::require(text.has_value(), "a state that read is written:", fuzz::error_text(text));
    auto again = app::ui_state::from_toml(*text);
    fuzz::require(again.has_value(), "written state read again:", fuzz::error_text(again));
    fuzz::require(*again == *state, "written state reads back equal");
    return 0;
}
