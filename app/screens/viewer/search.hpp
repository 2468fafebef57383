// Find-in-document state of the viewer: the query, the running job, the
// pages with matches and the current one. A finished search installs its
// hits only while the query is still the one it searched for, so an edit
// during a slow search never leaves the old query's hits behind.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/jobs/job_handle.hpp"
#include "app/screens/viewer/layout.hpp"
#include "app/ui/colour.hpp"
#include "core/pdf/pdf_engine.hpp"

namespace app::viewer {

struct SearchResult {
    std::string query; // the text the job searched for
    std::vector<core::pdf::SearchHit> hits;
};

struct Search {
    std::optional<jobs::JobHandle<SearchResult>> job;
    std::string query;
    std::vector<core::pdf::SearchHit> hits;
    std::size_t current = 0;
    bool open = false;
    bool focus_request = false;

    void open_bar();
    // Lets a running job go; the query and the current index stay.
    void close();
    // The page of the hit `current` moves to, or none without hits.
    std::optional<std::size_t> next();
    std::optional<std::size_t> previous();
    // A finished job's result: the first hit's page when its hits were installed.
    std::optional<std::size_t> install(SearchResult result);
};

// The fill of a hit's rectangles: premultiplied, the current hit in the accent at alpha 115.
ui::Premultiplied highlight_colour(bool current, bool dark);

// A hit rectangle on screen for a page drawn at `page_min`, `zoom` and `rotation`.
Box highlight_box(const core::pdf::Rect& rect, Size page, float zoom, Rotation rotation, float page_min_x,
                  float page_min_y);

} // namespace app::viewer
