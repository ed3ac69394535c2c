/*
 * Turns a shot, or a player's statistics, into short French texts in the units the settings ask
 * for. shot_tiles() walks the configured tile kinds, asks tile_value() for each text and adds the
 * caption from tile_caption(); a kind without a value for this shot is left out. tile_value()
 * draws on the launch, the flight results and the launch monitor's optional club data, and decides
 * kind by kind which of these must be present. Nothing is kept between calls.
 */
#include "quorvane/ui/tiles.hpp"

#include <array>
#include <cmath>
#include <cstddef>

#include "common/format.hpp"
#include "openconnect/club_code.hpp"
#include "quorvane/settings/units.hpp"

namespace quorvane::ui {
namespace {

constexpr double metres_per_second_per_mph = 0.44704;
constexpr double metres_per_yard = 0.9144;

// Indexed by the numeric value of HudTile, so the order must follow that enum. A new kind needs
// its caption here and a larger array size; a value beyond the table gets an empty caption.
constexpr std::array<std::string_view, 28> captions = {
    "vitesse balle", "lancement",     "direction",      "spin total",   "backspin",
    "sidespin",      "axe de spin",   "hauteur max",    "descente",     "carry",
    "carry (plat)",  "carry (LM)",    "total",          "écart",        "au drapeau",
    "vitesse club",  "smash",         "angle d'attaque", "chemin club", "face/cible",
    "face/chemin",   "loft dynamique", "spin loft",     "lie club",     "fermeture",
    "impact H",      "impact V",      "vitesse putt"};

double deg_to_rad(double d) { return d * 3.14159265358979323846 / 180.0; }

std::string signed1_deg(double v) { return common::format("{:+.1}°", v); }

}  // namespace

std::string_view tile_caption(HudTile tile) {
  const auto i = static_cast<std::size_t>(tile);
  return i < captions.size() ? captions[i] : std::string_view{};
}

std::optional<std::string> tile_value(HudTile tile, const ShotInfo& shot, const Settings& settings) {
  const bool putt = shot.putt;
  const ballflight::Launch& l = shot.launch;
  const openconnect::ClubData* club = nullptr;
  // Points into `shot` without a copy; stays null both without launch-monitor data and with data
  // that has no club part.
  if (shot.lm && shot.lm->club) club = &*shot.lm->club;
  auto needs_club = [&](const std::optional<double>& v) { return club != nullptr && v.has_value(); };

  switch (tile) {
    case HudTile::BallSpeed:
      // Ball speed is in m/s: 70 gives 252 km/h or about 156.6 mph.
      if (settings.metric) return common::format("{:.0} km/h", l.ball_speed * 3.6);
      return common::format("{:.1} mph", l.ball_speed / metres_per_second_per_mph);
    case HudTile::LaunchAngle:
      if (putt) return std::nullopt;
      return common::format("{:.1}°", l.vla);
    case HudTile::LaunchDirection:
      return signed1_deg(l.hla);
    case HudTile::TotalSpin:
      if (putt) return std::nullopt;
      return common::format("{:.0} rpm", l.total_spin);
    case HudTile::BackSpin:
      if (putt) return std::nullopt;
      // Splits the total spin by the tilt of its axis: 3000 rpm at 10° gives about 2954 rpm of
      // backspin and, with the sine below, +521 rpm of sidespin.
      return common::format("{:.0} rpm", l.total_spin * std::cos(deg_to_rad(l.spin_axis)));
    case HudTile::SideSpin:
      if (putt) return std::nullopt;
      return common::format("{:+.0} rpm", l.total_spin * std::sin(deg_to_rad(l.spin_axis)));
    case HudTile::SpinAxis:
      if (putt) return std::nullopt;
      return signed1_deg(l.spin_axis);
    case HudTile::PeakHeight:
      if (putt) return std::nullopt;
      return short_dist_text(settings, shot.apex);
    case HudTile::DescentAngle:
      if (putt) return std::nullopt;
      return common::format("{:.0}°", shot.descent);
    case HudTile::Carry:
      if (putt) return std::nullopt;
      return long_dist_text(settings, shot.carry);
    case HudTile::CarryRaw:
      if (putt) return std::nullopt;
      return long_dist_text(settings, shot.carry_raw);
    case HudTile::CarryLm:
      // Depends only on `carry_lm` being set, so unlike the two carries above it is not held back
      // for putts.
      if (!shot.lm || !shot.lm->carry_lm) return std::nullopt;
      return long_dist_text(settings, *shot.lm->carry_lm);
    case HudTile::Total:
      return dist_text(settings, shot.total);
    case HudTile::Offline:
      // The letter carries the side, so the distance is written without its sign: -4.2 m gives G
      // and the text for 4.2 m. Exactly 0 counts as D.
      return common::format("{} {}", shot.offline >= 0.0 ? "D" : "G",
                            dist_text(settings, std::fabs(shot.offline)));
    case HudTile::DistanceToPin:
      if (!shot.to_pin_after) return std::nullopt;
      return dist_text(settings, *shot.to_pin_after);
    case HudTile::ClubSpeed:
      if (!club || !needs_club(club->Speed)) return std::nullopt;
      // The club's speed is in mph and is converted to m/s first: 100 becomes 44.704.
      return speed_text_fine(settings, *club->Speed * metres_per_second_per_mph);
    case HudTile::SmashFactor:
      if (!club || !needs_club(club->Speed)) return std::nullopt;
      // Both speeds must be in the same unit before dividing: a ball at 67.056 m/s off a 100 mph
      // club gives 1.5.
      return common::format("{:.2}", l.ball_speed / (*club->Speed * metres_per_second_per_mph));
    case HudTile::AngleOfAttack:
      if (!club || !club->AngleOfAttack) return std::nullopt;
      return signed1_deg(*club->AngleOfAttack);
    case HudTile::ClubPath:
      if (!club || !club->Path) return std::nullopt;
      return signed1_deg(*club->Path);
    case HudTile::FaceToTarget:
      if (!club || !club->FaceToTarget) return std::nullopt;
      return signed1_deg(*club->FaceToTarget);
    case HudTile::FaceToPath:
      if (!club || !club->FaceToTarget || !club->Path) return std::nullopt;
      // A face at +1.5° with a path of +3° gives -1.5°, so both angles are needed.
      return signed1_deg(*club->FaceToTarget - *club->Path);
    case HudTile::DynamicLoft:
      if (!club || !club->Loft) return std::nullopt;
      return common::format("{:.1}°", *club->Loft);
    case HudTile::SpinLoft:
      if (!club || !club->Loft || !club->AngleOfAttack) return std::nullopt;
      // A loft of 14° with an attack of -2° gives 16°.
      return common::format("{:.1}°", *club->Loft - *club->AngleOfAttack);
    case HudTile::Lie:
      if (!club || !club->Lie) return std::nullopt;
      return signed1_deg(*club->Lie);
    case HudTile::ClosureRate:
      if (!club || !club->ClosureRate) return std::nullopt;
      return common::format("{:.0} °/s", *club->ClosureRate);
    case HudTile::ImpactH:
      if (!club || !club->HorizontalFaceImpact) return std::nullopt;
      return common::format("{:+.1}", *club->HorizontalFaceImpact);
    case HudTile::ImpactV:
      if (!club || !club->VerticalFaceImpact) return std::nullopt;
      return common::format("{:+.1}", *club->VerticalFaceImpact);
    case HudTile::PuttSpeed:
      // The reverse of the tests above: only a putt has this tile.
      if (!putt) return std::nullopt;
      return speed_text_fine(settings, l.ball_speed);
  }
  // Reached only by a value that matches none of the cases, as each case returns.
  return std::nullopt;
}

std::vector<Tile> shot_tiles(const ShotInfo& shot, const Settings& settings) {
  std::vector<Tile> tiles;
  // This tile and the last one are added whatever the settings, so the row has at least two.
  tiles.push_back({"joueur / club",
                   common::format("{} {}", shot.player, openconnect::ClubCode{shot.club}.text())});
  for (HudTile kind : settings.tiles) {
    if (auto value = tile_value(kind, shot, settings)) {
      tiles.push_back({std::string(tile_caption(kind)), std::move(*value)});
    }
  }
  tiles.push_back({"résultat", shot.label.empty() ? std::string("en vol…") : shot.label});
  return tiles;
}

std::string shot_source_label(const ShotInfo& shot) {
  return shot.lm ? shot.lm->device : std::string("clavier");
}

std::string stats_line(const PlayerStats& stats, const Settings& settings) {
  std::string line = common::format("fairways {}/{} · greens en régulation {}/{} · putts {} · pénalités {}",
                                    stats.fairways_hit, stats.fairway_chances, stats.gir, stats.holes,
                                    stats.putts, stats.penalties);
  // With an average of 0 the text ends after the penalties.
  if (stats.drive_avg > 0.0) {
    auto d = [&](double m) {
      // Drives are held in metres: 230 m is about 251.5 yd before rounding.
      return settings.metric ? common::format("{:.0} m", m) : common::format("{:.0} yd", m / metres_per_yard);
    };
    line += common::format(" · drive moyen {} (max {})", d(stats.drive_avg), d(stats.drive_max));
  }
  return line;
}

}  // namespace quorvane::ui
