// The failure of a job as the user is told of it: a core failure sorted by
// what the program says or offers (retry, sign in, install a model, free space).
#pragma once

#include <string>
#include <variant>

#include "core/error/core_error.hpp"

namespace app::jobs {

struct JobError {
    struct Cancelled {
        friend bool operator==(const Cancelled&, const Cancelled&) = default;
    };
    // The network failure's own text, without "network error: ".
    struct Offline {
        std::string message;
        friend bool operator==(const Offline&, const Offline&) = default;
    };
    struct Failed {
        std::string message;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    // The job delivered nothing: its exception's text, or empty when it had none.
    struct Unavailable {
        std::string message;
        friend bool operator==(const Unavailable&, const Unavailable&) = default;
    };
    struct Rejected {
        std::string message;
        friend bool operator==(const Rejected&, const Rejected&) = default;
    };
    struct Model {
        core::ModelGap gap;
        friend bool operator==(const Model&, const Model&) = default;
    };
    struct FairUse {
        core::FairLimit limit;
        friend bool operator==(const FairUse&, const FairUse&) = default;
    };
    struct NeedsInternet {
        std::string language;
        friend bool operator==(const NeedsInternet&, const NeedsInternet&) = default;
    };
    struct DiskFull {
        friend bool operator==(const DiskFull&, const DiskFull&) = default;
    };
    struct Integrity {
        friend bool operator==(const Integrity&, const Integrity&) = default;
    };
    struct ToolMissing {
        std::string tool;
        friend bool operator==(const ToolMissing&, const ToolMissing&) = default;
    };

    using Value = std::variant<Cancelled, Offline, Failed, Unavailable, Rejected, Model, FairUse, NeedsInternet,
                               DiskFull, Integrity, ToolMissing>;
    Value value;

    template <typename V>
        requires std::is_constructible_v<Value, V&&>
    JobError(V&& v) : value(std::forward<V>(v)) {}

    // Keeps the payloads that have a variant of their own; the rest become
    // Failed with the core error's display text.
    static JobError from(core::CoreError error);

    template <typename V>
    bool is() const {
        return std::holds_alternative<V>(value);
    }
    template <typename V>
    const V* as() const {
        return std::get_if<V>(&value);
    }
    // Variant name with payload, for logs and test failures.
    std::string debug() const;

    friend bool operator==(const JobError&, const JobError&) = default;
};

} // namespace app::jobs
