/*
 * Produces the data of a hole's minimap: a view that turns the hole so the pin lies straight above
 * the tee, an RGBA picture of the surfaces, overlay shapes and text lines. refresh_cache must run
 * before refresh_overlay, which needs the cached view; each compares a key and rebuilds only when
 * it differs. to_pixel and to_course are inverses sharing one MapView, so picture, shapes and
 * clicks agree on positions. click_allowed and click_result decide whether a click counts and
 * whether it aims, drops or is refused.
 */
#include "quorvane/minimap/minimap.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/format.hpp"
#include "quorvane/course/scene_data.hpp"
#include "vask/geom.hpp"

namespace quorvane::minimap {
namespace {

// Returns the first hole with that number, or null. Callers then go on with the tee, pin and green
// of the round's own HoleSetup.
const vask::Hole* course_hole(const Course& course, std::uint32_t number) {
  for (const auto& h : course.package.holes) {
    if (h.number == number) return &h;
  }
  return nullptr;
}

// Input is in metres whatever the setting: 100 gives "100 m" or "109 yd".
std::string dist(const Settings& settings, double m) {
  return settings.metric ? common::format("{:.0} m", m) : common::format("{:.0} yd", m / 0.9144);
}

double hdist(double ax, double ay, double bx, double by) { return std::hypot(bx - ax, by - ay); }

}  // namespace

// Rotates the offset from the view's centre into u (across the hole) and w (along it), then
// divides by metres per pixel. The centre lands on (115, 165), and w is subtracted because rows
// grow downwards. For a hole running due east, cos_t is 0 and sin_t is 1, so w is dx: at scale
// 0.5, a point 50 m east of the centre falls on row 65.
std::array<double, 2> to_pixel(const MapView& v, double x, double y) {
  const double dx = x - v.cx;
  const double dy = y - v.cy;
  const double u = v.cos_t * dx - v.sin_t * dy;
  const double w = v.sin_t * dx + v.cos_t * dy;
  return {115.0 + u / v.scale, 165.0 - w / v.scale};
}

// Undoes to_pixel by applying the transposed rotation. A change to the signs or to the 115 and 165
// in one must be made in both, or clicks would miss what is drawn.
std::array<double, 2> to_course(const MapView& v, double column, double row) {
  const double u = (column - 115.0) * v.scale;
  const double w = (165.0 - row) * v.scale;
  return {v.cx + v.cos_t * u + v.sin_t * w, v.cy - v.sin_t * u + v.cos_t * w};
}

MapView hole_view(const Course& course, const RoundRes& round) {
  // The index is used right after this, so round.hole has to be a valid position in round.holes.
  QUORVANE_ROUND_CHECK(round.hole < round.holes.size());
  const HoleSetup& hole = round.holes[round.hole];
  std::vector<vask::Point2> pts;
  pts.push_back({hole.tee[0], hole.tee[1]});
  pts.push_back({hole.pin[0], hole.pin[1]});
  for (const auto& g : hole.green) pts.push_back({g[0], g[1]});
  if (const vask::Hole* h = course_hole(course, hole.number)) {
    for (const auto& p : h->path) pts.push_back({p.x, p.y});
    for (const auto& t : h->tees) pts.push_back({t.position.x, t.position.y});
  }
  // Only a working origin: the box's middle is added back to it below, so another finite pivot
  // would give the same view up to rounding.
  const vask::Point2 pivot = vask::geom::polygon_centroid(pts);
  // The arguments are x then y, so the angle is measured from the +y axis towards +x. Rotating by
  // it leaves the tee-to-pin line with no u part and a positive w.
  const double theta = std::atan2(hole.pin[0] - hole.tee[0], hole.pin[1] - hole.tee[1]);
  MapView v;
  v.cos_t = std::cos(theta);
  v.sin_t = std::sin(theta);
  // The infinities give way to the first point; tee and pin are always in the list, so the box
  // ends up finite.
  double u0 = std::numeric_limits<double>::infinity(), u1 = -u0, w0 = u0, w1 = -u0;
  for (const auto& p : pts) {
    const double dx = p.x - pivot.x;
    const double dy = p.y - pivot.y;
    const double u = v.cos_t * dx - v.sin_t * dy;
    const double w = v.sin_t * dx + v.cos_t * dy;
    u0 = std::min(u0, u);
    u1 = std::max(u1, u);
    w0 = std::min(w0, w);
    w1 = std::max(w1, w);
  }
  // The larger ratio wins so that both directions fit. 90 leaves 45 m around the points on each
  // side, and the floor of 0.4 m per pixel stops a short hole from being enlarged beyond 2.5
  // pixels per metre.
  v.scale = std::max({(u1 - u0 + 90.0) / picture_width, (w1 - w0 + 90.0) / picture_height, 0.4});
  const double um = (u0 + u1) / 2.0;
  const double wm = (w0 + w1) / 2.0;
  // Turns the box's middle back into course coordinates with the same inverse rotation as
  // to_course.
  v.cx = pivot.x + v.cos_t * um + v.sin_t * wm;
  v.cy = pivot.y - v.sin_t * um + v.cos_t * wm;
  return v;
}

// The position in the table is the surface code, so the order must not change. Codes 2 and 11
// share a colour, and codes from 12 up take that of code 1.
Rgba8 surface_colour(std::uint8_t code) {
  static constexpr std::array<Rgba8, 12> table{{{46, 70, 40, 255},
                                                {72, 128, 56, 255},
                                                {104, 176, 74, 255},
                                                {126, 214, 104, 255},
                                                {118, 186, 82, 255},
                                                {232, 214, 160, 255},
                                                {62, 120, 196, 255},
                                                {170, 165, 155, 255},
                                                {112, 196, 88, 255},
                                                {40, 86, 44, 255},
                                                {150, 110, 100, 255},
                                                {104, 176, 74, 255}}};
  return code < table.size() ? table[code] : table[1];
}

std::vector<std::uint8_t> render_picture(const Course& course, const MapView& view) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(picture_width) * picture_height * 4);
  std::size_t k = 0;
  for (int row = 0; row < picture_height; ++row) {
    for (int col = 0; col < picture_width; ++col) {
      // The 0.5 samples the middle of the pixel rather than its corner.
      const auto p = to_course(view, col + 0.5, row + 0.5);
      // The grid test comes first, so the surface is only looked up for points inside the grid.
      const Rgba8 c = course.inside_grid(p[0], p[1]) ? surface_colour(course.surface_code_at(p[0], p[1]))
                                                     : outside_grid_colour;
      // Bytes are appended row by row from the top, four per pixel, in the order k counts them.
      for (std::uint8_t b : c) rgba[k++] = b;
    }
  }
  return rgba;
}

