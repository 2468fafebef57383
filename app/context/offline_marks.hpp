// What the context answers about the offline model: the running pack
// download and the core model's state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/widgets/language_combo.hpp"

namespace app::context {

using widgets::language_combo::ComboAction;
using widgets::language_combo::OfflineMarks;

// The running download of one language pack.
struct PackDownload {
    std::string code;
    std::optional<float> fraction; // none until a progress report with a total
    friend bool operator==(const PackDownload&, const PackDownload&) = default;
};

// The core model: installed (local size), available (remote size) or neither.
struct CoreModel {
    struct Installed {
        std::uint64_t size = 0;
        friend bool operator==(const Installed&, const Installed&) = default;
    };
    struct Available {
        std::uint64_t size = 0;
        friend bool operator==(const Available&, const Available&) = default;
    };
    struct None {
        friend bool operator==(const None&, const None&) = default;
    };
    std::variant<Installed, Available, None> value;
    friend bool operator==(const CoreModel&, const CoreModel&) = default;
};

// The distinct lower-cased base codes, first occurrence first.
std::vector<std::string> distinct_bases(std::vector<std::string> codes);

} // namespace app::context
