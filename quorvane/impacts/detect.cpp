/*
 * Turns a simulated shot into ground marks, particles and capture requests as the shot's clock
 * advances. `detect_frame` recognises a new shot by its key, scans the whole trajectory once and
 * stores the impacts in `DetectState`; later frames only release those whose time has come. The
 * random generator, the mark counter and the position in the impact list also live in that state,
 * so the same object must be passed from frame to frame.
 */
#include "quorvane/impacts/detect.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace quorvane::impacts {

namespace {

constexpr std::uint8_t phase_flight = 0;
constexpr std::uint8_t phase_bounce = 1;

// Horizontal offset from the start to the first landing, or to the final position when the ball
// has no landing. It is not normalised and is zero if both points coincide.
std::array<double, 2> launch_direction(const ShotView& shot) {
  const ballflight::SimResult& r = *shot.result;
  const ballflight::Vec3 to = r.first_landing ? *r.first_landing : r.final_position;
  return {to.x - shot.start[0], to.y - shot.start[1]};
}

void launch_effects(const ShotView& shot, const Course& course, SpawnCtx& ctx, DetectFrame& out) {
  const std::uint8_t s0 = course.surface_code_at(shot.start[0], shot.start[1]);
  const auto dir = launch_direction(shot);
  if (s0 == 5) {
    // The strength grows with ball speed from a base of 1: a speed of 60 passes 60 / 60 + 1 = 2.
    spawn_sand_splash(ctx, shot.start, dir, static_cast<float>(shot.ball_speed / 60.0 + 1.0), true);
    out.captures.push_back({capture_delay_leave_bunker, "impact_sortie_bunker"});
    return;
  }
  const bool grass = s0 == 1 || s0 == 2 || s0 == 4 || s0 == 11;
  if (strikes_turf(shot.club) && !is_practice_range(course) && grass) {
    spawn_divot_spray(ctx, shot.start, dir, s0 == 1);
    out.captures.push_back({capture_delay_divot, "impact_divot"});
  }
}

// `noimpacts` suppresses only the mark here; the sprays and captures below are still requested.
// The counter rises before it is stored, so a larger number means a newer mark.
void handle_impact(const Impact& impact, const Course& course, const Origin& origin, bool noimpacts,
                   DetectState& state, SpawnCtx& ctx, DetectFrame& out) {
  const std::uint8_t f = course.surface_code_at(impact.point[0], impact.point[1]);
  const double s = impact_intensity(impact.speed);
  const MarkClass cls = mark_class(f, s);
  if (!noimpacts && cls.material) {
    ++state.marks;
    out.marks.push_back({*cls.material, mark_transform(course, origin, impact, cls.radius, s), state.marks});
  }
  const auto fs = static_cast<float>(s);
  switch (f) {
    case 1:
      if (impact.first) spawn_turf_spray(ctx, impact.point, impact.dir, 1.3f * fs);
      break;
    case 2:
    case 4:
    case 11:
      if (impact.first) {
        spawn_turf_spray(ctx, impact.point, impact.dir, fs);
        out.captures.push_back({capture_delay_fairway, "impact_fairway"});
      }
      break;
    case 3:
      if (impact.first) out.captures.push_back({capture_delay_green, "impact_green"});
      break;
    case 5:
      // Sand reacts to each stored impact, unlike grass and greens, which react only to the one
      // that ends the flight.
      spawn_sand_splash(ctx, impact.point, impact.dir, 0.7f * fs, false);
      out.captures.push_back({capture_delay_bunker, "impact_bunker"});
      break;
    default: break;
  }
}

}  // namespace

