// What the editor screen drives a document body through, whichever body it
// is (rich or plain text): one frame of drawing, dirty tracking, zoom, find
// and replace, and the text for counting and transliteration.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/document/edit.hpp"

namespace app::ui {
class Ui;
}
namespace app::i18n {
struct I18n;
}

namespace app::editor {

inline constexpr float min_zoom = 0.5f;
inline constexpr float max_zoom = 3.0f;
float clamp_zoom(float zoom);

class EditorBody {
public:
    virtual ~EditorBody() = default;

    virtual void ui(ui::Ui& ui, const i18n::I18n& i18n) = 0;
    virtual bool is_dirty() const = 0;
    virtual void mark_saved() = 0;
    virtual core::document::edit::TextStats stats() = 0;
    virtual float zoom() const = 0;
    // Bounded to min_zoom..max_zoom; switches fitting off.
    virtual void set_zoom(float zoom) = 0;
    // (current hit, hit count).
    virtual std::pair<std::size_t, std::size_t> search(std::string_view query,
                                                       const core::document::edit::SearchOptions& options) = 0;
    virtual void step_search(bool forward) = 0;
    virtual void reveal_current() = 0;
    virtual void replace_current(std::string_view replacement) = 0;
    virtual std::size_t replace_all(std::string_view replacement) = 0;
    virtual void clear_search() = 0;
    virtual std::string plain_text() const = 0;
    virtual bool read_only() const = 0;

    // The edit counter: it only grows, by one per change (undo and redo included).
    virtual std::uint64_t edit_count() const = 0;
    // A save that copied the document at `count` marks exactly that state
    // saved: edits made while the save ran keep the body dirty.
    virtual void mark_saved_at(std::uint64_t count) = 0;
};

} // namespace app::editor
