/*
 * Checks the routing table and the file-driven choices built on it. The table tests walk routes
 * and sections by number and compare names, grouping, keys and glyphs with literal values, so a
 * reordered or added route has to be entered here too. The file tests write a small file into a
 * temporary folder through file_named, which takes its bytes from content_for, and then ask which
 * routes are suggested, which one opens the file and whether a screen keeps it when dropped. The
 * last test builds the screen of each route and expects it to start with no unsaved changes.
 */
#include "app/route/route.hpp"

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/screens/screen.hpp"
#include "tests/support/office_package.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using app::route::Route;
using app::route::Section;

// A small file whose first bytes are what its extension promises, since the
// kind detection believes bytes before names.
std::string content_for(std::string_view name) {
    using test_support::zip_of;
    // The extension is compared as written, so only lower-case names get their own bytes. A name
    // without a dot gives an empty extension and reaches the last return.
    const auto ext = std::filesystem::path(name).extension().string();
    const std::string types = "[Content_Types].xml";
    if (ext == ".pdf")
        return "%PDF-1.4\n%%EOF\n";
    // The length is passed because the bytes contain NULs, at which a plain C string would stop: 8
    // + 4 + 8 = 20. The literal is split after \x10 since the D that follows is a hex digit and
    // would be read into the escape.
    if (ext == ".djvu")
        return std::string("AT&TFORM\0\0\0\x10" "DJVUINFO", 20);
    // Sixteen bytes: the 8-byte PNG signature, a 4-byte chunk length of 13 and the chunk name
    // IHDR. There is no image data, so this serves detection but not decoding.
    if (ext == ".png")
        return std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // The 8-byte compound file signature padded with 504 zeros to 512 bytes, the size of a
    // compound file header.
    if (ext == ".doc")
        return std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0');
    // The three Office Open XML kinds are all zips with a content types entry, so the name of the
    // main part is what tells them apart.
    if (ext == ".docx")
        return zip_of({{types, "<Types/>"}, {"word/document.xml", "<w:document/>"}});
    if (ext == ".xlsx")
        return zip_of({{types, "<Types/>"}, {"xl/workbook.xml", "<workbook/>"}});
    if (ext == ".pptx")
        return zip_of({{types, "<Types/>"}, {"ppt/presentation.xml", "<presentation/>"}});
    // OpenDocument files are zips too, but they state their kind in the mimetype entry.
    if (ext == ".ods")
        return zip_of({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}});
    if (ext == ".odp")
        return zip_of({{"mimetype", "application/vnd.oasis.opendocument.presentation"}});
    if (ext == ".txt")
        return "sample text";
    // Shared by .traineddata, unknown and missing extensions. The bytes are the same for all
    // three, so a different answer for uzb.traineddata can come only from its name.
    return std::string("\x11\0\0\0\x01\x02\x03\0\0\x7f", 10);
}

// The stream is a temporary that closes at the end of its statement, so the file is complete
// before the path is returned. Binary mode keeps the line ends in the signatures unchanged.
std::filesystem::path file_named(const test_support::TempDir& dir, std::string_view name) {
    auto path = dir / name;
    std::ofstream(path, std::ios::binary) << content_for(name);
    return path;
}

// Copies the names into owned strings, so a failed comparison prints readable route names in
// order.
std::vector<std::string> names(const std::vector<Route>& routes) {
    std::vector<std::string> out;
    for (Route route : routes)
        out.emplace_back(route.name());
    return out;
}

// A row's position is the route's number, so the order of rows is part of what is tested.
TEST(Route, NumbersNamesAndSectionsFollowTheTable) {
    const std::vector<std::pair<std::string_view, Section::Value>> table = {
        {"home", Section::Home},        {"viewer", Section::Document},        {"editor", Section::Word},
        {"ocr", Section::Ocr},          {"convert", Section::Document},       {"tools", Section::Document},
        {"text_translate", Section::Translate}, {"transliterate", Section::Script}, {"papers", Section::Assistant},
        {"ai", Section::Assistant},     {"ask", Section::Assistant},          {"models", Section::Settings},
        {"languages", Section::Settings}, {"settings", Section::Settings},    {"profile", Section::Settings},
    };
    // Fatal on purpose: the loop indexes the table up to Route::count and would run past its end
    // if a row were missing.
    ASSERT_EQ(table.size(), Route::count);
    for (std::uint8_t n = 0; n < Route::count; ++n) {
        const auto route = Route::from_number(n);
        ASSERT_TRUE(route);
        EXPECT_EQ(route->number(), n);
        EXPECT_EQ(route->name(), table[n].first);
        EXPECT_EQ(Section::of(*route), table[n].second) << route->name();
        EXPECT_EQ(app::route::all_routes[n], *route);
    }
    // Fifteen routes are numbered 0 to 14 and eight sections 0 to 7, so these are the first
    // numbers past each end and must give no value.
    EXPECT_FALSE(Route::from_number(15));
    EXPECT_FALSE(Section::from_number(8));
}

