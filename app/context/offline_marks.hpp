// What a language picker needs to know of the offline model, and what it asks
// the context to do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/offline/hybrid_engine.hpp"

namespace app::widgets::language_combo {

struct ComboAction {
    struct Choose {
        std::string code;
    };
    struct Download {
        std::string code;
    };
    struct Manage {};
    std::variant<Choose, Download, Manage> value;
};

struct OfflineMarks {
    core::hybrid::OfflineLanguages offline{std::vector<std::string>{}};
    std::vector<std::string> recent; // most recent first
    std::vector<std::pair<std::string, std::uint64_t>> downloadable; // code, bytes
    bool online = true;
};

} // namespace app::widgets::language_combo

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