// Finds the samples where the ball strikes the ground, using the velocity of the segment that
// leads into each one. The result is in trajectory order, which `detect_frame` relies on.
std::vector<Impact> scan_impacts(std::span<const ballflight::TrajectoryPoint> p) {
  std::vector<Impact> out;
  for (std::size_t i = 1; i < p.size(); ++i) {
    // The floor avoids a division by zero when two samples share the same time.
    const double dt = std::max(p[i].time - p[i - 1].time, 1e-4);
    const double vx = (p[i].x - p[i - 1].x) / dt;
    const double vy = (p[i].y - p[i - 1].y) / dt;
    const double vz = (p[i].z - p[i - 1].z) / dt;
    const bool first = p[i].phase != phase_flight && p[i - 1].phase == phase_flight;
    bool hit = false;
    // A bounce sample followed by a rise is a low point, so a fast enough fall is a hit there.
    // Elsewhere only the sample that leaves the flight phase can be one. With samples 0.01 apart,
    // a drop of 0.05 gives vz = -5 and passes, while a drop of 0.01 gives -1 and does not.
    if (p[i].phase == phase_bounce && i + 1 < p.size() && p[i + 1].z > p[i].z) {
      hit = vz < -1.2 && (p[i - 1].z > p[i].z || first);
    } else {
      hit = vz < -1.2 && first;
    }
    if (!hit) continue;
    // For a purely vertical fall the floor makes the direction (0, 0) instead of dividing by zero.
    const double h = std::max(std::sqrt(vx * vx + vy * vy), 1e-6);
    out.push_back({p[i].time, {p[i].x, p[i].y, p[i].z}, std::sqrt(vx * vx + vy * vy + vz * vz), {vx / h, vy / h},
                   first});
  }
  return out;
}

// Identifies a shot by the exact bits of its last sample time and its sample count, which avoids
// comparing whole trajectories each frame.
ShotKey shot_key(std::span<const ballflight::TrajectoryPoint> samples) {
  const double t = samples.empty() ? 0.0 : samples.back().time;
  return {std::bit_cast<std::uint64_t>(t), samples.size()};
}

// A speed of 25 gives 1; speeds below 5 stay at 0.2 and those above 40 at 1.6.
double impact_intensity(double speed) { return std::clamp(speed / 25.0, 0.2, 1.6); }

// Codes not listed give no material, so `handle_impact` leaves no mark for them. Code 8 is marked
// like code 3 but has no spray or capture of its own. At intensity 1 the radius is 0.04, 0.052 or
// 0.12 from the first group to the last.
MarkClass mark_class(std::uint8_t code, double s) {
  switch (code) {
    case 1:
    case 2:
    case 4:
    case 11: return {Slot::FairwayMark, 0.03 + 0.01 * s, "impact_fairway"};
    case 3:
    case 8: return {Slot::GreenMark, 0.036 + 0.016 * s, "impact_green"};
    case 5: return {Slot::BunkerMark, 0.07 + 0.05 * s, "impact_bunker"};
    default: return {std::nullopt, 0.0, "impact"};
  }
}

float effects_quality(bool noimpacts, std::uint8_t quality_level) {
  if (noimpacts) return 0.0f;
  switch (quality_level) {
    case 0: return 0.4f;
    case 1: return 0.7f;
    case 2: return 1.0f;
    case 3: return 1.5f;
    default: return 1.0f;
  }
}

bool debug_word_present(std::optional<std::string_view> value, std::string_view word) {
  return value && value->find(word) != std::string_view::npos;
}

std::uint64_t particle_budget(std::size_t alive) {
  // The comparison comes first because the unsigned subtraction would wrap once the limit is
  // exceeded.
  return alive >= max_particles ? 0 : max_particles - alive;
}

// Returns the smallest numbers, hence the oldest marks, beyond the `keep` newest: {7, 3, 9, 5}
// with `keep` at 2 gives {3, 5}.
std::vector<std::uint64_t> seqs_to_evict(std::vector<std::uint64_t> seqs, std::size_t keep) {
  if (seqs.size() <= keep) return {};
  std::sort(seqs.begin(), seqs.end());
  seqs.resize(seqs.size() - keep);
  return seqs;
}

