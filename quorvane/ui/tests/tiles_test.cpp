/*
 * Checks the texts of the shot tiles and of the statistics line, in metric and imperial units. One
 * sample shot feeds the tests; a helper adds launch-monitor data to it, and single fields are then
 * changed to reach the putt, keyboard and in-flight cases. A tile whose value is missing or has no
 * meaning for the shot gives no text, and the row of tiles leaves it out.
 */
#include <gtest/gtest.h>

#include "quorvane/ui/tiles.hpp"

namespace quorvane::ui {
namespace {

ShotInfo full_shot() {
  ShotInfo s;
  s.player = "Léa";
  s.club = 0;
  // The ball speed is in metres per second: 67.056 × 3.6 = 241.4 km/h, or exactly 150 mph.
  // Backspin and sidespin come from the last two values: 2600 × cos 10° = 2561 and 2600 × sin 10°
  // = 451.
  s.launch = {67.056, 12.34, -1.25, 2600.0, 10.0};
  s.carry = 210.4;
  s.total = 232.6;
  s.offline = -3.2;
  s.apex = 28.7;
  s.descent = 41.6;
  s.carry_raw = 205.0;
  s.to_pin_after = 8.25;
  s.label = "fairway";
  return s;
}

// Works on its own copy, so the caller's shot stays without launch-monitor data. The club speed is
// in miles per hour, unlike the ball speed, which must be converted before the smash factor: 150 /
// 100 = 1.50.
ShotInfo with_club(ShotInfo s) {
  openconnect::ClubData c;
  c.Speed = 100.0;
  c.AngleOfAttack = -2.0;
  c.FaceToTarget = 1.5;
  c.Path = 3.0;
  c.Loft = 14.25;
  c.Lie = 0.5;
  c.ClosureRate = 1500.4;
  c.HorizontalFaceImpact = 0.3;
  c.VerticalFaceImpact = -0.25;
  s.lm = LaunchMonitorData{198.0, c, "LM-1"};
  return s;
}

TEST(UiTiles, FullShotValuesMetricAndImperial) {
  Settings metric;
  Settings imperial;
  imperial.metric = false;
  const ShotInfo s = with_club(full_shot());
  struct Case {
    HudTile tile;
    const char* metric;
    const char* imperial;
  };
  // Exact halves round to the even digit: 8.25 gives 8.2 and -1.25 gives -1.2. Two tiles are
  // differences: face to path is 1.5 - 3.0 = -1.5, spin loft is 14.25 - (-2.0) = 16.25, shown as
  // 16.2.
  const Case cases[] = {
      {HudTile::BallSpeed, "241 km/h", "150.0 mph"},
      {HudTile::LaunchAngle, "12.3°", "12.3°"},
      {HudTile::LaunchDirection, "-1.2°", "-1.2°"},
      {HudTile::TotalSpin, "2600 rpm", "2600 rpm"},
      {HudTile::BackSpin, "2561 rpm", "2561 rpm"},
      {HudTile::SideSpin, "+451 rpm", "+451 rpm"},
      {HudTile::SpinAxis, "+10.0°", "+10.0°"},
      {HudTile::PeakHeight, "29 m", "94 ft"},
      {HudTile::DescentAngle, "42°", "42°"},
      {HudTile::Carry, "210 m", "230 yd"},
      {HudTile::CarryRaw, "205 m", "224 yd"},
      {HudTile::CarryLm, "198 m", "217 yd"},
      {HudTile::Total, "233 m", "254 yd"},
      {HudTile::Offline, "G 3.2 m", "G 10 ft"},
      {HudTile::DistanceToPin, "8.2 m", "27 ft"},
      {HudTile::ClubSpeed, "161 km/h", "100.0 mph"},
      {HudTile::SmashFactor, "1.50", "1.50"},
      {HudTile::AngleOfAttack, "-2.0°", "-2.0°"},
      {HudTile::ClubPath, "+3.0°", "+3.0°"},
      {HudTile::FaceToTarget, "+1.5°", "+1.5°"},
      {HudTile::FaceToPath, "-1.5°", "-1.5°"},
      {HudTile::DynamicLoft, "14.2°", "14.2°"},
      {HudTile::SpinLoft, "16.2°", "16.2°"},
      {HudTile::Lie, "+0.5°", "+0.5°"},
      {HudTile::ClosureRate, "1500 °/s", "1500 °/s"},
      {HudTile::ImpactH, "+0.3", "+0.3"},
      {HudTile::ImpactV, "-0.2", "-0.2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(tile_caption(c.tile)));
    EXPECT_EQ(tile_value(c.tile, s, metric), c.metric);
    EXPECT_EQ(tile_value(c.tile, s, imperial), c.imperial);
  }
  EXPECT_EQ(tile_value(HudTile::PuttSpeed, s, metric), std::nullopt);
}

TEST(UiTiles, PuttShowsOnlyRollValues) {
  Settings settings;
  ShotInfo s = full_shot();
  s.putt = true;
  s.club = 26;
  s.launch.ball_speed = 2.0;
  for (HudTile t : {HudTile::LaunchAngle, HudTile::TotalSpin, HudTile::BackSpin, HudTile::SideSpin,
                    HudTile::SpinAxis, HudTile::PeakHeight, HudTile::DescentAngle, HudTile::Carry,
                    HudTile::CarryRaw}) {
    EXPECT_EQ(tile_value(t, s, settings), std::nullopt) << tile_caption(t);
  }
  // 2.0 m/s × 3.6 = 7.2 km/h, shown without decimals.
  EXPECT_EQ(tile_value(HudTile::PuttSpeed, s, settings), "7 km/h");
  EXPECT_TRUE(tile_value(HudTile::Total, s, settings));
  EXPECT_TRUE(tile_value(HudTile::DistanceToPin, s, settings));
}

TEST(UiTiles, KeyboardShotHasNoLaunchMonitorTilesAndZeroOfflineIsRight) {
  Settings settings;
  ShotInfo s = full_shot();
  s.offline = 0.0;
  s.to_pin_after.reset();
  for (HudTile t : {HudTile::CarryLm, HudTile::ClubSpeed, HudTile::SmashFactor, HudTile::AngleOfAttack,
                    HudTile::FaceToPath, HudTile::SpinLoft, HudTile::ImpactV, HudTile::DistanceToPin}) {
    EXPECT_EQ(tile_value(t, s, settings), std::nullopt) << tile_caption(t);
  }
  // Negative is left (G); zero counts as right (D).
  EXPECT_EQ(tile_value(HudTile::Offline, s, settings), "D 0.0 m");
  EXPECT_EQ(shot_source_label(s), "clavier");
}

TEST(UiTiles, ShotRowFollowsSettingsOrderAndSkipsMissingValues) {
  Settings settings;
  settings.tiles = {HudTile::Total, HudTile::CarryLm, HudTile::Total, HudTile::BallSpeed};
  ShotInfo s = full_shot();
  s.label.clear();
  const auto tiles = shot_tiles(s, settings);
  // Player and result frame the row. Of the four tiles set, the launch monitor's carry has no
  // value and drops out, while the repeated total stays twice: 1 + 3 + 1 = 5.
  ASSERT_EQ(tiles.size(), 5u);
  EXPECT_EQ(tiles[0], (Tile{"joueur / club", "Léa DR"}));
  EXPECT_EQ(tiles[1].caption, "total");
  EXPECT_EQ(tiles[2].caption, "total");
  EXPECT_EQ(tiles[3].caption, "vitesse balle");
  // An empty label means the ball has not come to rest yet.
  EXPECT_EQ(tiles[4], (Tile{"résultat", "en vol…"}));
  EXPECT_EQ(shot_source_label(with_club(s)), "LM-1");
}

TEST(UiTiles, StatsLine) {
  Settings metric;
  Settings imperial;
  imperial.metric = false;
  // With both drive distances at zero the line ends at the penalties.
  PlayerStats st{5, 10, 3, 9, 17, 1, 0.0, 0.0};
  EXPECT_EQ(stats_line(st, metric), "fairways 5/10 · greens en régulation 3/9 · putts 17 · pénalités 1");
  st.drive_avg = 230.2;
  st.drive_max = 251.0;
  EXPECT_EQ(stats_line(st, metric),
            "fairways 5/10 · greens en régulation 3/9 · putts 17 · pénalités 1 · drive moyen 230 m (max 251 m)");
  EXPECT_EQ(stats_line(st, imperial),
            "fairways 5/10 · greens en régulation 3/9 · putts 17 · pénalités 1 · drive moyen 252 yd (max 274 yd)");
}

}  // namespace
}  // namespace quorvane::ui
