// Connect envelopes cut from a body arriving in chunks of the sizes the first
// byte picks, and the service's JSON records read from each message; the same
// bytes as the stored account session, which is written and read back alike.
#include <algorithm>

#include "core/account/replies.hpp"
#include "core/assist/assist.hpp"
#include "core/account/session.hpp"
#include "core/connect_stream/connect_stream.hpp"
#include "core/papers/papers.hpp"
#include "core/wire/value.hpp"
#include "fuzz/fuzz_input.hpp"

namespace {

// Offers one value to each record reader whatever its shape, so most results are expected to be
// failures and are discarded. What counts is that no reader crashes.
void read_records(const core::wire::Value& value) {
    namespace account = core::account;
    (void)account::ErrorBody::from_wire(value);
    (void)account::Ack::from_wire(value);
    (void)account::Accepted::from_wire(value);
    (void)account::Reported::from_wire(value);
    (void)account::AdAttribution::from_wire(value);
    // Where a wire form has a second conversion step, that step runs only if the first one
    // succeeded.
    if (auto status = core::assist::StatusWire::from_wire(value))
        (void)core::assist::Status::from(std::move(*status));
    if (auto generated = core::papers::GenerateResponse::from_wire(value))
        (void)std::move(*generated).outcome();
    if (auto task = core::papers::TaskResponse::from_wire(value))
        (void)std::move(*task).state();
    (void)core::papers::History::from_wire(value);
    (void)core::papers::download_from(std::span(&value, 1));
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
    // Between 1 and 32 bytes, never zero, since the loop below advances by this amount. A first
    // byte of 37 gives 37 % 32 + 1 = 6.
    const std::size_t chunk = data[0] % 32 + 1;
    const auto body = fuzz::bytes(data + 1, size - 1);
    // One reader takes all the chunks, so an envelope split between two pushes has to be carried
    // over from one to the next.
    core::connect_stream::FrameReader reader;
    for (std::size_t at = 0; at < body.size(); at += chunk) {
        auto frames = reader.push_raw(body.subspan(at, std::min(chunk, body.size() - at)));
        if (!frames)
            break;
        for (const auto& raw : *frames) {
            auto frame = raw.read();
            // Skips the rest of this batch only; the outer loop still pushes the remaining chunks.
            if (!frame)
                break;
            if (const auto* message = frame->message()) {
                read_records(*message);
                // A download reads a message from its text as from its tree.
                core::papers::DownloadAssembler by_text, by_tree;
                // Both assemblers are new for each message, so neither result depends on earlier
                // ones. Only success or failure is compared, not the assembled content.
                const auto from_text = by_text.add_text(raw.text());
                const auto from_tree = by_tree.add(*message);
                fuzz::require(from_text.has_value() == from_tree.has_value(), "a chunk reads alike from its text");
            }
        }
    }
    (void)reader.finish();
    // Starts over from the same bytes, independent of how the framing went. Input that is no
    // session is passed over, but one that reads must survive a write and a second read unchanged.
    if (auto session = core::account::Session::from_json(fuzz::text(data + 1, size - 1))) {
        auto written = session->to_json();
        fuzz::require(written.has_value(), "a read session is written:", fuzz::error_text(written));
        auto again = core::account::Session::from_json(*written);
        fuzz::require(again.has_value() && *again == *session, "a written session reads back the same");
    }
    // The same bytes as one JSON document.
    if (auto value = core::wire::parse(fuzz::text(data + 1, size - 1))) {
        read_records(*value);
        // Requires only that the written text parses again; the two values are not compared.
        auto again = core::wire::parse(core::wire::to_text(*value));
        fuzz::require(again.has_value(), "written JSON parses:", fuzz::error_text(again));
    }
    return 0;
}
