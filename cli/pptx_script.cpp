#include "cli/pptx_script.hpp"

#include <fstream>
#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/document/io.hpp"
#include "core/presentation/presentation.hpp"
#include "core/presentation/runs.hpp"

namespace cli {
namespace {

namespace pres = core::document::presentation;
using core::Result;

// Only whole numbers in range: a cast from a fraction or an outsized value
// would be undefined.
std::size_t index_value(const nlohmann::json& value, std::string_view what) {
    if (!value.is_number_unsigned()) throw nlohmann::json::type_error::create(302, fmt::format("{} is not an index", what), &value);
    return value.get<std::size_t>();
}

std::size_t index_of(const nlohmann::json& line, const char* key) { return index_value(line.at(key), key); }

std::int64_t length_of(const nlohmann::json& frame, const char* key) {
    const auto& value = frame.at(key);
    if (!value.is_number_integer() ||
        (value.is_number_unsigned() && value.get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max()))
        throw nlohmann::json::type_error::create(302, fmt::format("{} is not a length in EMU", key), &value);
    return value.get<std::int64_t>();
}

pres::edit::Geometry geometry_of(std::string_view name) {
    if (name == "rectangle") return pres::edit::Geometry::Rectangle;
    if (name == "rounded") return pres::edit::Geometry::Rounded;
    if (name == "ellipse") return pres::edit::Geometry::Ellipse;
    if (name == "arrow") return pres::edit::Geometry::Arrow;
    return pres::edit::Geometry::Other;
}

// {"shape": N} or {"table": T, "row": R, "column": C}.
pres::edit::TextTarget target_of(const nlohmann::json& line) {
    const auto& target = line.at("target");
    if (target.contains("shape")) return {pres::edit::TextTarget::Shape{index_of(target, "shape")}};
    return {pres::edit::TextTarget::Cell{index_of(target, "table"), index_of(target, "row"), index_of(target, "column")}};
}

Result<pres::runs::TextFormat> format_of(const nlohmann::json& line) {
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

Result<void> apply_edit(pres::Presentation& p, const nlohmann::json& line) {
    const std::string op = line.at("op").get<std::string>();
    if (op == "add-slide") {
        std::optional<std::size_t> after;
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
        const auto& f = line.at("frame");
        const pres::Frame frame{length_of(f, "x"), length_of(f, "y"), length_of(f, "cx"), length_of(f, "cy")};
        return p.set_frame(index_of(line, "slide"), index_of(line, "item"), frame);
    }
    if (op == "insert-shape") {
        TRY(p.insert_shape(index_of(line, "slide"), geometry_of(line.at("geometry").get<std::string>())));
        return {};
    }
    if (op == "insert-text-box") {
        TRY(p.insert_text_box(index_of(line, "slide")));
        return {};
    }
    if (op == "insert-image") {
        const auto bytes = TRY(core::document::read_file(line.at("file").get<std::string>()));
        TRY(p.insert_image(index_of(line, "slide"),
                           std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
        return {};
    }
    if (op == "delete-item") return p.delete_item(index_of(line, "slide"), index_of(line, "item"));
    if (op == "set-text") return p.set_text(index_of(line, "slide"), target_of(line), line.at("text").get<std::string>());
    if (op == "append-text")
        return p.append_text(index_of(line, "slide"), target_of(line), line.at("text").get<std::string>());
    if (op == "format-text") {
        std::optional<std::pair<std::size_t, std::size_t>> range;
        if (line.contains("range")) range = {index_value(line["range"].at(0), "range"), index_value(line["range"].at(1), "range")};
        return p.format_text(index_of(line, "slide"), target_of(line), range, TRY(format_of(line)));
    }
    if (op == "set-notes") return p.set_notes(index_of(line, "slide"), line.at("text").get<std::string>());
    return core::fail(core::CoreError::convert(fmt::format("edit script: unknown edit \"{}\"", op)));
}

} // namespace

int run_pptx_new(Args args) {
    auto p = pres::Presentation::blank();
    if (!p) return report(p.error());
    if (auto saved = p->save(args[0]); !saved) return report(saved.error());
    return 0;
}

int run_pptx_edit(Args args) {
    auto p = pres::Presentation::open(args[0]);
    if (!p) return report(p.error());
    std::ifstream script(args[3]);
    if (!script) return report(core::CoreError::io(args[3], std::make_error_code(std::errc::no_such_file_or_directory)));
    std::size_t number = 0;
    for (std::string text; std::getline(script, text);) {
        ++number;
        if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
        Result<void> done;
        try {
            done = apply_edit(*p, nlohmann::json::parse(text));
        } catch (const nlohmann::json::exception& failure) {
            done = core::fail(core::CoreError::convert(fmt::format("edit script: {}", failure.what())));
        }
        if (!done) {
            fmt::print(stderr, "line {}: ", number);
            return report(done.error());
        }
    }
    if (auto saved = p->save(args[1]); !saved) return report(saved.error());
    return 0;
}

} // namespace cli
