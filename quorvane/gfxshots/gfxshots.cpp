/*
 * Plans a few camera views around the current hole and plays them one after another.
 * `plan_gfx_shots` derives the views from the tee, the hole's path, the trees and the surface
 * codes. `tour_step`, called with each frame's duration, fills its queue from a callback returning
 * such views, holds each for a fixed time and returns the camera, a screenshot path or a timing
 * line for the caller to act on. The queue, timer and visited holes live in `GfxShots` between
 * calls.
 */
#include "quorvane/gfxshots/gfxshots.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/format.hpp"
#include "quorvane/impacts/particles.hpp"

namespace quorvane::gfxshots {

namespace {

struct V2 {
  double x = 0.0;
  double y = 0.0;
};
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator*(double k, V2 a) { return {k * a.x, k * a.y}; }
double dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
double len(V2 a) { return std::hypot(a.x, a.y); }

// Turns plan coordinates into the y-up scene: 10 along x, 20 along y and 3 above the origin become
// (10, 3, -20). Subtracting in double before narrowing keeps precision when coordinates are large.
glm::vec3 scene(const Origin& o, V2 p, double h) {
  return {static_cast<float>(p.x - o.x), static_cast<float>(h - o.z), static_cast<float>(-(p.y - o.y))};
}

GfxView view(std::string name, const Origin& o, V2 e, double eh, V2 l, double lh) {
  GfxView v;
  v.name = std::move(name);
  const glm::vec3 se = scene(o, e, eh);
  const glm::vec3 sl = scene(o, l, lh);
  v.transform.translation = se;
  v.transform.rotation = impacts::align_to_normal(sl - se, glm::vec3(0.0f, 1.0f, 0.0f));
  return v;
}

}  // namespace

// Only the variable's presence counts: a value of "0" enables the shots too.
bool gfx_shots_enabled() { return std::getenv("QUORVANE_GFX_SHOTS") != nullptr; }

std::vector<GfxView> plan_gfx_shots(const Course& course, const RoundRes& round, const Origin& origin) {
  const HoleSetup& hole = round.holes.at(round.hole);
  const V2 t0{hole.tee[0], hole.tee[1]};
  const V2 pin{hole.pin[0], hole.pin[1]};
  auto ground = [&](V2 p) { return course.height_at(p.x, p.y); };

  // Aims at the first path point more than 120 from the tee, or at the pin if there is none: with
  // points at 90 and 210, the second is taken.
  V2 a = pin;
  for (const auto& h : course.package.holes) {
    if (h.number != hole.number) continue;
    for (const auto& p : h.path) {
      if (len(V2{p.x, p.y} - t0) > 120.0) {
        a = {p.x, p.y};
        break;
      }
    }
    break;
  }
  const V2 d = a - t0;
  // The lower bound avoids a division by zero when the aim point is the tee itself.
  const V2 u = (1.0 / std::max(len(d), 1e-6)) * d;

  std::vector<GfxView> plan;
  {
    const V2 e = t0 - 5.0 * u;
    const V2 l = t0 + 60.0 * u;
    plan.push_back(view("adresse", origin, e, ground(e) + 1.7, l, ground(l) + 0.5));
  }
  {
    const V2 e = t0 - 70.0 * u;
    const V2 l = t0 + 170.0 * u;
    plan.push_back(view("ensemble", origin, e, ground(e) + 45.0, l, ground(l)));
  }

  const vask::TreeInstance* chosen = nullptr;
  double chosen_side = 0.0;
  for (const auto& tree : course.trees) {
    const V2 tp{tree.position.x, tree.position.y};
    const double along = dot(u, tp - t0);
    // Positive to the left of the line of play, negative to the right.
    const double side = u.x * (tp.y - t0.y) - u.y * (tp.x - t0.x);
    if (!(along >= 60.0 && along < 260.0 && std::abs(side) >= 18.0 && std::abs(side) < 70.0 && tree.height > 6.0)) {
      continue;
    }
    // Prefers the tree nearest to 30 from the line: 22 (gap 8) beats 45 (gap 15). On a tie the
    // earlier tree stays.
    if (chosen == nullptr || std::abs(std::abs(side) - 30.0) < std::abs(std::abs(chosen_side) - 30.0)) {
      chosen = &tree;
      chosen_side = side;
    }
  }
  if (chosen != nullptr) {
    const double sigma = chosen_side > 0.0 ? 1.0 : -1.0;
    const V2 tp{chosen->position.x, chosen->position.y};
    // Steps from the tree back towards the line: a tree 100 along and 30 to the left puts the eye
    // at 92 and 14.
    const V2 e = tp + (16.0 * sigma) * V2{u.y, -u.x} - 8.0 * u;
    const V2 l = tp + 6.0 * u;
    plan.push_back(view("lisiere", origin, e, ground(e) + 1.7, l, chosen->position.z + 0.4 * chosen->height));
  }

  // The order is the preference; the first place that fits ends the plan, so there is at most one
  // such view.
  for (const double dist : {110.0, 140.0, 80.0, 170.0}) {
    for (const V2 n : {V2{-u.y, u.x}, V2{u.y, -u.x}}) {
      const V2 c = t0 + dist * u;
      bool fairway_seen = false;
      for (int i = 0; i < 60; ++i) {
        const V2 q = c + static_cast<double>(i) * n;
        if (!course.inside_grid(q.x, q.y)) continue;
        const std::uint8_t code = course.surface_code_at(q.x, q.y);
        if (code == 2) {
          fairway_seen = true;
          continue;
        }
        if (code != 1 || !fairway_seen) continue;
        // The code must still be 1 four units further out, otherwise this side is abandoned.
        const V2 q2 = q + 4.0 * n;
        if (course.inside_grid(q2.x, q2.y) && course.surface_code_at(q2.x, q2.y) == 1) {
          const V2 l = q2 + 12.0 * u - 6.0 * n;
          plan.push_back(view("rough", origin, q2, ground(q2) + 0.55, l, ground(l)));
          return plan;
        }
        break;
      }
    }
  }
  return plan;
}

TourFrame tour_step(GfxShots& shots, const TourGate& gate, std::size_t hole_index, std::uint32_t hole_number,
                    float dt, bool noshot, const std::function<std::vector<GfxView>()>& plan) {
  TourFrame out;
  // The gate is read only while the queue is empty, so a tour under way is not interrupted by it.
  if (shots.queue.empty()) {
    const bool visited =
        std::find(shots.visited.begin(), shots.visited.end(), hole_index) != shots.visited.end();
    if (gate.shot_busy || gate.pause > 0.0f || gate.replay || gate.flyover || gate.travel_active ||
        gate.tour_active || gate.round_over || gate.strokes != 0 || visited) {
      return out;
    }
    // Marked before planning, so a hole whose plan is empty is not planned again every frame.
    shots.visited.push_back(hole_index);
    shots.queue = plan();
    if (shots.bench && shots.visited.size() == 1 && !shots.queue.empty()) {
      GfxView warm = shots.queue.front();
      warm.name = "_chauffe";
      shots.queue.insert(shots.queue.begin(), std::move(warm));
    }
    // Reversed so that the next view is at the back, where `pop_back` removes it.
    std::reverse(shots.queue.begin(), shots.queue.end());
    shots.timer = 0.0f;
  }
  if (shots.queue.empty()) return out;

  out.active = true;
  const float before = shots.timer;
  shots.timer += dt;
  const GfxView& current = shots.queue.back();
  out.camera = current.transform;
  const bool warm = current.name.starts_with('_');
  const float hold = warm ? 20.0f : shots.bench ? 5.0f : 1.6f;
  if (shots.bench && !warm && shots.timer > 1.5f) {
    shots.frame_sum += dt;
    shots.frame_count += 1;
  }
  // True only on the frame that crosses 1.2 s, for example from 1.19 to 1.21, so each view is shot
  // once.
  if (!warm && before <= 1.2f && 1.2f < shots.timer && !noshot) {
    out.screenshot =
        shots.folder / common::format("gfx_{:02}_trou{}_{}.png", shots.counter, hole_number, current.name);
    shots.counter += 1;
  }
  if (shots.timer > hold) {
    if (shots.bench && shots.frame_count > 0) {
      // 175 frames over 3.5 s give 20 ms, or 50 frames per second.
      const float avg = shots.frame_sum / static_cast<float>(shots.frame_count) * 1000.0f;
      out.log = common::format("BENCH trou{} {} : {:.2} ms ({:.0} i/s)", hole_number, current.name, avg,
                               1000.0f / avg);
      shots.frame_sum = 0.0f;
      shots.frame_count = 0;
    }
    // `current` refers into the queue and must not be used after this.
    shots.queue.pop_back();
    shots.timer = 0.0f;
    if (shots.queue.empty()) out.ended = true;
  }
  return out;
}

}  // namespace quorvane::gfxshots
