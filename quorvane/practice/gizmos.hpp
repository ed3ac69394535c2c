// The range aids drawn every practice frame with the engine's gizmo lines:
// a station's scoring circles round the pin, a ladder level's success
// window, the long-drive grid with each player's best drive, and without a
// drill rings at the rest points of the last shots.
#pragma once

#include "engine/ecs.hpp"
#include "engine/gfx/gizmo.hpp"
#include "quorvane/course/course.hpp"
#include "quorvane/course/scene_data.hpp"
#include "quorvane/practice/types.hpp"
#include "quorvane/rules/round.hpp"

namespace quorvane::practice {

// Scene position of course point (x, y) lifted `lift` metres above the
// terrain.
glm::vec3 gizmo_point(const Course& course, const Origin& origin, double x, double y, double lift);

// Draws the aids of one frame into `gizmos`.
void draw_drill_gizmos(engine::Gizmos& gizmos, const Course& course, const RoundRes& round, const PracticeLog& log,
                       const Origin& origin, const ActiveDrill* drill);

void drill_gizmos(engine::OptResMut<engine::Gizmos> gizmos, engine::Res<Course> course, engine::Res<RoundRes> round,
                  engine::Res<PracticeLog> log, engine::Res<Origin> origin, engine::OptRes<ActiveDrill> drill);

}  // namespace quorvane::practice
