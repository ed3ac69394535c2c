// The range canvas: painting each drill's greens, discs and long-drive
// corridor onto the built-in range's surface grid, laying out each new
// situation of the running drill (ball, target, club), and rebuilding the
// course scene after a repaint.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/ecs.hpp"
#include "engine/gfx/render_plugin.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/play/sources.hpp"
#include "quorvane/play/state.hpp"
#include "quorvane/practice/setup.hpp"
#include "quorvane/practice/types.hpp"
#include "quorvane/rules/round.hpp"
#include "quorvane/rules/toasts.hpp"
#include "quorvane/scene/course_entity.hpp"
#include "quorvane/settings/settings.hpp"

namespace quorvane::practice {

inline constexpr std::uint8_t surface_rough = 1;
inline constexpr std::uint8_t surface_fairway = 2;
inline constexpr std::uint8_t surface_green = 3;
inline constexpr std::uint8_t surface_tee = 4;
inline constexpr std::uint8_t surface_fringe = 8;

// The range's surface grid before the first painting of the session, and
// whether the scene must be rebuilt (resource).
struct RangeCanvas {
  std::optional<std::vector<std::uint8_t>> base;
  bool dirty = false;

  // Restores the base grid, paints the shapes in order and sets `dirty`.
  void paint(Course& course, std::span<const CanvasShape> shapes);
};

// min(395, 1.12 * max(150, longest carry)); 168 m for no usable carry.
double long_target_distance(std::span<const ballflight::ClubRow> rows);

// No shot in flight, the pause run out and no launch pending.
bool ball_ready(const ShotState& state);

// What one layout asks for.
struct DrillLayout {
  std::vector<CanvasShape> shapes;
  std::array<double, 2> start{};
  std::optional<std::array<double, 2>> target;
  std::uint8_t club = no_club;
};

// The key that changes whenever the drill's ball must be placed again.
std::uint64_t setup_key(const DrillRun& run);

// The layout of the drill's current situation; none when there is nothing to
// lay out (finished, past the end). Operation 36 stores its start in the
// run; on a real course it also makes the hole current in `round`.
std::optional<DrillLayout> drill_layout(ActiveDrill& drill, const Course& course, RoundRes& round,
                                        double long_target);

// One frame of the layout (the engine system's body); `dt` the frame time.
void apply_setup_frame(ActiveDrill& drill, Course& course, RoundRes& round, PracticeControl& control,
                       RangeCanvas& canvas, Toasts& toasts, const ShotState& shot,
                       std::span<const ballflight::ClubRow> clubs, double dt);

// --- systems ---------------------------------------------------------------------

void apply_setup(engine::Res<engine::Time> time, engine::Res<ClubTable> clubs, engine::Res<ShotState> shot,
                 engine::OptResMut<ActiveDrill> drill, engine::ResMut<Course> course,
                 engine::ResMut<PracticeControl> control, engine::ResMut<RoundRes> round,
                 engine::ResMut<Toasts> toasts, engine::ResMut<RangeCanvas> canvas);

// Despawns the course's entities and spawns the scene again when dirty.
// Without a renderer only the flag is cleared and the entities stay.
void rebuild_terrain(engine::Commands commands, engine::Res<Course> course, engine::Res<Origin> origin,
                     engine::ResMut<RangeCanvas> canvas, engine::OptResMut<engine::RenderDevice> device,
                     engine::OptRes<Settings> settings,
                     engine::Query<engine::Entity, engine::With<scene::CourseEntity>> entities);

}  // namespace quorvane::practice
