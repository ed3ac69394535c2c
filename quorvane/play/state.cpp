/*
 * Supplies the French lie names used in shot end texts and the altitude from which the air for a
 * shot is built.
 */
#include "quorvane/play/state.hpp"

namespace quorvane::inline play {

std::string_view lie_name_fr(ballflight::Lie lie) {
  switch (lie) {
    case ballflight::Lie::Tee: return "départ";
    case ballflight::Lie::Fairway: return "fairway";
    case ballflight::Lie::Rough: return "rough";
    case ballflight::Lie::Fringe: return "avant-green";
    case ballflight::Lie::Green: return "green";
    case ballflight::Lie::Bunker: return "bunker";
    case ballflight::Lie::Woods: return "bois";
    case ballflight::Lie::Cartpath: return "chemin";
    // Leaves the switch to share the fallback text with any value outside the enum.
    case ballflight::Lie::Other: break;
  }
  return "hors parcours";
}

double course_elevation(const Course& course) { return course.package.conditions.altitude_m; }

}  // namespace quorvane::play
