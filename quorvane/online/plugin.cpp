/*
 * Wires the online session into the application: its two resources, the systems that poll the
 * relay, take up a start and draw the overlay, and the two menu cards. In an update the relay is
 * polled before the shot pipeline's view of the session is refreshed, and that view before the
 * shot systems read it. On the menu, a launch from the page ends up in the menu's request, and the
 * side card leads to the set-up screen.
 */
#include "quorvane/online/plugin.hpp"

#include "quorvane/menu/launch.hpp"
#include "quorvane/online/hud.hpp"
#include "quorvane/online/page.hpp"
#include "quorvane/online/systems.hpp"
#include "quorvane/play/actions.hpp"
#include "quorvane/play/keyboard.hpp"
#include "quorvane/play/sources.hpp"
#include "quorvane/play/start.hpp"
#include "quorvane/shell/app_state.hpp"

namespace quorvane::online {

void online_main_card(menu::MenuParams& p, menu::MenuRequest& request) {
  std::optional<SelectedCourse> course;
  // The index is checked against the library's size, so a selection past its end counts as no
  // course and the page gets an empty optional.
  if (const auto index = p.selected_index(); index && *index < p.lib.courses.size()) {
    const auto& [name, folder] = p.lib.courses[*index];
    course = SelectedCourse{name, folder, 0};
  }
  if (auto start = online_panel(p.world.resource_mut<Net>(), p.settings, course, p.gen,
                                p.world.resource<generate::Backend>())) {
    request.online_start = PendingStart{PendingStart::CourseFolder{start->folder}};
  }
}

void online_side_card(menu::MenuParams& p, menu::MenuRequest& request) {
  if (!menu::online_game_card(p, p.online.hosting)) return;
  p.state.online_host = true;
  request.go_to = menu::MenuGoto{menu::MenuScreen::Setup, 0};
}

void OnlinePlugin::build(engine::App& app) const {
  using namespace engine;
  app.init_resource<Net>();
  app.init_resource<PlayOnline>();

  app.add_systems(Update, &net_poll);
  // The shot sources and the shot start read the session's view; it is
  // refreshed once the relay's events are in.
  app.add_systems(Update, SystemConfig(&sync_play_online)
                              .after(&net_poll)
                              .before(&play::poll_launch_monitor)
                              .before(&play::keyboard)
                              .before(&play::run_actions)
                              .before(&play::start_shot));
  // Running after the poll lets a start that arrives in this update be taken up in the same one.
  app.add_systems(Update, SystemConfig(&net_start).run_if(in_state(AppState::Menu)).after(&net_poll));
  app.add_systems(Update, make_in_game_condition(SystemConfig(&pointer_flag).before(&play::keyboard)));
  app.add_systems(GuiPass, make_hud_shown_condition(make_in_game_condition(SystemConfig(&net_hud))));

  // The cards are set only if the menu's page contents exist by now, so that resource has to be
  // created before this plugin is built.
  if (auto* contents = app.world().try_resource_mut<menu::PageContents>()) {
    contents->online_main = online_main_card;
    contents->online_side = online_side_card;
  }
}

}  // namespace quorvane::online
