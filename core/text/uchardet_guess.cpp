#include <uchardet/uchardet.h>

#include <memory>

#include "core/text/decode.hpp"

namespace core::text {
namespace {

template <auto Free>
struct CallFree {
    void operator()(auto* handle) const noexcept { Free(handle); }
};
using Detector = std::unique_ptr<std::remove_pointer_t<uchardet_t>, CallFree<uchardet_delete>>;

} // namespace

// uchardet 0.0.7 takes no top-level-domain hint and has no switches for
// ISO-2022-JP or UTF-8: it always considers both.
std::optional<Encoding> uchardet_guess(std::span<const std::byte> bytes) {
    Detector detector(uchardet_new());
    if (!detector)
        return std::nullopt;
    if (uchardet_handle_data(detector.get(), reinterpret_cast<const char*>(bytes.data()), bytes.size()) != 0)
        return std::nullopt;
    uchardet_data_end(detector.get());
    const char* name = uchardet_get_charset(detector.get());
    if (name == nullptr || *name == '\0')
        return std::nullopt;
    return Encoding::for_label(name);
}

} // namespace core::text
