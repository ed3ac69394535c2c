/*
 * Draws the trip window with Dear ImGui and turns its buttons into requests. On each call, hud
 * gets its strings from travel_hud_text, whose empty result means no window, then asks trip_place
 * for the room left by the other windows and lays the pieces out to fit. The window's size comes
 * from the previous frame. Clicks become flags on Travel, which travel_update later copies and
 * clears.
 */
#include "quorvane/travel/hud.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include <imgui.h>

#include "common/format.hpp"
#include "quorvane/ui/toasts.hpp"

namespace quorvane::travel {
namespace {

// Takes metres in both cases and converts only for display: 100 m reads "100 m" or, divided by
// 0.9144, "109 yd".
std::string distance_text(double metres, bool metric) {
  return metric ? common::format("{:.0} m", metres) : common::format("{:.0} yd", metres / 0.9144);
}

}  // namespace

std::optional<TravelHudText> travel_hud_text(const Travel& t, bool metric, Point2d flag) {
  if (t.phase == Phase::Idle) return std::nullopt;
  TravelHudText out;
  out.mode = t.cart ? "En voiturette" : "À pied";
  out.ball = "Balle ";
  out.ball_distance = distance_text(std::hypot(t.target.x - t.position.x, t.target.y - t.position.y), metric);
  out.flag = "Drapeau ";
  out.flag_distance = distance_text(std::hypot(flag.x - t.position.x, flag.y - t.position.y), metric);
  if (t.cart) {
    // The sign is dropped so that a negative speed shows as positive. At 5.2 m/s this gives "19
    // km/h" (18.72) or "11.6 mph" (11.63).
    const double v = std::abs(t.speed);
    out.speed = metric ? common::format("{:.0} km/h", v * 3.6) : common::format("{:.1} mph", v / 0.44704);
  }
  out.auto_button = t.auto_drive ? "Reprendre la main (T)" : "Trajet auto (T)";
  out.ready_button = "Je suis prêt (Entrée)";
  out.skip_button = "Passer (Espace)";
  out.controls = t.cart ? "Z/W : avancer · S : freiner, reculer · Q/A, D : tourner (ou flèches) · souris (clic "
                          "maintenu) : regarder · V : vue extérieure"
                        : "ZQSD/WASD ou flèches : marcher, tourner · souris (clic maintenu) : regarder · Maj : "
                          "presser le pas";
  return out;
}

// Each flag is OR-ed in, so a call without a click cannot erase a request still waiting for
// travel_update.
void travel_hud_clicks(Travel& t, bool auto_clicked, bool ready_clicked, bool skip_clicked) {
  t.want_auto = t.want_auto || auto_clicked;
  t.want_ready = t.want_ready || ready_clicked;
  t.want_skip = t.want_skip || skip_clicked;
}

// Tries two heights, the usual one first, and returns the first whose free span reaches min_width.
// When neither does, the wider span wins, and a tie keeps the usual height because the comparison
// is strict.
TripPlace trip_place(ImVec2 display, float panel_top, float height, std::span<const ui::Box> obstacles,
                     const std::optional<ui::Box>& ghost, float min_width) {
  float lowest = display.y - ui::window_gap;
  // A panel_top of 0 means there is no panel to clear; taken literally it would push the window
  // off the top.
  if (panel_top > 0.0f) lowest = std::min(lowest, panel_top - ui::window_gap);
  if (ghost) lowest = std::min(lowest, ghost->y0 - ui::window_gap);
  const float lo = ui::window_gap, hi = std::max(display.x - ui::window_gap, lo);
  const float centre = display.x * 0.5f;
  std::optional<TripPlace> best;
  // On a display 720 high the first candidate is 602, unless lowest is already above that; then
  // both candidates are the same.
  for (const float bottom : {std::min(display.y - hud_bottom_offset_px, lowest), lowest}) {
    const TripPlace place{bottom, ui::free_span(lo, hi, bottom - height, bottom, obstacles, centre, min_width)};
    if (place.span.width() >= min_width) return place;
    if (!best || place.span.width() > best->span.width()) best = place;
  }
  // The first pass always fills best, so this dereference is valid.
  return *best;
}

void hud(engine::ResMut<Travel> travel, engine::Res<Settings> settings, engine::Res<RoundRes> round,
         engine::OptRes<ui::HudLayout> layout) {
  if (ImGui::GetCurrentContext() == nullptr || round->hole >= round->holes.size()) return;
  const auto& pin = round->holes[round->hole].pin;
  const auto text = travel_hud_text(travel.read(), settings->metric, Point2d{pin[0], pin[1]});
  if (!text) return;
  const ImGuiIO& io = ImGui::GetIO();
  const ImGuiStyle& style = ImGui::GetStyle();
  // The room it may take, for its height in the last frame.
  const std::optional<ui::Box> drawn = ui::shown_window(hud_window_id);
  const std::vector<ui::Box> around =
      ui::shown_windows({ui::hole_panel_window, ui::lm_window, ui::minimap_window_name, ui::online_window,
                         ui::online_reopen_window, ui::practice_main_window, ui::practice_dispersion_window});
  constexpr float min_width = 300.0f;
  const TripPlace place = trip_place(io.DisplaySize, layout ? layout->panel_top : 0.0f, drawn ? drawn->height() : 120.0f,
                                     around, ui::shown_window(ui::ghost_window), min_width);
  const float width = drawn ? drawn->width() : place.span.width();
  const float centre = io.DisplaySize.x * 0.5f;
  // At the screen's middle when it fits there, else in the middle of its room.
  const bool middle = std::min(centre - place.span.x0, place.span.x1 - centre) * 2.0f >= width;
  const float x = middle ? centre : (place.span.x0 + place.span.x1) * 0.5f;
  ImGui::SetNextWindowPos(ImVec2(x, place.bottom), ImGuiCond_Always, ImVec2(0.5f, 1.0f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(std::max(place.span.width(), 1.0f), FLT_MAX));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing;
  bool auto_clicked = false;
  bool ready_clicked = false;
  bool skip_clicked = false;
  if (ImGui::Begin(hud_window_id, nullptr, flags)) {
    // Each piece on the line before it while the room allows, else on a
    // line of its own.
    const float start = ImGui::GetCursorPosX();
    const float right = start + std::max(place.span.width() - 2.0f * style.WindowPadding.x, 40.0f);
    bool first = true;
    // SameLine has to come before the test: it puts the cursor where the item would start, which
    // is what gets compared with the right edge. The first item of a row has nothing to follow.
    const auto place_next = [&](float item_width, float spacing) {
      if (!first) {
        ImGui::SameLine(0.0f, spacing);
        if (ImGui::GetCursorPosX() + item_width > right) ImGui::NewLine();
      }
      first = false;
    };
    // CalcTextSize measures at the current font size, so text drawn at another size is scaled: 40
    // wide at 13 becomes about 52 at 17.
    const auto label_width = [](const std::string& t, float size = 0.0f) {
      const float w = ImGui::CalcTextSize(t.c_str()).x;
      return size > 0.0f ? w * size / ImGui::GetFontSize() : w;
    };
    const auto gap = [&] {
      place_next(label_width("|"), -1.0f);
      ImGui::TextDisabled("|");
    };
    ImGui::AlignTextToFramePadding();
    place_next(label_width(text->mode), -1.0f);
    ImGui::TextUnformatted(text->mode.c_str());
    gap();
    place_next(label_width(text->ball) + label_width(text->ball_distance, hud_distance_text_size), -1.0f);
    ImGui::TextUnformatted(text->ball.c_str());
    ImGui::SameLine(0.0f, 0.0f);
    ui::sized_text(text->ball_distance, hud_distance_text_size);
    place_next(label_width(text->flag) + label_width(text->flag_distance, hud_distance_text_size), -1.0f);
    ImGui::TextUnformatted(text->flag.c_str());
    ImGui::SameLine(0.0f, 0.0f);
    ui::sized_text(text->flag_distance, hud_distance_text_size);
    if (text->speed) {
      gap();
      place_next(label_width(*text->speed), -1.0f);
      ImGui::TextUnformatted(text->speed->c_str());
    }
    // Without a SameLine call the next item drops to a new line, so the buttons start their own
    // row.
    first = true;
    const auto button = [&](const std::string& label) {
      place_next(label_width(label) + 2.0f * style.FramePadding.x, -1.0f);
      return ImGui::Button(label.c_str());
    };
    auto_clicked = button(text->auto_button);
    ready_clicked = button(text->ready_button);
    skip_clicked = button(text->skip_button);
    // The controls reminder in the small text style, wrapped in the room.
    ImGui::PushTextWrapPos(right);
    ui::sized_text(text->controls, ImGui::GetFontSize() * 0.85f, ui::Rgba{200, 210, 200, 255});
    ImGui::PopTextWrapPos();
  }
  // ImGui requires End even when Begin returns false.
  ImGui::End();
  if (auto_clicked || ready_clicked || skip_clicked) {
    travel_hud_clicks(*travel, auto_clicked, ready_clicked, skip_clicked);
  }
}

}  // namespace quorvane::travel