// The folder identifies a course, with its name as the fallback when the folder is empty. The pin
// is part of the key because moving it changes the rotation and the framing.
MapKey map_key(const Course& course, const RoundRes& round) {
  std::string id = course.folder.empty() ? course.package.course.name : course.folder.string();
  const auto& pin = round.holes[round.hole].pin;
  return {std::move(id), static_cast<std::uint64_t>(round.hole), pin[0], pin[1]};
}

bool refresh_cache(MinimapCache& cache, const Course& course, const RoundRes& round) {
  MapKey key = map_key(course, round);
  if (cache.key && *cache.key == key) return false;
  const MapView view = hole_view(course, round);
  cache.rgba = render_picture(course, view);
  cache.view = view;
  // Stored last: if building the view or the picture throws, the old key remains and the next call
  // tries again.
  cache.key = std::move(key);
  return true;
}

std::vector<Shape> overlay(const Course& course, const RoundRes& round, const Aim& aim, const MapView& view) {
  const HoleSetup& hole = round.holes[round.hole];
  auto px = [&](double x, double y) {
    const auto p = to_pixel(view, x, y);
    return std::array<float, 2>{static_cast<float>(p[0]), static_cast<float>(p[1])};
  };
  std::vector<Shape> shapes;
  if (const vask::Hole* h = course_hole(course, hole.number)) {
    // Starts at 1 to join each point with the one before it: three points give two lines, and a
    // path of none or one gives nothing.
    for (std::size_t i = 1; i < h->path.size(); ++i) {
      shapes.push_back({ShapeKind::Line, px(h->path[i - 1].x, h->path[i - 1].y), px(h->path[i].x, h->path[i].y),
                        1.0f, 0.0f, {90, 90, 90, 90}});
    }
  }
  // The ball comes from current_ball rather than from the player's entry, and the loop below skips
  // the current player so that it is not drawn twice.
  const CurrentBall ball = current_ball(round);
  const auto b = px(ball.pos[0], ball.pos[1]);
  const auto a = px(aim.target[0], aim.target[1]);
  const auto pin = px(hole.pin[0], hole.pin[1]);
  shapes.push_back({ShapeKind::Line, b, a, 2.0f, 0.0f, {90, 200, 255, 255}});
  shapes.push_back({ShapeKind::Line, a, pin, 1.0f, 0.0f, {140, 140, 140, 140}});
  shapes.push_back({ShapeKind::Ring, a, {}, 5.0f, 2.0f, {90, 200, 255, 255}});
  shapes.push_back({ShapeKind::Disc, pin, {}, 4.0f, 0.0f, {230, 40, 40, 255}});
  shapes.push_back({ShapeKind::Disc, px(hole.tee[0], hole.tee[1]), {}, 3.0f, 0.0f, {240, 240, 240, 255}});
  for (std::size_t i = 0; i < round.players.size(); ++i) {
    if (i == round.player || round.players[i].holed) continue;
    const auto& p = round.players[i].ball;
    shapes.push_back({ShapeKind::Disc, px(p[0], p[1]), {}, 3.0f, 0.0f, {255, 210, 90, 255}});
  }
  // Added last, so a painter that follows the list's order puts the current ball and its outline
  // over everything else.
  shapes.push_back({ShapeKind::Disc, b, {}, 4.5f, 0.0f, {255, 255, 255, 255}});
  shapes.push_back({ShapeKind::Ring, b, {}, 4.5f, 1.0f, {0, 0, 0, 255}});
  return shapes;
}

