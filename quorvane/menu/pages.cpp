/*
 * Lays out the framed menu pages and draws their shared header, back button and launch-monitor
 * pill. `page_frame` derives a `CardArea` from the page rectangle, takes card positions from the
 * small geometry functions, and lets `card` call the content registered in `PageContents`.
 * Navigation is only recorded in the `MenuRequest`, so the current page is still drawn to its end
 * in the frame that leaves it.
 */
#include "quorvane/menu/pages.hpp"

#include <algorithm>

#include "quorvane/menu/settings_page.hpp"
#include "quorvane/menu/system.hpp"
#include "quorvane/play/sources.hpp"

namespace quorvane::menu {

namespace {

// A card over `r` when its content is registered; its content height is
// kept for the next frame under `id`.
void card(MenuParams& p, MenuRequest& request, std::string_view id, Rect r, const CardContent& content) {
  // A page whose content was not registered gets no panel at all, not an empty one.
  if (!content) return;
  panel(id, r, 16, [&] { content(p, request); });
}

// Leaving the settings page by its back button: the file is saved, then a
// changed launch-monitor port takes effect.
void leave_settings(MenuParams& p) {
  // The save comes first, so the settings are written whether or not the port change then
  // succeeds; a failure only shows as a toast.
  p.save();
  if (Oc* oc = p.world.try_resource_mut<Oc>()) {
    if (auto moved = apply_port_change(p.state, p.settings, *oc); !moved) push_toast_owned(p.toasts, moved.error());
  }
}

}  // namespace

PageHeader page_header(MenuScreen screen) {
  switch (screen) {
    case MenuScreen::Practice: return {"Entraînement", "Practice & défis", true};
    case MenuScreen::Online: return {"Multijoueur", "En ligne", true};
    case MenuScreen::History: return {"Vos parties", "Historique", false};
    case MenuScreen::AddCourse: return {"Bibliothèque", "Ajouter un golf réel", false};
    case MenuScreen::Settings: return {"Configuration", "Réglages", true};
    default: return {"", "", true};
  }
}

CardArea card_area(Rect page) { return {page.x0 + 56, page.x1 - 56, page.y0 + 122, page.y1 - 40}; }

// The share applies up to the cap: a 1000 px area gives 360, a 1808 px one would give 651 and gets
// 430.
float practice_rail_width(const CardArea& a) { return std::min(0.36f * (a.right - a.left), 430.0f); }
float online_side_width(const CardArea& a) { return std::min(0.34f * (a.right - a.left), 420.0f); }

Rect history_card(const CardArea& a, float height) {
  const float w = std::min(a.right - a.left, 1300.0f);
  // The sum of both edges less the width, halved, centres the card: for an area from 56 to 1864, w
  // is 1300 and x is (1920 - 1300) / 2 = 310.
  const float x = (a.left + a.right - w) / 2;
  return {x, a.top, x + w, a.top + height};
}

// The 24 px gap is taken off before the split, so the right card gets the other 42 % of what is
// left.
float add_course_left_width(const CardArea& a) { return (a.right - a.left - 24) * 0.58f; }
float settings_rail_width(const CardArea& a) { return std::min(0.34f * (a.right - a.left), 400.0f); }
float settings_rail_height(const CardArea& a) { return std::min(a.available(), 528.0f); }

void page_frame(MenuParams& p, Rect page, MenuRequest& request) {
  const PageHeader header = page_header(p.state.screen);
  const CardArea a = card_area(page);
  const float A = a.available();
  const bool settings = p.state.screen == MenuScreen::Settings;
  // Must come before the back test, so that the port is remembered before `leave_settings` runs,
  // even if back is pressed on the first frame.
  if (settings) remember_port(p.state, p.settings);
  // `back_button` stands first in the test so that it is called, and drawn, even in a frame where
  // `nav.back` is set.
  if (back_button(page.x0, page.y0, header.kicker, header.title) || p.nav.back) {
    if (settings) leave_settings(p);
    request.go_to = MenuGoto{MenuScreen::Home, no_screen_byte};
  }
  if (header.pill && p.oc && launch_monitor_pill(a.right, page.y0 + 40, *p.oc).clicked) {
    request.go_to = MenuGoto{MenuScreen::Settings, 6};
  }
  const PageContents* contents = p.world.try_resource<PageContents>();
  if (!contents) return;
  switch (p.state.screen) {
    case MenuScreen::Practice: {
      practice_rail(p, a, page.y1);
      const float x = a.left + practice_rail_width(a) + 24;
      card(p, request, "practice_body", {x, a.top, a.right, a.top + card_height("practice_body", A, 260)},
           contents->practice_body);
      break;
    }
    case MenuScreen::Online: {
      const float side = online_side_width(a);
      card(p, request, "online_tab",
           {a.left, a.top, a.right - side - 24, a.top + card_height("online_tab", A, 260)}, contents->online_main);
      card(p, request, "online_side",
           {a.right - side, a.top, a.right, a.top + card_height("online_side", A, 200)}, contents->online_side);
      break;
    }
    case MenuScreen::History:
      card(p, request, "history", history_card(a, card_height("history", A, 160)), contents->history);
      break;
    case MenuScreen::AddCourse: {
      // Both cards share the taller content's height.
      const auto gen = stored_panel_height("gen"), folders = stored_panel_height("folders");
      std::optional<float> both;
      // With one card measured its height serves both; with 500 and 640 both get 640. With
      // neither, `both` stays empty and `panel_height` decides.
      if (gen || folders) both = std::max(gen.value_or(0.0f), folders.value_or(0.0f));
      const float h = panel_height(both, A, 300);
      const float G = add_course_left_width(a);
      card(p, request, "gen", {a.left, a.top, a.left + G, a.top + h}, contents->add_course_gen);
      card(p, request, "folders", {a.left + G + 24, a.top, a.right, a.top + h}, contents->add_course_folders);
      break;
    }
    case MenuScreen::Settings: {
      settings_rail(p, a, request);
      // The tab number is part of the id, so each tab keeps its own stored height.
      const std::string id = "settings_" + std::to_string(p.state.sub_page);
      const float stored = stored_panel_height(id).value_or(A);
      // The card is never shorter than the rail nor taller than the area: with A at 800 the rail
      // is 528, so a stored 300 becomes 528 and 1000 becomes 800. The inner max keeps the upper
      // bound from falling below the lower one, which `std::clamp` requires.
      const float h = std::clamp(stored, settings_rail_height(a), std::max(settings_rail_height(a), A));
      card(p, request, id, {a.left + settings_rail_width(a) + 24, a.top, a.right, a.top + h}, contents->settings_tab);
      break;
    }
    default: break;
  }
}

}  // namespace quorvane::menu
