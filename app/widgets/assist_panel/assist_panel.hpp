// The writing assistant's side panel: fetches the service's offer once, lets
// the user pick an operation, a language and an instruction for the text the
// host has selected, streams the written text into a preview and hands the
// finished text back as Replace or Insert below. It never touches the
// document: the host carries out what `show` returns. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/account/account_task.hpp"
#include "core/assist/assist.hpp"

namespace app::context {
class AppCtx;
}
namespace app::ui {
class Ui;
}

namespace app::widgets::assist_panel {

using core::assist::Editor;
using core::assist::Operation;
using core::assist::Status;
using core::assist::Usage;
using core::assist::WriteIssue;
using core::assist::WriteOutcome;

struct AssistApply {
    struct Replace {
        std::string text;
    };
    struct InsertBelow {
        std::string text;
    };
    std::variant<Replace, InsertBelow> value;
};

// The text one write streams in. Each write has its own, so a stopped write
// that delivers one more piece writes where nobody looks any more.
struct Preview {
    std::mutex mutex;
    std::string text;
};

struct Result {
    struct Ready {
        std::string text;
    };
    struct Refused {
        std::string reason;
        std::string resets_at;
    };
    struct Failed {
        std::string message;
    };
    std::variant<Ready, Refused, Failed> value;
};

// "assist.op_continue" and the like.
std::string operation_key(Operation operation);
std::string remaining_text(const context::AppCtx& ctx, const Usage& usage);
// The issue's label key, for the issues the panel names in words.
std::optional<std::string> issue_key(WriteIssue issue);

class AssistPanel {
public:
    explicit AssistPanel(Editor editor) : editor(editor) {}

    // Draws the panel for `selection`; the user's choice in the frame of the
    // click. `revision` changes whenever the host's selection text does: the
    // characters are counted again only then (none: every frame).
    std::optional<AssistApply> show(ui::Ui& ui, context::AppCtx& ctx, std::string_view selection,
                                    std::optional<std::uint64_t> revision = std::nullopt);
    void clear_preview();
    std::string preview_text() const;
    bool writing() const { return write_task.running(); }

    Editor editor;
    bool status_requested = false;
    account::AccountTask<Status> status_task;
    std::optional<Status> status;
    std::optional<Usage> usage;
    std::optional<Operation> operation;
    std::string instruction;
    std::string language;
    account::AccountTask<WriteOutcome> write_task;
    std::shared_ptr<Preview> preview = std::make_shared<Preview>();
    std::optional<Result> result;

private:
    void poll(context::AppCtx& ctx);
    void start(context::AppCtx& ctx, core::assist::WriteRequest request);
    void stop();
    std::optional<WriteIssue> issue_for(std::string_view selection, std::optional<std::uint64_t> revision);

    // What the last frame measured of the selection, and the issue it gave.
    struct Measured {
        std::uint64_t revision = 0;
        std::optional<Operation> operation;
        std::string instruction;
        std::size_t chars = 0;
        bool blank = true;
        std::optional<WriteIssue> issue;
    };
    std::optional<Measured> m_measured;
};

// A right-hand column `default_points` wide beside `main`, resized by
// dragging its left edge; `id` keeps its width between frames.
void with_side_panel(ui::Ui& ui, std::string_view id, float default_points, const std::function<void()>& main,
                     const std::function<void()>& side);

} // namespace app::widgets::assist_panel
