#include "quorvane/travel/hud.hpp"

#include <cmath>

#include "common/format.hpp"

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

}  // namespace quorvane::travel