std::vector<std::string> info_lines(const Course& course, const RoundRes& round, const Aim& aim,
                                    const Settings& settings) {
  const HoleSetup& hole = round.holes[round.hole];
  const CurrentBall ball = current_ball(round);
  const double bx = ball.pos[0];
  const double by = ball.pos[1];
  const double to_pin = hdist(bx, by, hole.pin[0], hole.pin[1]);
  std::vector<std::string> lines;
  lines.push_back(common::format("Cible {}  ·  drapeau {}", dist(settings, hdist(bx, by, aim.target[0], aim.target[1])),
                                 dist(settings, to_pin)));

  std::vector<vask::Point2> green;
  for (const auto& g : hole.green) green.push_back({g[0], g[1]});
  const vask::Point2 from{bx, by};
  // Extends the line half as far again beyond the pin, since stopping at the pin would miss the
  // green's far edge. From 100 m out the segment is 150 m long.
  const vask::Point2 past{bx + 1.5 * (hole.pin[0] - bx), by + 1.5 * (hole.pin[1] - by)};
  const auto on_green = course::segment_surfaces(from, past, green);
  // With the ball on the green or within 1 m of its edge, neither the green line nor the lay-up
  // line is added.
  if (on_green && on_green->first > 1.0) {
    lines.push_back(common::format("Green : avant {} · fond {}", dist(settings, on_green->first),
                                   dist(settings, on_green->second)));
    // Lay-ups of the hole's extension record, closer to the pin by more than 5 m.
    for (std::size_t i = 0; i < course.package.holes.size(); ++i) {
      if (course.package.holes[i].number != hole.number) continue;
      // Extension records are matched to holes by position, and their list may be shorter than the
      // package's.
      if (i < course.extensions.holes.size()) {
        std::string text;
        for (const auto& l : course.extensions.holes[i].layups) {
          // With the pin 180 m away, a lay-up is kept if it lies less than 175 m from the pin. The
          // distance printed is the one from the ball.
          if (!(hdist(l.x, l.y, hole.pin[0], hole.pin[1]) < to_pin - 5.0)) continue;
          if (!text.empty()) text += " · ";
          text += dist(settings, hdist(bx, by, l.x, l.y));
        }
        if (!text.empty()) lines.push_back(common::format("Lay-up : {}", text));
      }
      // Only the first hole with this number is considered, whether or not it gave a line.
      break;
    }
  }

  struct Entry {
    double enter;
    double leave;
    const char* name;
  };
  std::vector<Entry> entries;
  // Looks 40 % past the target, so hazards just behind it are listed too: aiming at 200 m covers
  // 280 m.
  const vask::Point2 reach{bx + 1.4 * (aim.target[0] - bx), by + 1.4 * (aim.target[1] - by)};
  for (const auto& hz : course.package.hazards) {
    const auto hit = course::segment_surfaces(from, reach, hz.polygon);
    // Drops hazards the line misses and those entered within 2 m of the ball. The negated
    // comparison also rejects a NaN distance.
    if (!hit || !(hit->first > 2.0)) continue;
    entries.push_back({hit->first, hit->second, hz.kind == vask::HazardKind::Bunker ? "Bunker" : "Eau"});
  }
  // Nearest first, so the limit of three below keeps the closest hazards; equal distances stay in
  // the package's order.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return std::strong_order(a.enter, b.enter) < 0;
  });
  for (std::size_t i = 0; i < entries.size() && i < 3; ++i) {
    lines.push_back(common::format("{} : {} · passer {}", entries[i].name, dist(settings, entries[i].enter),
                                   dist(settings, entries[i].leave)));
  }
  lines.push_back("clic : viser · Maj+clic : drop (+1)");
  return lines;
}

