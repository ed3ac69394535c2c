/*
 * Draws the practice overlays on the course ground. drill_gizmos hands the current resources to
 * draw_drill_gizmos, which shows recent shot marks when there is no drill, and otherwise picks the
 * overlay for the kind of run: target rings, ladder lines or a long-drive grid. All positions are
 * computed in course coordinates and go through gizmo_point, which finds the ground height and
 * moves them into render space.
 */
#include "quorvane/practice/gizmos.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "openconnect/club_code.hpp"
#include "quorvane/practice/plugin.hpp"
#include "quorvane/practice/scoring.hpp"

namespace quorvane::practice {

namespace {

// Height is the second axis in render space, so circles with this normal lie flat.
const glm::vec3 up(0.0f, 1.0f, 0.0f);
constexpr int circle_segments = 32;

// The club palette of the practice views, opaque.
glm::vec4 mark_colour(std::string_view club) {
  static constexpr std::array<std::array<int, 3>, 14> palette{{{230, 57, 70},
                                                               {244, 162, 97},
                                                               {233, 196, 106},
                                                               {138, 201, 38},
                                                               {42, 157, 143},
                                                               {69, 123, 157},
                                                               {80, 110, 230},
                                                               {155, 93, 229},
                                                               {241, 91, 181},
                                                               {0, 187, 249},
                                                               {0, 245, 212},
                                                               {254, 228, 64},
                                                               {255, 255, 255},
                                                               {180, 180, 180}}};
  // The last slot, grey, remains in use for a club text that cannot be parsed.
  std::size_t slot = 13;
  if (auto c = openconnect::ClubCode::parse(club)) {
    // Low indices share colours by range, while others get their own: 12 to 15 map to slots 3 to
    // 6, and from 22 the slot is the index minus 14, so 22 gives 8 and 27 gives 13, the end of the
    // palette.
    const int i = c->index;
    if (i == 0) slot = 0;
    else if (i <= 6) slot = 1;
    else if (i <= 11) slot = 2;
    else if (i <= 15) slot = static_cast<std::size_t>(i - 9);
    else if (i <= 21) slot = 7;
    else slot = static_cast<std::size_t>(i - 14);
  }
  const auto& c = palette[slot];
  return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f};
}

}  // namespace

// Course y becomes negative render z, and height becomes render y. The origin is subtracted in
// double before narrowing to float, which keeps precision far from zero. With origin (100, 200,
// 10), the point (103, 205) on ground at 12 with lift 0.1 becomes (3, 2.1, -5).
glm::vec3 gizmo_point(const Course& course, const Origin& origin, double x, double y, double lift) {
  const double h = course.height_at(x, y);
  return {static_cast<float>(x - origin.x), static_cast<float>(h + lift - origin.z), static_cast<float>(-(y - origin.y))};
}

