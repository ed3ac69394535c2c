// The nineteen vector icons of the menus, drawn from a handful of strokes
// scaled to the rectangle they are given.
#include <algorithm>
#include <cmath>
#include <vector>

#include "quorvane/menu/theme.hpp"

namespace quorvane::menu::theme {

namespace {

constexpr float pi = 3.14159265358979f;

// Turns coordinates given in units of half the icon's side into screen points: the origin is the
// icon's centre, x runs right, y runs down, and -1 to 1 spans the icon. Line thickness stays in
// screen points through `e`, which the width factors multiply.
struct Pen {
  ImDrawList* list;
  ImVec2 c;
  float w;
  float e;
  ImU32 col;

  // With `c` at (100, 50) and `w` 12, the point (0.5, -1) lands on (106, 38).
  ImVec2 at(float x, float y) const { return ImVec2(c.x + x * w, c.y + y * w); }
  void line(float x0, float y0, float x1, float y1, float width_factor = 1.0f) const {
    list->AddLine(at(x0, y0), at(x1, y1), col, e * width_factor);
  }
  // The segment count 0 lets ImGui pick one from the radius, so large rings stay round.
  void ring(float r, float x = 0, float y = 0) const { list->AddCircle(at(x, y), r * w, col, 0, e); }
  void disc(float r, float x = 0, float y = 0) const { list->AddCircleFilled(at(x, y), r * w, col); }
  // Takes unscaled points and scales them here. Callers, `ellipse` and `arc` included, must not
  // pass them through `at` first, or they would be scaled twice.
  void poly(const std::vector<ImVec2>& pts, bool closed, float width_factor = 1.0f) const {
    std::vector<ImVec2> p;
    p.reserve(pts.size());
    for (const ImVec2& q : pts) p.push_back(at(q.x, q.y));
    list->AddPolyline(p.data(), static_cast<int>(p.size()), col, closed ? ImDrawFlags_Closed : 0, e * width_factor);
  }
  // The 24 points stop one step short of the full turn; the closing flag draws the last side, so
  // the first point is not repeated.
  void ellipse(float x, float y, float rx, float ry, float width_factor) const {
    std::vector<ImVec2> p;
    for (int i = 0; i < 24; ++i) {
      const float a = 2 * pi * static_cast<float>(i) / 24;
      p.push_back(ImVec2(x + rx * std::cos(a), y + ry * std::sin(a)));
    }
    poly(p, true, width_factor);
  }
  // Dividing by `points - 1` puts a point on both end angles, so `points` must be at least 2. As y
  // runs down, growing angles turn clockwise on screen.
  void arc(float x, float y, float r, float a0, float a1, int points) const {
    std::vector<ImVec2> p;
    for (int i = 0; i < points; ++i) {
      const float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(points - 1);
      p.push_back(ImVec2(x + r * std::cos(a), y + r * std::sin(a)));
    }
    poly(p, false);
  }
};

}  // namespace

void icon(ImDrawList* list, ImVec2 min, ImVec2 max, Icon which, Color colour) {
  // Half the shorter side sets the scale, so the icon keeps its proportions and sits centred in a
  // rectangle that is not square: 30 by 20 gives 10. Below that value the stroke stops thinning
  // and stays at 1.4.
  const float w = std::min(max.x - min.x, max.y - min.y) * 0.5f;
  const Pen p{list, ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f), w, std::max(0.14f * w, 1.4f),
              pm(colour)};
  switch (which) {
    case Icon::Flag:
      p.line(-0.35f, 0.85f, -0.35f, -0.85f);
      list->AddTriangleFilled(p.at(-0.3f, -0.85f), p.at(0.65f, -0.55f), p.at(-0.3f, -0.22f), p.col);
      p.ellipse(-0.05f, 0.82f, 0.6f, 0.16f, 0.8f);
      break;
    case Icon::Target:
      p.ring(0.85f);
      p.ring(0.52f);
      p.disc(0.2f);
      break;
    case Icon::Globe:
      p.ring(0.85f);
      p.ellipse(0, 0, 0.38f, 0.85f, 1.0f);
      p.line(-0.85f, 0, 0.85f, 0);
      p.line(-0.72f, -0.42f, 0.72f, -0.42f, 0.8f);
      p.line(-0.72f, 0.42f, 0.72f, 0.42f, 0.8f);
      break;
    case Icon::Clock:
      p.ring(0.85f);
      p.line(0, 0, 0, -0.55f);
      p.line(0, 0, 0.4f, 0.2f);
      break;
    case Icon::Gear: {
      std::vector<ImVec2> pts;
      for (int k = 0; k < 32; ++k) {
        const float a = static_cast<float>(k) * 2 * pi / 32;
        // Bit 1 of `k` changes every two points: 0 and 1 lie on the outer radius, 2 and 3 on the
        // inner one, and so on. The 32 points thus make eight flat teeth.
        const float r = (k & 2) ? 0.66f : 0.88f;
        pts.push_back(ImVec2(r * std::cos(a), r * std::sin(a)));
      }
      p.poly(pts, true);
      p.ring(0.28f);
      break;
    }
    case Icon::Power:
      // The arc sweeps 4.98 radians, about 285 degrees, from -0.92. The gap of some 75 degrees is
      // centred on the top, where the vertical stroke goes.
      p.arc(0, 0, 0.78f, -0.92f, -0.92f + 4.98f, 29);
      p.line(0, -0.95f, 0, -0.10f);
      break;
    case Icon::Trophy: {
      std::vector<ImVec2> cup;
      for (int i = 0; i <= 16; ++i) {
        const float a = static_cast<float>(i) * pi / 16;
        // Runs from the left rim (-0.5, -0.75) through the bottom (0, 0.1) to the right rim. The
        // closing side draws the rim, and the stem starts at that same bottom point.
        cup.push_back(ImVec2(-0.5f * std::cos(a), 0.85f * std::sin(a) - 0.75f));
      }
      p.poly(cup, true);
      p.line(0, 0.1f, 0, 0.55f);
      p.line(-0.38f, 0.55f, 0.38f, 0.55f);
      p.ellipse(-0.62f, -0.45f, 0.18f, 0.25f, 0.8f);
      p.ellipse(0.62f, -0.45f, 0.18f, 0.25f, 0.8f);
      break;
    }
    case Icon::Sun:
      p.ring(0.4f);
      for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * pi / 4;
        // The rays start at 0.62, clear of the ring at 0.4, one every 45 degrees.
        p.line(0.62f * std::cos(a), 0.62f * std::sin(a), 0.92f * std::cos(a), 0.92f * std::sin(a));
      }
      break;
    case Icon::ChevronLeft: p.poly({{0.25f, -0.6f}, {-0.35f, 0}, {0.25f, 0.6f}}, false); break;
    case Icon::ChevronRight: p.poly({{-0.25f, -0.6f}, {0.35f, 0}, {-0.25f, 0.6f}}, false); break;
    case Icon::Search:
      p.ring(0.52f, -0.15f, -0.15f);
      // The handle starts just outside the lens, whose edge on this diagonal is near 0.22.
      p.line(0.24f, 0.24f, 0.8f, 0.8f, 1.3f);
      break;
    case Icon::Speaker:
      p.poly({{-0.8f, -0.25f}, {-0.45f, -0.25f}, {0, -0.65f}, {0, 0.65f}, {-0.45f, 0.25f}, {-0.8f, 0.25f}}, true);
      p.arc(0.05f, 0, 0.45f, -0.8f, 0.8f, 11);
      p.arc(0.05f, 0, 0.8f, -0.8f, 0.8f, 11);
      break;
    case Icon::Monitor:
      // The corner rounding of 2 is in screen points and does not grow with the icon.
      list->AddRect(p.at(-0.85f, -0.6f), p.at(0.85f, 0.4f), p.col, 2.0f, 0, p.e);
      p.line(0, 0.4f, 0, 0.75f);
      p.line(-0.4f, 0.75f, 0.4f, 0.75f);
      break;
    case Icon::Sensor:
      list->AddRect(p.at(-0.35f, 0.2f), p.at(0.35f, 0.8f), p.col, 2.0f, 0, p.e);
      // Both waves span about 80 degrees centred on straight up, which is -1.57 radians here.
      p.arc(0, -0.05f, 0.45f, -2.27f, -0.87f, 11);
      p.arc(0, -0.05f, 0.8f, -2.27f, -0.87f, 11);
      break;
    case Icon::Walker:
      p.disc(0.17f, 0.1f, -0.72f);
      p.poly({{0.05f, -0.45f}, {-0.05f, 0.15f}, {-0.4f, 0.85f}}, false);
      p.poly({{-0.05f, 0.15f}, {0.3f, 0.45f}, {0.25f, 0.85f}}, false);
      p.poly({{-0.4f, -0.05f}, {0.02f, -0.3f}, {0.4f, -0.02f}}, false);
      break;
    case Icon::Eye:
      for (float sign : {-1.0f, 1.0f}) {
        std::vector<ImVec2> curve;
        for (int i = 0; i <= 16; ++i) {
          const float x = -0.9f + 1.8f * static_cast<float>(i) / 16;
          // A parabola for each lid: height 0 at both corners, x = ±0.9, and 0.5 in the middle.
          // The negative sign gives the upper lid.
          curve.push_back(ImVec2(x, sign * 0.5f * (1 - (x / 0.9f) * (x / 0.9f))));
        }
        p.poly(curve, false);
      }
      p.ring(0.25f);
      break;
    case Icon::Sliders:
      for (float x : {-0.5f, 0.0f, 0.5f}) p.line(x, -0.8f, x, 0.8f, 0.8f);
      p.disc(0.18f, -0.5f, 0.3f);
      p.disc(0.18f, 0.0f, -0.35f);
      p.disc(0.18f, 0.5f, 0.1f);
      break;
    case Icon::Check: p.poly({{-0.6f, 0}, {-0.15f, 0.45f}, {0.65f, -0.45f}}, false, 1.3f); break;
    case Icon::Map:
      p.poly({{-0.85f, -0.6f}, {-0.3f, -0.8f}, {0.3f, -0.6f}, {0.85f, -0.8f}, {0.85f, 0.6f}, {0.3f, 0.8f},
              {-0.3f, 0.6f}, {-0.85f, 0.8f}},
             true);
      // The two folds join corners of the outline above, so a change to those corners must be
      // repeated here.
      p.line(-0.3f, -0.8f, -0.3f, 0.6f, 0.8f);
      p.line(0.3f, -0.6f, 0.3f, 0.8f, 0.8f);
      break;
  }
}

}  // namespace quorvane::menu::theme
