// Screenshot tours of unattended runs: on each tee a few planned camera views
// of the hole (address, overview, under the trees, from the rough), each held
// for a moment, photographed and, in benchmark mode, timed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/transform.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/rules/round.hpp"

namespace quorvane::gfxshots {

struct GfxView {
  std::string name;  // "adresse", "ensemble", "lisiere", "rough", "_chauffe"
  engine::Transform transform;
};

// Resource of a tour run.
struct GfxShots {
  std::filesystem::path folder{"screenshots"};
  std::vector<std::uint64_t> visited;  // hole indexes toured
  std::vector<GfxView> queue;          // the next view is the last element
  float frame_sum = 0.0f;
  std::uint32_t frame_count = 0;
  float timer = 0.0f;
  std::uint32_t counter = 0;
  bool bench = false;
};

// `QUORVANE_GFX_SHOTS` is set (any value, empty included).
bool gfx_shots_enabled();

// The views of the round's current hole, in plan order.
std::vector<GfxView> plan_gfx_shots(const Course& course, const RoundRes& round, const Origin& origin);

// What lets a hole's tour start.
struct TourGate {
  bool shot_busy = false;   // a shot in flight or a launch pending
  float pause = 0.0f;       // post-shot pause
  bool replay = false;
  bool flyover = false;
  bool travel_active = false;
  bool tour_active = false;
  bool round_over = false;
  std::int32_t strokes = 0;  // strokes on the hole with the current ball
};

// What one frame of the tour does.
struct TourFrame {
  std::optional<engine::Transform> camera;  // put on every 3-D camera
  std::optional<std::filesystem::path> screenshot;
  std::optional<std::string> log;  // information level
  bool active = false;  // set `tour_active`
  bool ended = false;   // clear `tour_active` and set `snap`
};

// One frame. `plan` gives the current hole's views when a tour starts;
// `noshot`: `QUORVANE_GFX_NOSHOT` is set.
TourFrame tour_step(GfxShots& shots, const TourGate& gate, std::size_t hole_index, std::uint32_t hole_number,
                    float dt, bool noshot, const std::function<std::vector<GfxView>()>& plan);

}  // namespace quorvane::gfxshots