void draw_drill_gizmos(engine::Gizmos& g, const Course& course, const RoundRes& round, const PracticeLog& log,
                       const Origin& origin, const ActiveDrill* drill) {
  auto at = [&](double x, double y, double lift) { return gizmo_point(course, origin, x, y, lift); };
  if (!drill) {
    std::size_t drawn = 0;
    // Walks backwards from the end of the list, so the last 30 marks are the ones drawn.
    for (auto it = log.marks.rbegin(); it != log.marks.rend() && drawn < 30; ++it, ++drawn)
      g.circle(at(it->rest[0], it->rest[1], 0.08), up, 0.9f, mark_colour(it->club), 0.0f, circle_segments);
    return;
  }
  // A stopped or finished drill leaves the view empty; the shot marks return only once there is no
  // drill at all.
  if (drill->stopped || run_finished(drill->run)) return;
  if (round.hole >= round.holes.size()) std::abort();  // the range round's hole is always in its list
  const auto& pin3 = round.holes[round.hole].pin;
  const std::array<double, 2> pin{pin3[0], pin3[1]};

  if (const auto* s = std::get_if<StationDrill>(&drill->run)) {
    if (s->station >= s->stations.size()) return;
    const DrillStation& st = s->stations[s->station];
    const double d = st.distance_m;
    // The outer ring grows with the distance but has a floor: a 50 m fairway shot gets radius 10,
    // and an 8 m putt gets 2.5 because a quarter of 8 is only 2. The inner ring is half as wide.
    const double t = st.lie == StationLie::Green ? std::max(0.25 * d, 2.5) : std::max(0.2 * d, 5.0);
    const glm::vec3 c = at(pin[0], pin[1], 0.08);
    g.circle(c, up, static_cast<float>(t), {1.0f, 1.0f, 1.0f, 0.8f}, 0.0f, circle_segments);
    g.circle(c, up, static_cast<float>(t / 2.0), {1.0f, 0.85f, 0.2f, 1.0f}, 0.0f, circle_segments);
  } else if (const auto* l = std::get_if<LadderRun>(&drill->run)) {
    if (l->levels.empty()) return;
    const double target = ladder_current_target(*l);
    // The target sets only the spacing w; the lines themselves are placed from the ball's distance
    // to the pin. With the pin 100 away and w at 10, they lie at 90, 100 and 110.
    const double w = ladder_window_m(l->setup.window, target);
    const auto ball = current_ball(round).pos;
    const double dx = pin[0] - ball[0];
    const double dy = pin[1] - ball[1];
    const double len = std::hypot(dx, dy);
    const double e = std::max(len, 1.0);
    // Unit direction from ball to pin. A ball exactly on the pin has no direction, so +y is taken
    // instead of dividing by zero.
    const std::array<double, 2> u = len > 0.0 ? std::array<double, 2>{dx / len, dy / len} : std::array<double, 2>{0.0, 1.0};
    // The direction turned a quarter turn: (0, 1) gives (1, 0), so the lines cross the line of
    // play.
    const std::array<double, 2> across{u[1], -u[0]};
    auto cross_line = [&](double along, glm::vec4 colour) {
      const double cx = ball[0] + u[0] * along;
      const double cy = ball[1] + u[1] * along;
      // Ground height is sampled only at the two ends, 25 to each side, and the line runs straight
      // between them.
      g.line(at(cx - across[0] * 25.0, cy - across[1] * 25.0, 0.1), at(cx + across[0] * 25.0, cy + across[1] * 25.0, 0.1),
             colour);
    };
    const glm::vec4 orange(1.0f, 0.6f, 0.2f, 1.0f);
    cross_line(e - w, orange);
    cross_line(e, {1.0f, 1.0f, 1.0f, 1.0f});
    cross_line(e + w, orange);
  } else if (const auto* d = std::get_if<LongDriveRun>(&drill->run)) {
    // The grid is centred on x = 0 and runs along course y, independent of the ball and pin. A
    // width of 40 spans -20 to 20.
    const double half = d->setup.grid_width_m / 2.0;
    for (int y = 100; y <= 400; y += 25)
      g.line(at(-half, y, 0.1), at(half, y, 0.1), {1.0f, 1.0f, 1.0f, 0.7f});
    const glm::vec4 yellow(1.0f, 0.9f, 0.2f, 1.0f);
    // The side lines run a little past the last cross line at 400.
    g.line(at(-half, 15.0, 0.1), at(-half, 405.0, 0.1), yellow);
    g.line(at(half, 15.0, 0.1), at(half, 405.0, 0.1), yellow);
    for (const auto& [player, best] : long_drive_ranking(*d)) {
      // A player without a best drive yet has nothing to mark.
      if (!best) continue;
      const glm::vec4 colour = player == d->player ? glm::vec4(0.3f, 1.0f, 0.4f, 1.0f) : glm::vec4(1.0f, 0.4f, 0.3f, 1.0f);
      // A pole 6 high makes the best drive visible from a distance. The player whose turn it is
      // gets green, the others red.
      g.line(at(best->lateral, best->along, 0.0), at(best->lateral, best->along, 6.0), colour);
      g.circle(at(best->lateral, best->along, 0.1), up, 2.0f, colour, 0.0f, circle_segments);
    }
  }
}

void drill_gizmos(engine::OptResMut<engine::Gizmos> gizmos, engine::Res<Course> course, engine::Res<RoundRes> round,
                  engine::Res<PracticeLog> log, engine::Res<Origin> origin, engine::OptRes<ActiveDrill> drill) {
  if (!gizmos) return;  // no renderer: nothing to draw into
  // An absent drill becomes a null pointer, which selects the shot marks.
  draw_drill_gizmos(*gizmos, *course, *round, *log, *origin, drill ? &*drill : nullptr);
}

}  // namespace quorvane::practice
