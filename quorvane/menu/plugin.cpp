/*
 * Creates the resources the menu works on, registers four page contents, and schedules the
 * navigation, backdrop and enter/exit systems around `AppState::Menu`.
 */
#include "quorvane/menu/plugin.hpp"

#include "quorvane/menu/add_course.hpp"
#include "quorvane/menu/backdrop.hpp"
#include "quorvane/menu/history_page.hpp"
#include "quorvane/menu/library_ui.hpp"
#include "quorvane/menu/nav.hpp"
#include "quorvane/menu/settings_page.hpp"
#include "quorvane/menu/system.hpp"
#include "quorvane/shell/app_state.hpp"

namespace quorvane::menu {

void MenuPlugin::build(engine::App& app) const {
  using namespace engine;
  app.init_resource<library::Library>();
  app.init_resource<MenuState>();
  app.init_resource<MenuNav>();
  app.init_resource<Backdrop>();
  app.init_resource<theme::ThemeState>();
  app.init_resource<OnlineStatus>();
  // The generator's services; tests put their local servers in its place.
  if (!app.world().has_resource<generate::Backend>()) {
    generate::Backend backend = generate::default_backend();
    // The log is picked up only if its resource exists by now, so it has to be inserted before
    // this plugin is built for the default backend to have one.
    if (const auto* log = app.world().try_resource<engine::Log>()) backend.log = *log;
    app.insert_resource(std::move(backend));
  }
  // The practice and online contents are not set here; `page_frame` draws no card for an empty
  // one, and `practice_rail` draws nothing without a `practice_mode` accessor.
  PageContents contents;
  contents.add_course_folders = library::folders_card;
  contents.add_course_gen = add_course_card;
  contents.history = history_content;
  contents.settings_tab = settings_card;
  app.insert_resource(std::move(contents));

  app.add_systems(Update, group(nav_input, backdrop_update).run_if(in_state(AppState::Menu)));
  app.add_systems(OnEnter(AppState::Menu), group(backdrop_on_enter_menu, on_enter_menu));
  app.add_systems(OnExit(AppState::Menu), backdrop_on_exit_menu);
}

}  // namespace quorvane::menu
