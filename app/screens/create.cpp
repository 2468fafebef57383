/*
 * Maps a route value to the screen that shows it and hands ownership to the caller. The switch
 * either builds the screen directly or asks a route's own function for it, and a value matching no
 * case ends in the fatal check.
 */
#include "app/screens/screen.hpp"

#include "app/editor/plain/plain_editor.hpp"
#include "app/screens/ai/ai_screen.hpp"
#include "app/screens/ask/ask_screen.hpp"
#include "app/screens/editor/editor_screen.hpp"
#include "app/screens/home/home_screen.hpp"
#include "app/screens/languages/languages_route.hpp"
#include "app/screens/models/models_route.hpp"
#include "app/screens/ocr/ocr_screen.hpp"
#include "app/screens/papers/papers_screen.hpp"
#include "app/screens/profile/profile_screen.hpp"
#include "app/screens/settings/settings_screen.hpp"
#include "app/screens/task/convert_flow.hpp"
#include "app/screens/task/task_screen.hpp"
#include "app/screens/task/tools_flow.hpp"
#include "app/screens/translate/text_translate_route.hpp"
#include "app/screens/viewer/viewer_route.hpp"
#include "core/error/fatal_check.hpp"

namespace app::screens {

// One line per route.
std::unique_ptr<Screen> create(route::Route route) {
    using route::Route;
    // There is no default label, so a compiler that checks enum switches can point out a route
    // added without a case.
    switch (route.value()) {
    case Route::Home: return std::make_unique<home::HomeScreen>();
    case Route::Viewer: return std::make_unique<viewer::ViewerRoute>();
    // The editor screen receives the factory function itself; no plain editor is built here.
    case Route::Editor: return std::make_unique<editor::EditorScreen>(app::editor::plain::make_plain_editor);
    case Route::Ocr: return std::make_unique<ocr::OcrScreen>();
    // Convert and Tools share `TaskScreen` and differ only in the flow it is given to own.
    case Route::Convert: return std::make_unique<task::TaskScreen>(std::make_unique<convert::ConvertFlow>());
    case Route::Tools: return std::make_unique<task::TaskScreen>(std::make_unique<tools::ToolsFlow>());
    // The two text routes share one class; the flag is true for transliteration.
    case Route::TextTranslate: return std::make_unique<translate::TextTranslateRoute>(false);
    case Route::Transliterate: return std::make_unique<translate::TextTranslateRoute>(true);
    case Route::Papers: return std::make_unique<papers::PapersScreen>();
    case Route::Ai: return std::make_unique<ai::AiScreen>();
    case Route::Ask: return std::make_unique<ask::AskScreen>();
    case Route::Models: return models::route_screen();
    case Route::Languages: return languages::route_screen();
    case Route::Settings: return std::make_unique<settings::SettingsScreen>();
    case Route::Profile: return std::make_unique<profile::ProfileScreen>();
    }
    core::fatal_check_failed("every route has its screen");
}

} // namespace app::screens
