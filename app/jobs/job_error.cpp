/*
 * Sorts a core failure into the JobError alternative that carries what the user needs, and renders
 * a JobError as text. `from` switches on the error's kind and lifts out the payload that belongs
 * to it, falling back to Failed with the display text. `debug` visits the stored variant with one
 * overload per alternative, so an alternative added to the header does not compile until it is
 * handled here.
 */
#include "app/jobs/job_error.hpp"

#include <utility>

namespace app::jobs {

using core::ErrorKind;

JobError JobError::from(core::CoreError error) {
    // Gives the error's bare text, or an empty string when as_text() holds nothing.
    auto payload = [&error] { return error.as_text() ? *error.as_text() : std::string(); };
    switch (error.kind()) {
    case ErrorKind::Io:
        // A full disk is told apart first and keeps no text; other I/O errors become Failed with
        // the display text.
        if (error.is_disk_full())
            return DiskFull{};
        return Failed{error.text()};
    case ErrorKind::ToolMissing:
        // The accessor is dereferenced unchecked, here and for Refused, Model and FairUse, so a
        // kind must come with its matching payload.
        return ToolMissing{error.as_tool_missing()->tool};
    case ErrorKind::Network:
        return Offline{payload()};
    case ErrorKind::NeedsInternet:
        return NeedsInternet{payload()};
    case ErrorKind::Checksum:
        return Integrity{};
    case ErrorKind::Unauthenticated:
        return Rejected{payload()};
    case ErrorKind::Service:
        return Failed{payload()};
    case ErrorKind::Refused:
        return Failed{error.as_refused()->message};
    case ErrorKind::Model:
        return Model{*error.as_model_gap()};
    case ErrorKind::FairUse:
        return FairUse{*error.fair_limit()};
    case ErrorKind::Cancelled:
        return Cancelled{};
    // Listed by name instead of under a default, so a compiler's switch warning can point out a
    // new kind.
    case ErrorKind::Pdf:
    case ErrorKind::Ocr:
    case ErrorKind::ModelMissing:
    case ErrorKind::Convert:
    case ErrorKind::Ai:
    case ErrorKind::Config:
        break;
    }
    return Failed{error.text()};
}

std::string JobError::debug() const {
    struct Visitor {
        std::string operator()(const Cancelled&) const { return "Cancelled"; }
        std::string operator()(const Offline& v) const { return "Offline(" + core::debug_quote(v.message) + ")"; }
        std::string operator()(const Failed& v) const { return "Failed(" + core::debug_quote(v.message) + ")"; }
        std::string operator()(const Unavailable& v) const {
            return "Unavailable(" + core::debug_quote(v.message) + ")";
        }
        std::string operator()(const Rejected& v) const { return "Rejected(" + core::debug_quote(v.message) + ")"; }
        std::string operator()(const Model& v) const { return "Model(" + v.gap.debug() + ")"; }
        std::string operator()(const FairUse& v) const {
            return v.limit == core::FairLimit::Day ? "FairUse(Day)" : "FairUse(Minute)";
        }
        std::string operator()(const NeedsInternet& v) const {
            return "NeedsInternet(" + core::debug_quote(v.language) + ")";
        }
        std::string operator()(const DiskFull&) const { return "DiskFull"; }
        std::string operator()(const Integrity&) const { return "Integrity"; }
        std::string operator()(const ToolMissing& v) const {
            return "ToolMissing(" + core::debug_quote(v.tool) + ")";
        }
    };
    return std::visit(Visitor{}, value);
}

} // namespace app::jobs
