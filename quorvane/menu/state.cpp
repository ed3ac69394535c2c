/*
 * Holds the menu rules that need no drawing. A page change sets `entered_at` to NaN, `stamp_entry`
 * replaces that with the clock on the next frame, and `page_progress` measures the animation from
 * there.
 */
#include "quorvane/menu/state.hpp"

#include <algorithm>
#include <cmath>

#include "common/format.hpp"

namespace quorvane::menu {

bool has_sub_page(MenuScreen screen) {
  return screen == MenuScreen::Setup || screen == MenuScreen::Settings;
}

std::string screen_debug_text(MenuScreen screen, std::uint8_t sub_page) {
  switch (screen) {
    case MenuScreen::Home: return "Home";
    case MenuScreen::Setup: return common::format("Setup({})", sub_page);
    case MenuScreen::Practice: return "Practice";
    case MenuScreen::Online: return "Online";
    case MenuScreen::History: return "History";
    case MenuScreen::AddCourse: return "AddCourse";
    case MenuScreen::Settings: return common::format("Settings({})", sub_page);
  }
  return "Home";
}

void apply_goto(MenuState& state, MenuGoto go_to) {
  // Has to run before `state.screen` is overwritten below, since it compares with the page being
  // left.
  if (go_to.sub_page == 0 && go_to.screen == MenuScreen::Setup && state.screen != MenuScreen::Setup) {
    state.scroll_to_selection = true;
  }
  const bool other_page = go_to.screen != state.screen;
  // Pages without a sub-page ignore a differing number, so asking for the current one does not
  // replay its animation.
  const bool other_sub = has_sub_page(go_to.screen) && go_to.sub_page != state.sub_page;
  if (other_page || other_sub) {
    state.screen = go_to.screen;
    state.sub_page = go_to.sub_page;
    state.entered_at = std::numeric_limits<double>::quiet_NaN();
  }
}

void enter_menu(MenuState& state, bool online_room_open) {
  state.quit_open = false;
  const MenuScreen target = online_room_open ? MenuScreen::Online : MenuScreen::Home;
  if (target != state.screen) {
    state.screen = target;
    state.entered_at = std::numeric_limits<double>::quiet_NaN();
  }
}

void stamp_entry(MenuState& state, double now) {
  if (std::isnan(state.entered_at)) state.entered_at = now;
}

float page_progress(const MenuState& state, double now) {
  if (state.capture_mode) return 1.0f;
  if (std::isnan(state.entered_at)) return 0.0f;
  // Halfway, at 0.14 s, u is 0.5 and the result is 1 - 0.125 = 0.875.
  const auto u = static_cast<float>(std::clamp((now - state.entered_at) / page_slide_seconds, 0.0, 1.0));
  const float v = 1.0f - u;
  return 1.0f - v * v * v;
}

void repair_selection(Settings& settings, std::size_t entry_count) {
  if (entry_count == 0) return;
  // The index is unsigned, so one comparison with the count is enough; a valid selection is kept.
  if (!settings.course || *settings.course >= entry_count) settings.course = 0;
}

void clamp_tee_rank(Settings& settings, std::size_t tee_choice_count) {
  if (!settings.course) return;
  if (settings.tee_rank >= tee_choice_count) {
    settings.tee_rank = tee_choice_count == 0 ? 0 : tee_choice_count - 1;
  }
}

float panel_height(std::optional<float> stored, float available, float minimum) {
  // Written as a negation so that NaN also falls back to the available height.
  if (!stored || !(*stored > 0.0f)) return available;
  // Taking the smaller value keeps the bounds ordered: with 300 available and a minimum of 400,
  // the panel gets 300.
  const float low = std::min(available, minimum);
  return std::clamp(*stored, low, std::max(low, available));
}

std::pair<std::uint8_t, std::uint8_t> veil_alphas(MenuScreen screen) {
  if (screen == MenuScreen::Home) return {197, 27};
  return {142, 115};
}

}  // namespace quorvane::menu
