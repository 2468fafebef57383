// updates.toml: any text reads or fails cleanly, and what reads is written
// and reads back to the same ledger.
#include "core/updates/updates.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto ledger = core::updates::UpdateLedger::parse(fuzz::text(data, size));
    if (!ledger)
        return 0;
    auto again = core::updates::UpdateLedger::parse(ledger->to_text());
    fuzz::require(again.has_value(), "written ledger read again:", fuzz::error_text(again));
    fuzz::require(*again == *ledger, "written ledger reads back equal");
    return 0;
}