TEST(Route, KeysAndGlyphs) {
    EXPECT_EQ(Route(Route::TextTranslate).title_key(), "nav.text_translate");
    EXPECT_EQ(Route(Route::Tools).tab_key(), "tab.tools");
    EXPECT_EQ(Route(Route::Papers).description_key(), "nav.papers_hint");
    EXPECT_EQ(Route(Route::Ocr).description_key(), "nav.ocr_hint");
    EXPECT_EQ(Section(Section::Assistant).title_key(), "section.assistant");
    EXPECT_EQ(Route(Route::Home).glyph(), "\uE2C2");
    EXPECT_EQ(Route(Route::Profile).glyph(), "\uE4C4");
    EXPECT_EQ(Section(Section::Word).glyph(), "\uEB1E");
    EXPECT_EQ(Section(Section::Document).glyph(), "\uE702");
}

TEST(Section, HoldsItsRoutesInTabOrderAndOpensOnTheFirst) {
    const std::vector<std::pair<Section::Value, std::vector<std::string>>> table = {
        {Section::Home, {"home"}},
        {Section::Translate, {"text_translate"}},
        {Section::Script, {"transliterate"}},
        {Section::Word, {"editor"}},
        {Section::Document, {"viewer", "tools", "convert"}},
        {Section::Ocr, {"ocr"}},
        {Section::Assistant, {"papers", "ask", "ai"}},
        {Section::Settings, {"settings", "languages", "models", "profile"}},
    };
    // Collects route numbers over all sections. The rows hold 1+1+1+1+3+1+3+4 = 15 routes, and a
    // set of that size shows that no route is left without a section.
    std::set<std::uint8_t> seen;
    for (const auto& [section, routes] : table) {
        const Section s(section);
        const auto held = s.routes();
        EXPECT_EQ(names({held.begin(), held.end()}), routes) << s.name();
        EXPECT_EQ(s.first_route().name(), routes.front());
        EXPECT_EQ(s.has_tabs(), routes.size() > 1);
        for (Route route : held) {
            EXPECT_EQ(Section::of(route), s);
            seen.insert(route.number());
        }
    }
    EXPECT_EQ(seen.size(), Route::count);
}

TEST(Route, SuggestionsAreTheAcceptingTaskRoutesInCandidateOrder) {
    test_support::TempDir dir;
    // The expected lists are ordered, so a route that moves fails as well as one that is lost. The
    // PDF and PNG rows differ only in ask, which the picture does not get.
    const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
        {"a.pdf", {"viewer", "ocr", "convert", "tools", "text_translate", "ask"}},
        {"a.docx", {"editor", "convert", "text_translate", "ask"}},
        {"a.png", {"viewer", "ocr", "convert", "tools", "text_translate"}},
        {"a.txt", {"editor", "convert", "text_translate", "ask"}},
        {"uzb.traineddata", {"models"}},
        {"noextension", {}},
        {"a.unknownext", {}},
    };
    for (const auto& [name, routes] : table)
        EXPECT_EQ(names(Route::suggestions_for(file_named(dir, name))), routes) << name;
}

TEST(Route, OpeningPicksTheScreenThatShowsTheFile) {
    test_support::TempDir dir;
    const std::vector<std::pair<std::string, std::optional<Route::Value>>> table = {
        {"a.xlsx", Route::Editor}, {"a.pptx", Route::Editor},        {"a.ods", Route::Viewer},
        {"a.odp", Route::Viewer},  {"a.doc", Route::Editor},         {"a.djvu", Route::Viewer},
        {"a.pdf", Route::Viewer},  {"a.docx", Route::Editor},        {"a.txt", Route::Editor},
        {"a.png", Route::Viewer},  {"uzb.traineddata", Route::Models}, {"a.unknownext", std::nullopt},
    };
    for (const auto& [name, route] : table) {
        const auto opened = Route::opening(file_named(dir, name));
        EXPECT_EQ(opened.has_value(), route.has_value()) << name;
        // The values are compared only when both exist. If just one does, the check above has
        // already failed and reading the empty one would be undefined.
        if (opened && route) {
            EXPECT_EQ(opened->name(), Route(*route).name()) << name;
        }
    }
    // This path is never written, so opening has to answer with no route for a file that does not
    // exist.
    EXPECT_FALSE(Route::opening(dir / "missing.bin"));
}

TEST(Route, KeepsDrop) {
    test_support::TempDir dir;
    // Keeping a drop is a separate question from opening: a.ods opens in the viewer but stays when
    // dropped on the editor, while the viewer does not keep a.pdf even though it is the screen
    // that opens it.
    const std::vector<std::tuple<Route::Value, std::string, bool>> table = {
        {Route::Editor, "a.ods", true},  {Route::Editor, "a.docx", true}, {Route::Editor, "a.pdf", false},
        {Route::Ocr, "a.png", true},     {Route::Ocr, "a.docx", false},   {Route::Convert, "a.txt", true},
        {Route::Ai, "a.pdf", false},     {Route::Ai, "a.txt", false},     {Route::Home, "a.pdf", false},
        {Route::Viewer, "a.pdf", false}, {Route::Models, "uzb.traineddata", true}, {Route::Tools, "noext", false},
    };
    for (const auto& [route, name, keeps] : table)
        EXPECT_EQ(Route::keeps_drop(route, file_named(dir, name)), keeps) << Route(route).name() << " " << name;
}

TEST(Screens, CreateGivesAScreenForEveryRouteWithNothingUnsaved) {
    for (Route route : app::route::all_routes) {
        const auto screen = app::screens::create(route);
        // Fatal, because the next line dereferences the screen.
        ASSERT_NE(screen, nullptr) << route.name();
        EXPECT_FALSE(screen->has_unsaved_changes()) << route.name();
    }
}

} // namespace
