/*
 * Builds the twelve-tile list that initialises Settings::tiles and so stays in force when the file
 * has no `tiles` key.
 */
#include "quorvane/settings/settings.hpp"

namespace quorvane::inline settings {

std::vector<HudTile> default_tiles() {
  return {HudTile::BallSpeed, HudTile::LaunchAngle,  HudTile::LaunchDirection, HudTile::TotalSpin,
          HudTile::SpinAxis,  HudTile::Carry,        HudTile::PeakHeight,      HudTile::DescentAngle,
          HudTile::Total,     HudTile::Offline,      HudTile::ClubSpeed,       HudTile::SmashFactor};
}

}  // namespace quorvane::settings
