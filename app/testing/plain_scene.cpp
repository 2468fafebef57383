/*
 * Runs a PlainEditor over one file and publishes its state as probes on each frame. The first
 * frame reads the environment and loads the file; from then on each frame handles the shortcuts,
 * draws the bar, the body and the status line, and then collects the figures, so that they reflect
 * what was just drawn. If the file cannot be read there is no editor, and just the state probe
 * with the error is left. Saving encodes the text, writes it, and only then marks the revision as
 * saved.
 */
#include "app/testing/plain_scene.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>
#include <nlohmann/json.hpp>

#include "app/editor/plain/plain_editor.hpp"
#include "app/i18n/i18n.hpp"
#include "app/ui/ui.hpp"
#include "core/document/io.hpp"
#include "core/text/decode.hpp"
#include "core/text/encode.hpp"

namespace app::testing {
namespace {

namespace fs = std::filesystem;
using editor::plain::PlainEditor;

// Larger texts open read-only, in the lines view.
constexpr std::uintmax_t large_text = 20u << 20;

std::string variable(const char* name) {
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    // Unset and empty therefore look the same to the callers.
    const char* value = std::getenv(name);
    return value ? value : "";
}

class PlainScene final : public platform::WindowHooks {
public:
    void frame(ui::Ui& ui) override {
        // Loading waits for the first frame, so constructing the scene touches neither the file
        // nor the environment.
        if (!m_started)
            start();
        ImGuiIO& io = ImGui::GetIO();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(236, 239, 243, 255));
        ImGui::Begin("plain-scene", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBringToFrontOnFocus);
        // Begin has already used the colour, so it is popped here and does not reach the child
        // window of the body.
        ImGui::PopStyleColor();
        // The error is copied before show() runs, so a save that fails during this frame appears
        // in the probe of the next one.
        nlohmann::json state{{"ready", m_editor.has_value()}, {"error", m_error}};
        if (m_editor)
            show(ui, state);
        ui.probes().record({"plain.state", ui::Role::Panel, state.dump(), {0, 0, io.DisplaySize.x, io.DisplaySize.y}});
        ImGui::End();
    }

    bool close_requested() override { return true; }

private:
    void start() {
        // Set before anything can fail: an unreadable file is tried once, not on each frame.
        m_started = true;
        m_path = variable("RAVILO_TEST_DOC");
        std::ifstream in(m_path, std::ios::binary);
        if (!in) {
            m_error = "cannot read " + m_path.string();
            return;
        }
        // The extra parentheses keep this from being parsed as a function declaration.
        std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::byte> bytes(raw.size());
        std::memcpy(bytes.data(), raw.data(), raw.size());
        core::text::Decoded decoded = core::text::decode(bytes);
        // Measured in bytes and before the bytes are moved into the editor. The comparison is
        // strict: a file of exactly 20,971,520 bytes stays editable, one byte more makes it
        // read-only.
        const bool read_only = bytes.size() > large_text;
        m_editor.emplace(std::move(decoded.text), decoded.file_encoding(), std::move(bytes), read_only, 1);
        // extension() keeps its dot, so "notes.csv" gives ".csv" and then "csv". The check matters
        // because substr(1) throws on an empty string.
        const std::string extension = m_path.has_extension() ? m_path.extension().string().substr(1) : "";
        m_editor->monospace = editor::plain::monospace_for_extension(extension);
        m_editor->delimiter = editor::plain::delimiter_for_extension(extension);
        m_editor->table_preview = variable("RAVILO_TEST_TABLE") == "1";
        m_query = variable("RAVILO_TEST_FIND");
        m_replacement = variable("RAVILO_TEST_REPLACE");
        m_options.regex = variable("RAVILO_TEST_REGEX") == "1";
        // A query from the environment opens the find row at once. Otherwise Ctrl+F opens it, and
        // nothing closes it again.
        m_find_open = !m_query.empty();
    }