engine::Transform mark_transform(const Course& course, const Origin& origin, const Impact& impact, double r,
                                 double s) {
  const double x = impact.point[0];
  const double y = impact.point[1];
  engine::Transform tr;
  tr.translation = scene_point(origin, {x, y, course.height_at(x, y)}, 0.01f);
  const ballflight::Vec3 n = course.normal_at(x, y);
  // The course has z up and the scene has y up, so (x, y, z) becomes (x, z, -y); the impact
  // direction below is turned the same way. A normal that cannot be normalised falls back to
  // straight up.
  const glm::vec3 up = try_normalize(glm::vec3(static_cast<float>(n.x), static_cast<float>(n.z),
                                               static_cast<float>(-n.y)))
                           .value_or(glm::vec3(0.0f, 1.0f, 0.0f));
  tr.rotation = align_to_normal(
      glm::vec3(static_cast<float>(impact.dir[0]), 0.0f, static_cast<float>(-impact.dir[1])), up);
  // Harder impacts lengthen the mark: the z scale is 1.3 r at intensity 0.5 and stops at 1.6 r
  // from intensity 1 upward.
  tr.scale = glm::vec3(static_cast<float>(r), 1.0f, static_cast<float>(r * (1.0 + 0.6 * std::min(s, 1.0))));
  return tr;
}

// Finds the sample horizontally nearest to `end`, ignoring height. On a tie the earlier sample
// wins, and the result is empty only for an empty trajectory.
std::optional<std::size_t> water_entry_index(std::span<const ballflight::TrajectoryPoint> samples,
                                             const ballflight::Vec3& end) {
  std::optional<std::size_t> best;
  double best_d = 0.0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double d = std::hypot(samples[i].x - end.x, samples[i].y - end.y);
    if (!best || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

bool strikes_turf(std::uint8_t club) { return club >= 7 && club <= 25; }

bool is_practice_range(const Course& course) { return course.package.generator.name == "quorvane"; }

ShotView shot_view(const Flight& flight) {
  return {&flight.result, flight.shot.putt, flight.shot.club, flight.shot.launch.ball_speed, flight.clock,
          flight.from};
}

DetectFrame detect_frame(DetectState& state, const std::optional<ShotView>& shot, const Course& course,
                         const Origin& origin, bool noimpacts, float q, std::uint64_t budget) {
  DetectFrame out;
  if (!shot || shot->result == nullptr) {
    // Forgetting the shot lets the next one start afresh, even if its key is the same.
    state.shot.reset();
    return out;
  }
  SpawnCtx ctx;
  ctx.origin = origin;
  ctx.rng = state.rng;
  ctx.budget = budget;
  ctx.q = q;
  const auto& traj = shot->result->trajectory;
  const ShotKey key = shot_key(traj);
  if (!state.shot || state.shot->key != key) {
    // Replacing the record also resets the impact position and the splash flag. A putt gets an
    // empty impact list and no launch effects, but can still splash.
    state.shot = ShotImpacts{key, shot->putt ? std::vector<Impact>{} : scan_impacts(traj), 0, false};
    if (!shot->putt) launch_effects(*shot, course, ctx, out);
  }
  ShotImpacts& si = *state.shot;
  // A long frame can pass several impacts, so the loop releases all that are due; `next` keeps
  // each from firing twice.
  while (si.next < si.impacts.size() && shot->clock >= si.impacts[si.next].t) {
    handle_impact(si.impacts[si.next], course, origin, noimpacts, state, ctx, out);
    ++si.next;
  }
  if (shot->result->end == ballflight::SimEnd::Water && !si.splashed && !traj.empty()) {
    // The dereference relies on the `traj.empty()` test just above. The nearest sample only
    // supplies the time; the splash itself is placed at the end point.
    const std::size_t entry = *water_entry_index(traj, shot->result->end_point);
    if (shot->clock >= traj[entry].time) {
      si.splashed = true;
      const ballflight::Vec3& e = shot->result->end_point;
      spawn_water_splash(ctx, scene_point(origin, {e.x, e.y, e.z}, 0.02f));
      out.captures.push_back({capture_delay_water, "impact_eau"});
    }
  }
  // The generator was copied into the context, so it is stored back to continue the random
  // sequence in the next frame.
  state.rng = ctx.rng;
  out.particles = std::move(ctx.out);
  return out;
}

}  // namespace quorvane::impacts
