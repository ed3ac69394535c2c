/*
 * Prepares the range for whatever the running drill needs next. Each frame apply_setup_frame
 * reduces the drill's progress to a key; when the key changes and the ball is at rest,
 * drill_layout works out shapes, ball, target and club, the shapes are painted into the course's
 * surface grid, and the rest is left in PracticeControl for other code to carry out. The drill
 * becomes ready once those ball and pin requests have been taken. Painting just marks the canvas
 * dirty, and rebuild_terrain later replaces the drawn scene.
 */
#include "quorvane/practice/canvas.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/saturating_cast.hpp"
#include "quorvane/practice/catalogue.hpp"
#include "quorvane/practice/plugin.hpp"
#include "quorvane/practice/scoring.hpp"
#include "quorvane/scene/gfx_assets.hpp"
#include "quorvane/scene/spawn.hpp"

namespace quorvane::practice {

namespace {

// Inclusive column and row bounds, so loops over them use <=.
struct Box {
  std::int64_t c0, c1, r0, r1;
};

// The cells' box of a circle of radius r round (x, y), clamped to the grid.
Box box_of(const Course& c, double x, double y, double r) {
  const auto cols = static_cast<std::int64_t>(c.width);
  const auto rows = static_cast<std::int64_t>(c.height);
  auto col = [&](double v) { return common::saturating_cast<std::int64_t>(v); };
  Box b;
  b.c0 = std::clamp<std::int64_t>(col(std::floor((x - r - c.west) / c.cell_size)), 0, cols - 1);
  b.c1 = std::clamp<std::int64_t>(col(std::ceil((x + r - c.west) / c.cell_size)), 0, cols - 1);
  b.r0 = std::clamp<std::int64_t>(col(std::floor((c.north - (y + r)) / c.cell_size)), 0, rows - 1);
  b.r1 = std::clamp<std::int64_t>(col(std::ceil((c.north - (y - r)) / c.cell_size)), 0, rows - 1);
  return b;
}

double centre_x(const Course& c, std::int64_t k) { return c.west + (static_cast<double>(k) + 0.5) * c.cell_size; }
double centre_y(const Course& c, std::int64_t j) { return c.north - (static_cast<double>(j) + 0.5) * c.cell_size; }

void paint_shape(Course& c, const CanvasShape& s) {
  // An empty grid would give box_of a clamp whose upper bound is below its lower one.
  if (c.width == 0 || c.height == 0) return;
  auto& grid = c.surface;
  const auto at = [&](std::int64_t j, std::int64_t k) -> std::uint8_t& {
    return grid[static_cast<std::size_t>(j) * c.width + static_cast<std::size_t>(k)];
  };
  switch (s.kind) {
    case ShapeKind::Disc: {
      const Box b = box_of(c, s.x, s.y, s.size);
      for (auto j = b.r0; j <= b.r1; ++j)
        for (auto k = b.c0; k <= b.c1; ++k)
          if (std::hypot(centre_x(c, k) - s.x, centre_y(c, j) - s.y) <= s.size) at(j, k) = s.surface;
      break;
    }
    case ShapeKind::Green: {
      const Box b = box_of(c, s.x, s.y, s.size + 1.5);
      for (auto j = b.r0; j <= b.r1; ++j)
        for (auto k = b.c0; k <= b.c1; ++k) {
          std::uint8_t& cell = at(j, k);
          // The distance is measured to cell centres. Outside the circle, cells that are already
          // green or tee keep their surface, so a neighbouring green is not eaten by this one's
          // fringe.
          if (std::hypot(centre_x(c, k) - s.x, centre_y(c, j) - s.y) <= s.size) cell = surface_green;
          else if (cell != surface_green && cell != surface_tee) cell = surface_fringe;
        }
      break;
    }
    case ShapeKind::Corridor: {
      for (std::int64_t j = 0; j < static_cast<std::int64_t>(c.height); ++j) {
        // Rows nearer than 15 m keep what they had, which preserves the ground around the ball.
        // Every row beyond is overwritten across its full width, so a shape painted there earlier
        // in the list would be lost.
        if (!(centre_y(c, j) >= 15.0)) continue;
        for (std::int64_t k = 0; k < static_cast<std::int64_t>(c.width); ++k)
          at(j, k) = std::abs(centre_x(c, k)) <= s.size ? surface_fairway : surface_rough;
      }
      break;
    }
  }
}

// Packs two counters into one number, the first in the upper half: (2, 1) gives 2 * 2^32 + 1.
// Pairs stay distinct as long as both values fit in 32 bits.
std::uint64_t pair_key(std::uint64_t a, std::uint64_t b) { return (a << 32) ^ (b & 0xFFFFFFFFULL); }

}  // namespace

void RangeCanvas::paint(Course& course, std::span<const CanvasShape> shapes) {
  // The first call saves the untouched grid and later calls start from it, so the shapes of the
  // previous situation disappear instead of piling up.
  if (!base) base = course.surface;
  course.surface = *base;
  for (const CanvasShape& s : shapes) paint_shape(course, s);
  dirty = true;
}

double long_target_distance(std::span<const ballflight::ClubRow> rows) {
  double longest = -1.0;
  // NaN carries are skipped, and the starting value of -1 survives when no row is usable. A
  // longest carry of 200 m gives 224 m; one of 100 m is raised to 150 and gives 168 m.
  for (const auto& r : rows)
    if (!std::isnan(r.carry)) longest = std::max(longest, r.carry);
  if (longest < 0.0) return 168.0;
  return std::min(range_depth_m, 1.12 * std::max(150.0, longest));
}

bool ball_ready(const ShotState& s) { return !s.flight && !(s.pause > 0.0f) && !s.pending; }

// Two situations with the same key count as one, so progress that changes none of these numbers
// does not move the ball. A new drill type needs its own branch here, since the final std::get
// throws for anything but a BagRun.
std::uint64_t setup_key(const DrillRun& run) {
  if (const auto* s = std::get_if<StationDrill>(&run)) return pair_key(s->station_number, s->player);
  if (const auto* d = std::get_if<LongDriveRun>(&run)) return pair_key(d->series, d->player);
  if (const auto* o = std::get_if<Op36Run>(&run)) return pair_key(o->holes_played, o->player);
  if (const auto* l = std::get_if<LadderRun>(&run)) return l->level + 1;
  const auto& b = std::get<BagRun>(run);
  return b.club + 1;  // one turn per club
}

std::optional<DrillLayout> drill_layout(ActiveDrill& drill, const Course& course, RoundRes& round,
                                        double long_target) {
  DrillLayout out;
  if (auto* s = std::get_if<StationDrill>(&drill.run)) {
    if (s->finished || s->station >= s->stations.size()) return std::nullopt;
    const DrillStation& st = s->stations[s->station];
    StationLayout l = station_layout(st.distance_m, st.lateral_m, st.lie);
    out.shapes = std::move(l.shapes);
    out.start = l.start;
    out.target = l.target;
    out.club = st.club;
    return out;
  }
  if (auto* l = std::get_if<LadderRun>(&drill.run)) {
    if (l->levels.empty()) return std::nullopt;
    const double t = ladder_current_target(*l);
    // Targets up to and including 180 m are played from the fairway, longer ones from a tee.
    StationLayout sl = station_layout(t, 0.0, t <= 180.0 ? StationLie::Fairway : StationLie::Tee);
    out.shapes = std::move(sl.shapes);
    out.start = sl.start;
    out.target = sl.target;
    return out;
  }
  if (auto* d = std::get_if<LongDriveRun>(&drill.run)) {
    // The corridor's size is half its width, because paint_shape compares it with the distance
    // from the centre line: a 40 m grid reaches 20 m to each side.
    out.shapes.push_back({ShapeKind::Corridor, 0, d->setup.grid_width_m / 2.0, 0.0, 0.0});
    out.start = {0.0, 0.0};
    out.target = std::array<double, 2>{0.0, long_target};
    out.club = 0;
    return out;
  }
  if (auto* o = std::get_if<Op36Run>(&drill.run)) {
    // A player without an entry in levels starts at level 0, the shortest distance.
    const std::uint64_t level = o->player < o->levels.size() ? o->levels[o->player] : 0;
    const std::optional<double> back = op36_level_distance(level);
    if (drill.on_course) {
      // The hole is held to the last one of the round. The round must have at least one hole, or
      // the subtraction would wrap round.
      const std::size_t h = std::min(o->hole, round.holes.size() - 1);
      // Started only on a change, so the next player on the same hole does not start it again.
      if (round.hole != h) start_hole(round, h);
      const auto& hole = round.holes[h];
      std::vector<std::array<double, 2>> path;
      for (const auto& ph : course.package.holes)
        if (ph.number == hole.number) {
          for (const auto& p : ph.path) path.push_back({p.x, p.y});
          break;
        }
      const auto start = op36_course_start(course, {hole.tee[0], hole.tee[1]}, {hole.pin[0], hole.pin[1]}, path, back);
      o->next_start = start;
      // No target and no shapes are given, so apply_setup_frame clears any requested pin and
      // leaves the real course's surface alone.
      out.start = {start[0], start[1]};
      return out;
    }
    const std::array<double, 2> t = op36_range_target(o->hole);
    const std::array<std::array<double, 2>, 2> line{{{0.0, 0.0}, t}};
    // The ball is set back from the target along the line from the origin, 22.86 m for level 0.
    // Without a distance the player has reached the full start and plays from the origin.
    out.start = back ? point_back_along(line, t, *back) : std::array<double, 2>{0.0, 0.0};
    o->next_start = std::array<double, 3>{out.start[0], out.start[1], course.height_at(out.start[0], out.start[1])};
    out.shapes.push_back(green_for(out.start, t));
    out.target = t;
    return out;
  }
  auto& b = std::get<BagRun>(drill.run);
  if (b.finished || b.club >= b.clubs.size()) return std::nullopt;
  const std::uint8_t club = b.clubs[b.club];
  // Every club but 0 gets a 3 m fairway disc at 10 m with the ball on it. Club 0 plays from the
  // origin without shapes, so the canvas is not repainted for it.
  if (club != 0) {
    out.shapes.push_back({ShapeKind::Disc, surface_fairway, 3.0, 0.0, 10.0});
    out.start = {0.0, 10.0};
  }
  out.target = std::array<double, 2>{0.0, long_target};
  out.club = club;
  return out;
}

namespace {

std::optional<std::string> drill_player(const DrillRun& run) {
  if (const auto* s = std::get_if<StationDrill>(&run))
    return s->player < s->players.size() ? std::optional(s->players[s->player]) : std::nullopt;
  if (const auto* d = std::get_if<LongDriveRun>(&run))
    return d->player < d->players.size() ? std::optional(d->players[d->player]) : std::nullopt;
  if (const auto* o = std::get_if<Op36Run>(&run))
    return o->player < o->players.size() ? std::optional(o->players[o->player]) : std::nullopt;
  if (const auto* b = std::get_if<BagRun>(&run)) return b->player;
  return std::nullopt;
}

// The clock starts with the turn's first shot in flight and keeps running while balls fly. Once at
// zero it waits there until the ball is ready, so a shot already in the air is allowed to end
// before the turn passes on.
void tick_long_drive(LongDriveRun& d, Toasts& toasts, bool in_flight, bool ready, double dt) {
  if (in_flight && d.setup.timer_s > 0 && !d.timer && !d.finished) d.timer = static_cast<double>(d.setup.timer_s);
  if (!d.timer) return;
  d.timer = std::max(0.0, *d.timer - dt);
  if (*d.timer > 0.0 || !ready || d.finished) return;
  const std::string name = d.player < d.players.size() ? d.players[d.player] : std::string();
  push_toast_owned(toasts, name + " : temps écoulé");
  // Clearing the timer lets the next player's clock wait for their own first shot, and the new
  // series number changes setup_key so that the ball is placed again.
  d.timer.reset();
  d.series += 1;
  if (d.player + 1 < d.players.size()) d.player += 1;
  else d.finished = true;
}

}  // namespace

void apply_setup_frame(ActiveDrill& drill, Course& course, RoundRes& round, PracticeControl& control,
                       RangeCanvas& canvas, Toasts& toasts, const ShotState& shot,
                       std::span<const ballflight::ClubRow> clubs, double dt) {
  const double long_target = long_target_distance(clubs);
  const bool ready = ball_ready(shot);
  // Runs before the readiness test because the clock must also count during flight, and before
  // setup_key so that a turn ended here is laid out in this same frame.
  if (auto* d = std::get_if<LongDriveRun>(&drill.run)) tick_long_drive(*d, toasts, shot.flight.has_value(), ready, dt);
  if (!ready) return;

  if (auto name = drill_player(drill.run)) {
    if (round.players.empty()) std::abort();  // the range round always has a player
    // The range round's first player stands for whoever's turn it is and takes that name.
    if (round.players.front().name != *name) round.players.front().name = *name;
  }

  const std::uint64_t key = setup_key(drill.run);
  if (drill.applied == key) {
    // The request has been taken once control.ball is empty. From then on the run's own stroke
    // count is written over the round's each frame, and the drill becomes ready when the pin
    // request is gone too.
    if (!control.ball) {
      if (const auto* o = std::get_if<Op36Run>(&drill.run); o && !o->finished)
        round.players.front().strokes = static_cast<std::int32_t>(o->strokes);
      if (!control.pin) drill.ready = true;
    }
    return;
  }
  // Recorded before the layout is made, so each situation is requested once and not again every
  // frame.
  drill.applied = key;
  drill.ready = false;
  if (run_finished(drill.run) || drill.stopped) {
    drill.ready = true;
    return;
  }
  auto layout = drill_layout(drill, course, round, long_target);
  if (!layout) return;
  if (is_builtin_range(course) && !layout->shapes.empty()) canvas.paint(course, layout->shapes);
  control.ball = layout->start;
  if (layout->target) control.pin = *layout->target;
  else control.pin.reset();
  control.club = layout->club;
}

void apply_setup(engine::Res<engine::Time> time, engine::Res<ClubTable> clubs, engine::Res<ShotState> shot,
                 engine::OptResMut<ActiveDrill> drill, engine::ResMut<Course> course,
                 engine::ResMut<PracticeControl> control, engine::ResMut<RoundRes> round,
                 engine::ResMut<Toasts> toasts, engine::ResMut<RangeCanvas> canvas) {
  if (!drill) return;
  apply_setup_frame(*drill, *course, *round, *control, *canvas, *toasts, *shot, clubs->rows, time->delta_seconds);
}

void rebuild_terrain(engine::Commands commands, engine::Res<Course> course, engine::Res<Origin> origin,
                     engine::ResMut<RangeCanvas> canvas, engine::OptResMut<engine::RenderDevice> device,
                     engine::OptRes<Settings> settings,
                     engine::Query<engine::Entity, engine::With<scene::CourseEntity>> entities) {
  if (!canvas->dirty) return;
  // Several paintings between two runs of this system cost a single rebuild.
  canvas->dirty = false;
  if (!device || !device->renderer) return;  // headless: nothing drawn to rebuild
  for (auto e : entities) commands.despawn(e);
  const std::uint8_t quality = settings ? scene::gfx::level_of(settings->graphics) : 2;
  scene::spawn_course(commands, *device->renderer, *course, *origin, quality);
}

}  // namespace quorvane::practice