    void show(ui::Ui& ui, nlohmann::json& state) {
        PlainEditor& body = *m_editor;
        ui::KeyEvents& keys = ui.keys();
        if (keys.take_combination(ui::Key::F, ui::Mods::Ctrl)) {
            m_find_open = true;
            m_focus_query = true;
        }
        if (keys.take_combination(ui::Key::S, ui::Mods::Ctrl))
            save();
        // The bar.
        if (ImGui::Button(body.wrap ? "Wrap: on" : "Wrap: off"))
            body.wrap = !body.wrap;
        // Recorded after the toggle, so the probe already tells the new state while the button
        // still shows the old caption for this frame.
        record(ui, "plain.wrap", ui::Role::Button, body.wrap ? "on" : "off");
        if (m_find_open) {
            ImGui::SameLine();
            // Keyboard focus goes to the next widget submitted, so this must come just before the
            // query field. The flag is cleared at once; left set, it would pull the focus back on
            // each frame.
            if (m_focus_query) {
                ImGui::SetKeyboardFocusHere();
                m_focus_query = false;
            }
            ImGui::SetNextItemWidth(ui.px(200));
            ImGui::InputText("##query", &m_query);
            record(ui, "plain.find.query", ui::Role::TextField, m_query);
            // Runs on each frame while the row is open, with the query as just edited. A change of
            // the regex box below is picked up on the next frame.
            const auto [current, count] = body.search(m_query, m_options);
            ImGui::SameLine();
            if (ImGui::Button("Next"))
                body.step_search(true);
            record(ui, "plain.find.next", ui::Role::Button, "next");
            ImGui::SameLine();
            // The index counts from zero and is shown from one: index 0 of 3 matches reads "1 /
            // 3", and no matches read "0 / 0". Both values were fetched before the Next button, so
            // a step shows up one frame later.
            ImGui::TextUnformatted(fmt::format("{} / {}", count ? current + 1 : 0, count).c_str());
            ImGui::SameLine();
            ImGui::Checkbox("Regex", &m_options.regex);
            ImGui::SameLine();
            ImGui::SetNextItemWidth(ui.px(160));
            ImGui::InputText("##replacement", &m_replacement);
            ImGui::SameLine();
            if (ImGui::Button("Replace all"))
                m_replaced = body.replace_all(m_replacement);
            record(ui, "plain.find.replace_all", ui::Role::Button, "replace all");
        }
        // The body, then the status line below it.
        const float status = ImGui::GetFrameHeightWithSpacing();
        ImGui::BeginChild("body", ImVec2(0, ImGui::GetContentRegionAvail().y - status), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
        body.ui(ui, m_i18n);
        ImGui::EndChild();
        // Indexed by the numeric value of the line ending, so the order here must match that of
        // the enum.
        static constexpr const char* endings[] = {"LF", "CRLF", "CR"};
        const std::string line =
            fmt::format("Revision {}{}  {}  {}", body.revision(), body.is_dirty() ? "  \u2022" : "",
                        endings[static_cast<int>(body.format().line_ending)], core::text::label(body.format()));
        ImGui::TextUnformatted(line.c_str());
        record(ui, "plain.status", ui::Role::Text, line);

        state["revision"] = body.revision();
        state["dirty"] = body.is_dirty();
        state["read_only"] = body.read_only();
        state["chars"] = body.lines().char_count();
        state["lines"] = body.lines().line_count();
        state["matches"] = body.matches().size();
        state["current"] = body.current_match();
        state["replaced"] = m_replaced;
        state["saved"] = m_saved;
        state["wrap"] = body.wrap;
        state["caret"] = body.view().state().caret;
        state["focused"] = body.view().focused();
        if (const auto first = body.view().first_visible())
            state["first_visible"] = *first;
        if (const auto line_first = body.first_line_in_view())
            state["first_line"] = *line_first;
        if (body.table_preview && body.delimiter) {
            // Holds the number of cells in each row: rows of 3, 3 and 2 cells give [3,3,2]. The
            // text of the first row is added only if there is one, since front() needs a non-empty
            // table.
            nlohmann::json cells = nlohmann::json::array();
            for (const auto& row : body.table())
                cells.push_back(row.size());
            state["table"] = cells;
            if (!body.table().empty())
                state["table_first"] = body.table().front();
        }
        // The first line's rows as laid out, and the first character's place.
        const auto first_rows = body.view().rects(0, body.lines().line_chars(0));
        state["line_rows"] = first_rows.size();
        // Ends as the rightmost edge among the rows, or 0 when the line has no rectangles.
        float right = 0;
        for (const auto& rect : first_rows)
            right = std::max(right, rect.x1);
        state["line_right"] = right;
        // The caret's place before the first character: a click there puts the caret at the start.
        if (const auto start = body.view().caret_rect(0))
            ui.probes().record({"plain.char.0", ui::Role::Text, "", *start});
        const auto& matches = body.matches();
        // At most 64 matches get a probe, plain.match.0 to plain.match.63. One without rectangles
        // is skipped and the others keep their index, so the numbers can have gaps.
        for (std::size_t m = 0; m < matches.size() && m < 64; ++m) {
            const auto rects = body.view().rects(matches[m].start, matches[m].end);
            if (!rects.empty())
                ui.probes().record({fmt::format("plain.match.{}", m), ui::Role::Text,
                                    m == body.current_match() ? "current" : "other", rects.front()});
        }
    }

    // Takes the rectangle of the last ImGui item, so it must be called right after the widget it
    // describes, before another is submitted.
    void record(ui::Ui& ui, std::string id, ui::Role role, std::string label) {
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        ui.probes().record({std::move(id), role, std::move(label), {min.x, min.y, max.x, max.y}});
    }

    void save() {
        PlainEditor& body = *m_editor;
        // The revision is taken together with the text to be written, and that same revision is
        // marked as saved at the end.
        const std::uint64_t revision = body.revision();
        auto bytes = core::text::encode_checked(body.text(), body.format());
        if (!bytes) {
            m_error = bytes.error().text();
            return;
        }
        const std::string target = variable("RAVILO_TEST_SAVE");
        if (auto written = core::document::write_atomically(target.empty() ? m_path : fs::path(target), *bytes);
            !written) {
            m_error = written.error().debug();
            return;
        }
        // Reached only after a complete write. A failed encoding or write returns earlier, leaving
        // the saved mark and the counter as they were.
        body.mark_saved_at(revision);
        ++m_saved;
    }

    bool m_started = false;
    fs::path m_path;
    std::optional<PlainEditor> m_editor;
    i18n::I18n m_i18n{"en"};
    std::string m_error;
    std::string m_query, m_replacement;
    core::document::edit::SearchOptions m_options;
    bool m_find_open = false;
    bool m_focus_query = false;
    std::size_t m_replaced = 0;
    int m_saved = 0;
};

} // namespace

std::unique_ptr<platform::WindowHooks> make_plain_scene() { return std::make_unique<PlainScene>(); }

} // namespace app::testing