OverlayKey overlay_key(const Course& course, const RoundRes& round, const Aim& aim, const Settings& settings,
                       const MapView& view) {
  const HoleSetup& hole = round.holes[round.hole];
  OverlayKey key{map_key(course, round), view, round.player, current_ball(round).pos, aim.target, hole.pin, hole.tee,
                 {}, settings.metric};
  // A holed player leaves an empty entry instead of none, so positions keep matching the players
  // and holing out changes the key.
  for (const auto& p : round.players) key.others.push_back(p.holed ? std::nullopt : std::optional(p.ball));
  return key;
}

bool refresh_overlay(MinimapCache& cache, const Course& course, const RoundRes& round, const Aim& aim,
                     const Settings& settings) {
  // False means either that refresh_cache has not yet filled the view or that nothing changed; in
  // both cases shapes and lines stay as they were.
  if (!cache.view) return false;
  // The view is part of the key, so a new picture also renews the shapes, whose pixel positions
  // depend on it.
  OverlayKey key = overlay_key(course, round, aim, settings, *cache.view);
  if (cache.overlay_key == key) return false;
  cache.shapes = overlay(course, round, aim, *cache.view);
  cache.lines = info_lines(course, round, aim, settings);
  cache.overlay_key = std::move(key);
  return true;
}

// Refuses while a ball is in flight, during the pause, once the round is over, on another online
// player's turn, and while an echo is awaited. A null `online` skips the echo test.
bool click_allowed(const ShotState& shot, const RoundRes& round, const PlayOnline* online) {
  if (shot.flight || shot.pause > 0.0f || round.over) return false;
  if (online_foreign_player(online, round.player)) return false;
  if (online && online->awaiting_echo) return false;
  return true;
}

ClickResult click_result(const Course& course, double x, double y, bool shift) {
  const double z = course.height_at(x, y);
  // Aiming has no bounds or surface condition; only a drop is restricted.
  if (!shift) return AimAt{{x, y, z}};
  // Surface code 6 refuses a drop even within bounds.
  if (course.in_bounds(x, y) && course.surface_code_at(x, y) != 6) {
    // The final 1 is the stroke announced as "(+1)" in the last line of info_lines, so the two
    // should change together.
    return action::Drop{{x, y, z}, course.lie_at(x, y), 1};
  }
  return Refused{"Drop impossible à cet endroit"};
}

}  // namespace quorvane::minimap
