// "pptx": presentations through the presentation model.
#include "cli/command.hpp"
#include "cli/files.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cli/pptx_script.hpp"
#include "core/presentation/presentation.hpp"

namespace cli {
namespace {

namespace pres = core::document::presentation;

constexpr std::string_view usage_text =
    "pptx dump FILE | issues FILE | resave IN OUT | new OUT [--force] | edit IN OUT --script EDITS.jsonl";

// A missing frame becomes null, so the key is still there for readers of the dump. The four names
// are those the set-frame edit of the script reads back.
nlohmann::json frame_json(const std::optional<pres::Frame>& frame) {
    if (!frame) return nullptr;
    return {{"x", frame->x}, {"y", frame->y}, {"cx", frame->cx}, {"cy", frame->cy}};
}

nlohmann::json rgb_json(const std::optional<pres::color::Rgb>& rgb) {
    if (!rgb) return nullptr;
    return pres::color::Color::hex(*rgb);
}

// There is no default label, so a compiler can warn when a new kind is added; until it is listed,
// such a kind prints as "other".
std::string_view kind_name(pres::ObjectKind kind) {
    switch (kind) {
    case pres::ObjectKind::Picture: return "picture";
    case pres::ObjectKind::Chart: return "chart";
    case pres::ObjectKind::Diagram: return "diagram";
    case pres::ObjectKind::Ole: return "ole";
    case pres::ObjectKind::Other: break;
    }
    return "other";
}

nlohmann::json slide_json(const pres::Slide& slide) {
    nlohmann::json items = nlohmann::json::array();
    for (const auto& item : slide.items) {
        nlohmann::json out{{"frame", frame_json(item.frame)}, {"tree_index", item.tree_index}};
        if (const auto* shape = std::get_if<pres::edit::ShapeItem>(&item.kind)) {
            // The item holds only an index; the shape itself is in slide.shapes, just as a table
            // item points into slide.tables. Both lists must therefore come from the same slide as
            // the item.
            const auto& s = slide.shapes[shape->index];
            out["kind"] = "shape";
            out["name"] = s.name;
            out["text"] = s.text();
            // Both branches are spelled as json because the conditional needs one type; a shape
            // without a size gives null.
            out["size"] = s.size ? nlohmann::json(*s.size) : nlohmann::json(nullptr);
            out["role"] = s.role == pres::PlaceholderRole::Title ? "title"
                          : s.role == pres::PlaceholderRole::Body ? "body"
                                                                  : "other";
            out["placeholder"] = s.placeholder;
            out["fill"] = rgb_json(s.fill);
            out["line"] = rgb_json(s.line);
            out["color"] = rgb_json(s.color);
        } else if (const auto* table = std::get_if<pres::edit::TableItem>(&item.kind)) {
            out["kind"] = "table";
            nlohmann::json rows = nlohmann::json::array();
            for (const auto& row : slide.tables[table->index].rows) {
                nlohmann::json cells = nlohmann::json::array();
                for (const auto& cell : row.cells) cells.push_back(cell.text());
                rows.push_back(std::move(cells));
            }
            out["rows"] = std::move(rows);
        } else if (const auto* object = std::get_if<pres::edit::ObjectItem>(&item.kind)) {
            out["kind"] = kind_name(object->kind);
        } else {
            // Reached by whatever is not a shape, a table or an object, so a new item type would
            // also be printed as a group until it has its own branch.
            out["kind"] = "group";
        }
        items.push_back(std::move(out));
    }
    // A flat list of the same texts that items carries, in a different order: first the shapes,
    // then the table cells row by row, wherever they stand among the items.
    nlohmann::json texts = nlohmann::json::array();
    for (const auto& shape : slide.shapes) texts.push_back(shape.text());
    for (const auto& table : slide.tables)
        for (const auto& row : table.rows)
            for (const auto& cell : row.cells) texts.push_back(cell.text());
    return {{"part", slide.part},   {"id", slide.id},       {"layout", slide.layout}, {"hidden", slide.hidden},
            {"notes", slide.notes}, {"texts", std::move(texts)}, {"items", std::move(items)}};
}

int run_pptx(Args args) {
    if (args.size() < 2) return usage(usage_text);
    const std::string& name = args[0];
    // Handled before the input check below because the argument of "new" is an output that need
    // not exist yet. subspan(1) drops the name, so run_pptx_new sees OUT first.
    if (name == "new" && (args.size() == 2 || (args.size() == 3 && args[2] == "--force"))) return run_pptx_new(args.subspan(1));
    if (int refused = refuse_inputs({args[1]})) return refused;
    // The script is checked together with the presentation, before run_pptx_edit takes its lock or
    // opens either one.
    if (name == "edit" && args.size() == 5)
        if (int refused = refuse_inputs({args[4]})) return refused;
    if (name == "edit" && args.size() == 5 && args[3] == "--script") return run_pptx_edit(args.subspan(1));
    if (name == "resave" && args.size() == 3) {
        // Taken before the input is opened and held until the return, so when IN and OUT are the
        // same file the read and the save fall under one lock.
        const auto lock = lock_output(args[2]);
        if (!lock) return 1;
        auto presentation = pres::Presentation::open(args[1]);
        if (!presentation) return report(naming(args[1], presentation.error()));
        if (auto saved = presentation->save(args[2]); !saved) return report(saved.error());
        return 0;
    }
    // Only issues and dump remain, and both take just FILE; an edit or resave with the wrong
    // number of arguments stops here too.
    if (args.size() != 2) return usage(usage_text);
    auto presentation = pres::Presentation::open(args[1]);
    if (!presentation) return report(naming(args[1], presentation.error()));
    // Issues that are found do not change the exit code: it is 0 once the file could be opened.
    if (name == "issues") {
        for (const auto& issue : presentation->issues) fmt::print("{}\n", issue);
        return 0;
    }
    if (name == "dump") {
        nlohmann::json slides = nlohmann::json::array();
        for (const auto& slide : presentation->views) slides.push_back(slide_json(slide));
        nlohmann::json layouts = nlohmann::json::array();
        for (const auto& layout : presentation->layouts())
            layouts.push_back({{"part", layout.part}, {"name", layout.name}, {"type", layout.type}});
        // Two numbers in braces become a JSON array, since an object would need pairs that start
        // with a string; slide_size is thus printed as [first, second].
        const nlohmann::json out{{"slide_size", {presentation->slide_size.first, presentation->slide_size.second}},
                                 {"layouts", std::move(layouts)},
                                 {"slides", std::move(slides)}};
        // Replace, not throw, on text the file stored as broken UTF-8.
        fmt::print("{}\n", out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
        return 0;
    }
    return usage(usage_text);
}

const CommandRegistrar registrar{{"pptx", "inspect, create, edit and resave PPTX presentations", &run_pptx}};

} // namespace
} // namespace cli
