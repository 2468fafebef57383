// Connect envelopes cut from a body arriving in chunks of the sizes the first
// byte picks, and the service's JSON records read from each message.
#include <algorithm>

#include "core/account/replies.hpp"
#include "core/connect_stream/connect_stream.hpp"
#include "core/wire/value.hpp"
#include "fuzz/fuzz_input.hpp"

namespace {

void read_records(const core::wire::Value& value) {
    namespace account = core::account;
    (void)account::ErrorBody::from_wire(value);
    (void)account::AuthData::from_wire(value);
    (void)account::ExchangeResponse::from_wire(value);
    (void)account::RefreshResponse::from_wire(value);
    (void)account::Details::from_wire(value);
    (void)account::Usage::from_wire(value);
    (void)account::DeviceList::from_wire(value);
    (void)account::AdInfo::from_wire(value);
    (void)account::HeartbeatReply::from_wire(value);
    (void)core::connect_stream::ConnectError::from_wire(value);
    (void)core::connect_stream::EndStream::from_wire(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t chunk = data[0] % 32 + 1;
    const auto body = fuzz::bytes(data + 1, size - 1);
    core::connect_stream::FrameReader reader;
    for (std::size_t at = 0; at < body.size(); at += chunk) {
        auto frames = reader.push(body.subspan(at, std::min(chunk, body.size() - at)));
        if (!frames)
            break;
        for (const auto& frame : *frames) {
            if (const auto* message = frame.message())
                read_records(*message);
        }
    }
    (void)reader.finish();
    // The same bytes as one JSON document.
    if (auto value = core::wire::parse(fuzz::text(data + 1, size - 1))) {
        read_records(*value);
        auto again = core::wire::parse(core::wire::to_text(*value));
        fuzz::require(again.has_value(), "written JSON parses:", fuzz::error_text(again));
    }
    return 0;
}
