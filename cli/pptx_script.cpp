/*
 * Applies a script of edits, one JSON object a line, to a presentation held in memory, and also
 * saves new blank presentations. run_pptx_edit locks the output, opens the input and hands each
 * line that is not blank to apply_edit, which picks the edit by its "op". Small readers fetch the
 * values and throw when a line is malformed, while refusals by the model come back as results; the
 * loop turns both into one error with the line number. The first failure ends the run before the
 * save, so the edits are written together or not at all.
 */
#include "cli/pptx_script.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cli/files.hpp"
#include "core/document/io.hpp"
#include "core/presentation/presentation.hpp"
#include "core/presentation/runs.hpp"

namespace cli {
namespace {

namespace pres = core::document::presentation;
using core::Result;

// Why a line of the script cannot be read, in the script's own terms.
struct ScriptFault {
    // Thrown and not returned, so that the readers below can give back plain values. The loop in
    // run_pptx_edit catches it, and any other caller of apply_edit would have to do the same.
    std::string text;
};

// The member `key` of `object`, the line itself or its member `within`.
const nlohmann::json& member(const nlohmann::json& object, const char* key, const char* within = nullptr) {
    // For a value that is not an object both sides are end(), so it ends in a fault and not in a
    // lookup. `within` only shapes the message: a target of {"table": 1, "row": 0} gives: missing
    // key "column" in "target".
    const auto found = object.is_object() ? object.find(key) : object.end();
    if (found != object.end()) return *found;
    if (!within) throw ScriptFault{fmt::format("missing key \"{}\"", key)};
    if (!object.is_object()) throw ScriptFault{fmt::format("\"{}\" is not an object", within)};
    throw ScriptFault{fmt::format("missing key \"{}\" in \"{}\"", key, within)};
}

// Only whole numbers in range: a cast from a fraction or an outsized value
// would be undefined.
std::size_t index_value(const nlohmann::json& value, std::string_view what) {
    // The parser keeps whole numbers without a minus sign as unsigned, so 3 passes while -1, 3.0
    // and "3" are refused.
    if (!value.is_number_unsigned()) throw ScriptFault{fmt::format("{} is not an index", what)};
    return value.get<std::size_t>();
}

std::size_t index_of(const nlohmann::json& line, const char* key, const char* within = nullptr) {
    return index_value(member(line, key, within), key);
}

// What OOXML lets a coordinate be (ST_Coordinate); a size is not negative (ST_PositiveCoordinate).
constexpr std::int64_t min_coordinate = -27273042329600;
constexpr std::int64_t max_coordinate = 27273042316900;

std::int64_t length_of(const nlohmann::json& frame, const char* key, bool size) {
    const auto& value = member(frame, key, "frame");
    // A whole number above the signed maximum, such as 9223372036854775808, still counts as an
    // integer and would change its value in the signed read below, so it is caught first.
    if (!value.is_number_integer() ||
        (value.is_number_unsigned() && value.get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max()))
        throw ScriptFault{fmt::format("{} is not a length in EMU", key)};
    const auto length = value.get<std::int64_t>();
    // With `size` set the lower bound is 0: -1 is refused for cx and cy but allowed for x and y.
    const auto least = size ? 0 : min_coordinate;
    if (length < least || length > max_coordinate)
        throw ScriptFault{fmt::format("{} must be from {} to {} EMU, not {}", key, least, max_coordinate, length)};
    return length;
}

std::string text_of(const nlohmann::json& line, const char* key) {
    const auto& value = member(line, key);
    if (!value.is_string()) throw ScriptFault{fmt::format("{} is not a string", key)};
    return value.get<std::string>();
}

// The library's message without its "[json.exception.parse_error.101] " tag.
std::string_view untagged(std::string_view message) {
    // The tag is cut only when the message starts with it and its closing bracket is found; any
    // other message is returned whole.
    if (const auto end = message.find("] "); message.starts_with("[json.exception.") && end != std::string_view::npos)
        message.remove_prefix(end + 2);
    return message;
}

// An unknown name is not a fault here: it becomes Other and goes on to insert_shape.
pres::edit::Geometry geometry_of(std::string_view name) {
    if (name == "rectangle") return pres::edit::Geometry::Rectangle;
    if (name == "rounded") return pres::edit::Geometry::Rounded;
    if (name == "ellipse") return pres::edit::Geometry::Ellipse;
    if (name == "arrow") return pres::edit::Geometry::Arrow;
    return pres::edit::Geometry::Other;
}

// {"shape": N} or {"table": T, "row": R, "column": C}.
pres::edit::TextTarget target_of(const nlohmann::json& line) {
    const auto& target = member(line, "target");
    // "shape" wins when both forms are present. A target that is not an object contains nothing,
    // so it reaches index_of, whose fault says so.
    if (target.contains("shape")) return {pres::edit::TextTarget::Shape{index_of(target, "shape", "target")}};
    return {pres::edit::TextTarget::Cell{index_of(target, "table", "target"), index_of(target, "row", "target"),
                                         index_of(target, "column", "target")}};
}

Result<pres::runs::TextFormat> format_of(const nlohmann::json& line) {
    // Keys that are absent leave their fields as they were built. A "bold" or "color" of the wrong
    // type makes get throw, and the loop in run_pptx_edit reports the library's message.
    pres::runs::TextFormat format;
    if (line.contains("bold")) format.bold = line["bold"].get<bool>();
    if (line.contains("size")) {
        const auto& size = line["size"];
        // DrawingML sizes run from 1 to 4000 points.
        if (!size.is_number() || !(size.get<double>() >= 1.0 && size.get<double>() <= 4000.0))
            return core::fail(core::CoreError::convert("edit script: a size is 1 to 4000 points"));
        format.size = static_cast<float>(size.get<double>());
    }
    if (line.contains("color")) {
        format.color = pres::color::Color::parse_hex(line["color"].get<std::string>());
        if (!format.color) return core::fail(core::CoreError::convert("edit script: a colour is six hex digits"));
    }
    return format;
}

// Fails in two ways: by throwing for a line that cannot be read, and by a returned error when the
// model or a value is refused. Edits that yield a value go through TRY and then return an empty
// success, as the script has no use for the value.
Result<void> apply_edit(pres::Presentation& p, const nlohmann::json& line) {
    if (!line.is_object()) throw ScriptFault{"a line is one JSON object"};
    const std::string op = text_of(line, "op");
    if (op == "add-slide") {
        std::optional<std::size_t> after;
        // A null "after" is the same as none: no position is passed on to add_slide.
        if (line.contains("after") && !line["after"].is_null()) after = index_of(line, "after");
        TRY(p.add_slide(after, line.value("layout", std::size_t{0})));
        return {};
    }
    if (op == "move-slide") return p.move_slide(index_of(line, "from"), index_of(line, "to"));
    if (op == "delete-slide") return p.delete_slide(index_of(line, "slide"));
    if (op == "duplicate-slide") {
        TRY(p.duplicate_slide(index_of(line, "slide")));
        return {};
    }
    if (op == "set-frame") {
        const auto& f = member(line, "frame");
        const pres::Frame frame{length_of(f, "x", false), length_of(f, "y", false), length_of(f, "cx", true),
                                length_of(f, "cy", true)};
        return p.set_frame(index_of(line, "slide"), index_of(line, "item"), frame);
    }
    if (op == "insert-shape") {
        TRY(p.insert_shape(index_of(line, "slide"), geometry_of(text_of(line, "geometry"))));
        return {};
    }
    if (op == "insert-text-box") {
        TRY(p.insert_text_box(index_of(line, "slide")));
        return {};
    }
    if (op == "insert-image") {
        const std::string file = text_of(line, "file");
        const auto bytes = TRY(core::document::read_file(file));
        auto inserted = p.insert_image(index_of(line, "slide"),
                                       std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        // The image's path is added to the error, since a script may name many files.
        if (!inserted) return core::fail(naming(file, inserted.error()));
        return {};
    }
    if (op == "delete-item") return p.delete_item(index_of(line, "slide"), index_of(line, "item"));
    if (op == "set-text") return p.set_text(index_of(line, "slide"), target_of(line), text_of(line, "text"));
    if (op == "append-text")
        return p.append_text(index_of(line, "slide"), target_of(line), text_of(line, "text"));
    if (op == "format-text") {
        std::optional<std::pair<std::size_t, std::size_t>> range;
        // Without "range" an empty optional is passed. The order of the two indexes and their fit
        // to the text are not examined here.
        if (line.contains("range")) {
            const auto& ends = line["range"];
            if (!ends.is_array() || ends.size() != 2) throw ScriptFault{"range is not two indexes"};
            range = {index_value(ends[0], "range"), index_value(ends[1], "range")};
        }
        return p.format_text(index_of(line, "slide"), target_of(line), range, TRY(format_of(line)));
    }
    if (op == "set-notes") return p.set_notes(index_of(line, "slide"), text_of(line, "text"));
    return core::fail(core::CoreError::convert(fmt::format("edit script: unknown edit \"{}\"", op)));
}

} // namespace

int run_pptx_new(Args args) {
    // The arguments are OUT and perhaps --force, the only forms run_pptx lets through, so a count
    // of 2 means that --force was given.
    if (int refused = refuse_existing(args[0], args.size() == 2)) return refused;
    auto p = pres::Presentation::blank();
    if (!p) return report(p.error());
    if (auto saved = p->save(args[0]); !saved) return report(saved.error());
    return 0;
}

// Far more edits than any deck takes.
constexpr std::uintmax_t max_script = std::uintmax_t{64} << 20;

int run_pptx_edit(Args args) {
    // Taken before the input is read and held through the save, so an edit in place is one step to
    // others that take the same lock. The arguments are IN, OUT, --script and the script's path,
    // hence args[3] below.
    const auto lock = lock_output(args[1]);
    if (!lock) return 1;
    auto p = pres::Presentation::open(args[0]);
    if (!p) return report(naming(args[0], p.error()));
    auto read = core::disk::read_input_file(args[3], max_script);
    if (!read) return report(read.error());
    const std::string_view script(reinterpret_cast<const char*>(read->data()), read->size());
    std::size_t number = 0;
    for (std::size_t start = 0; start < script.size();) {
        // A last line without a newline ends at the script's size; start then moves one past it
        // and the loop stops.
        const std::size_t end = std::min(script.find('\n', start), script.size());
        const std::string text(script.substr(start, end - start));
        start = end + 1;
        ++number;
        // Blank lines are skipped only after they are counted, so the reported number matches the
        // one an editor shows. The \r makes an empty line with Windows line ends count as blank.
        if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
        Result<void> done;
        try {
            done = apply_edit(*p, nlohmann::json::parse(text));
        } catch (const ScriptFault& fault) {
            done = core::fail(core::CoreError::convert(fmt::format("edit script: {}", fault.text)));
        } catch (const nlohmann::json::exception& failure) {
            done = core::fail(core::CoreError::convert(fmt::format("edit script: {}", untagged(failure.what()))));
        }
        if (!done) {
            print_stderr("line {}: ", number);
            return report(done.error());
        }
    }
    // Reached only when every edit succeeded. A script with no edits still writes OUT.
    if (auto saved = p->save(args[1]); !saved) return report(saved.error());
    return 0;
}

} // namespace cli
