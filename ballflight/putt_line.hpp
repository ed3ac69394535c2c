// Reading a putt on the real green: the pace and the start line that bring
// the ball to rest just past the hole, slopes and break included.
#pragma once

#include "ballflight/aero.hpp"
#include "ballflight/terrain.hpp"
#include "ballflight/vec3.hpp"

namespace ballflight {

// How far past the hole (m) a read putt is paced to stop when it misses.
inline constexpr double PUTT_PAST_HOLE = 0.2;

// A putt's read: initial speed (m/s) and unit horizontal start direction.
struct PuttLine {
    double speed = 0.0;
    Vec3 aim{0.0, 1.0, 0.0};
};

// The speed that makes a putt started from `start` along `aim` come to rest
// PUTT_PAST_HOLE beyond the hole, measured along the line from the start to
// the hole, rolled on `terrain` with the game's rolling model (no cup).
double solve_putt_speed_along(Vec3 start, Vec3 aim, const CupTarget& hole, const Environment& environment,
                              const TerrainQuery& terrain);

// The speed and start line of a putt from `start` to `hole`: the line is
// turned until the ball crosses the hole's distance within a centimetre or
// two of it (the break), with the pace solved on each line. A hole on the
// ball itself gives the straight-line flat answer.
PuttLine solve_putt_line(Vec3 start, const CupTarget& hole, const Environment& environment,
                         const TerrainQuery& terrain);

}  // namespace ballflight
