#include "quorvane/travel/hud.hpp"

#include <cmath>

#include <imgui.h>

#include "common/format.hpp"
#include "quorvane/ui/toasts.hpp"

namespace quorvane::travel {
namespace {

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

void travel_hud_clicks(Travel& t, bool auto_clicked, bool ready_clicked, bool skip_clicked) {
  t.want_auto = t.want_auto || auto_clicked;
  t.want_ready = t.want_ready || ready_clicked;
  t.want_skip = t.want_skip || skip_clicked;
}

void hud(engine::ResMut<Travel> travel, engine::Res<Settings> settings, engine::Res<RoundRes> round) {
  if (ImGui::GetCurrentContext() == nullptr || round->hole >= round->holes.size()) return;
  const auto& pin = round->holes[round->hole].pin;
  const auto text = travel_hud_text(travel.read(), settings->metric, Point2d{pin[0], pin[1]});
  if (!text) return;
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y - hud_bottom_offset_px), ImGuiCond_Always,
                          ImVec2(0.5f, 1.0f));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing;
  bool auto_clicked = false;
  bool ready_clicked = false;
  bool skip_clicked = false;
  if (ImGui::Begin(hud_window_id, nullptr, flags)) {
    const auto gap = [] {
      ImGui::SameLine();
      ImGui::TextDisabled("|");
      ImGui::SameLine();
    };
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text->mode.c_str());
    gap();
    ImGui::TextUnformatted(text->ball.c_str());
    ImGui::SameLine(0.0f, 0.0f);
    ui::sized_text(text->ball_distance, hud_distance_text_size);
    ImGui::SameLine();
    ImGui::TextUnformatted(text->flag.c_str());
    ImGui::SameLine(0.0f, 0.0f);
    ui::sized_text(text->flag_distance, hud_distance_text_size);
    if (text->speed) {
      gap();
      ImGui::TextUnformatted(text->speed->c_str());
    }
    auto_clicked = ImGui::Button(text->auto_button.c_str());
    ImGui::SameLine();
    ready_clicked = ImGui::Button(text->ready_button.c_str());
    ImGui::SameLine();
    skip_clicked = ImGui::Button(text->skip_button.c_str());
    // The controls reminder in the small text style.
    ui::sized_text(text->controls, ImGui::GetFontSize() * 0.85f, ui::Rgba{200, 210, 200, 255});
  }
  ImGui::End();
  if (auto_clicked || ready_clicked || skip_clicked) {
    travel_hud_clicks(*travel, auto_clicked, ready_clicked, skip_clicked);
  }
}

}  // namespace quorvane::travel
