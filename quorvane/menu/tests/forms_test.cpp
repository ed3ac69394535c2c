/*
 * Checks the pure helpers behind the menu's forms: the texts shown for slider values, the float
 * adapter, the HUD tile picker, the choice lists and the rules on players per format. Each test
 * calls the helpers directly on local values, with no window, world or shared state. The tables of
 * pairs stream the input value, so a failing row names itself. The French labels are compared in
 * full, so rewording one in the forms means changing it here too.
 */
#include <gtest/gtest.h>

#include "quorvane/menu/forms.hpp"

namespace quorvane::menu {
namespace {

TEST(MenuForms, SliderValueTexts) {
  // 0.984 rounds to 98 %, while 0.99 already reads as complete, so "99 %" does not appear for that
  // value.
  EXPECT_EQ(forms::percent_or_complete(0.984), "98 %");
  EXPECT_EQ(forms::percent_or_complete(0.99), "complète");
  EXPECT_EQ(forms::percent_or_complete(1.0), "complète");
  EXPECT_EQ(forms::percent(0.3), "30 %");
  EXPECT_EQ(forms::percent(0.0), "0 %");
  // The value is cut to its whole part, not rounded: 1.9 stays at level 1 and 3.5 at level 3.
  // Values below zero take the first name.
  const std::pair<double, const char*> firmness[] = {
      {0.0, "Souple"}, {1.0, "Moyen"}, {1.9, "Moyen"}, {2.0, "Ferme"},
      {3.5, "Très ferme"}, {4.0, "Links"}, {-0.5, "Souple"},
  };
  for (const auto& [value, text] : firmness) EXPECT_EQ(forms::firmness_name(value), text) << value;
  // Hours are rounded to the nearest minute before being split, so the carry reaches the hour:
  // 14.999 h is 899.94 min, hence 900 and 15h00. Cutting instead would turn 14.0833333 (844.999998
  // min) into 14h04. Negative times stop at 0h00.
  const std::pair<double, const char*> clocks[] = {
      {6.0, "6h00"}, {20.5, "20h30"}, {12.25, "12h15"}, {14.5, "14h30"},
      {14.999, "15h00"}, {14.0833333, "14h05"}, {-1.0, "0h00"},
  };
  for (const auto& [value, text] : clocks) EXPECT_EQ(forms::clock(value), text) << value;
}

TEST(MenuForms, F32AdapterStoresSinglePrecision) {
  float field = 0.5f;
  const forms::F32Value slider = forms::f32_value(field);
  EXPECT_EQ(slider.get(), 0.5);
  // `set` returns what the float really holds, widened back to double (about 0.1000000015), so the
  // slider shows the stored value and not the one it asked for.
  const double shown = slider.set(0.1);
  EXPECT_EQ(field, 0.1f);
  EXPECT_EQ(shown, static_cast<double>(0.1f));
  EXPECT_NE(shown, 0.1);
  EXPECT_EQ(slider.get(), shown);
}

TEST(MenuForms, HudTilePickerKeepsOrderAndLimit) {
  std::vector<HudTile> tiles;
  // Relies on the first twelve tiles being distinct and on `PuttSpeed` not being among them.
  for (std::size_t i = 0; i < 12; ++i) forms::set_tile(tiles, forms::hud_tile_at(i), true);
  ASSERT_EQ(tiles.size(), 12u);
  forms::set_tile(tiles, HudTile::PuttSpeed, true);  // thirteenth: ignored
  EXPECT_EQ(tiles.size(), 12u);
  EXPECT_FALSE(forms::tile_shown(tiles, HudTile::PuttSpeed));

  // `Carry` is there twice on purpose: switching a tile off removes all its copies and leaves the
  // others in order. Switching one on appends it at the end.
  tiles = {HudTile::Carry, HudTile::Total, HudTile::Carry, HudTile::Offline};
  forms::set_tile(tiles, HudTile::Carry, false);
  EXPECT_EQ(tiles, (std::vector<HudTile>{HudTile::Total, HudTile::Offline}));
  forms::set_tile(tiles, HudTile::BallSpeed, true);
  EXPECT_EQ(tiles.back(), HudTile::BallSpeed);

  EXPECT_EQ(forms::hud_tile_label(HudTile::BallSpeed), "vitesse balle");
  EXPECT_EQ(forms::hud_tile_label(HudTile::Lie), "lie club");
  EXPECT_EQ(forms::hud_tile_label(HudTile::PuttSpeed), "vitesse putt");
}

TEST(MenuForms, ChoiceLists) {
  const auto& tracer = forms::tracer_choices();
  EXPECT_EQ(tracer.front().label, "Jaune");
  EXPECT_EQ(tracer.front().value, TracerColor::Yellow);
  EXPECT_EQ(forms::tracer_name(TracerColor::None), "Aucun");
  EXPECT_EQ(forms::graphics_choices()[0].label, "Bas (petit GPU)");
  EXPECT_EQ(forms::putting_choices()[2].label, "Difficile");
  EXPECT_EQ(forms::wind_label(WindPreset::Gusty), "Rafales (10-25 mph)");
  EXPECT_EQ(forms::wind_label(WindPreset::Manual), "Manuel");
}

TEST(MenuConditions, FirmnessCompassAndAltitude) {
  // Names are matched exactly. An empty, unknown or differently capitalised one falls back to
  // level 1, the same as "medium".
  EXPECT_EQ(forms::firmness_level("soft"), 0u);
  EXPECT_EQ(forms::firmness_level("firm"), 2u);
  EXPECT_EQ(forms::firmness_level("very_firm"), 3u);
  EXPECT_EQ(forms::firmness_level("links"), 4u);
  EXPECT_EQ(forms::firmness_level("medium"), 1u);
  EXPECT_EQ(forms::firmness_level(""), 1u);
  EXPECT_EQ(forms::firmness_level("Firm"), 1u);

  // Eight sectors of 45° centred on their direction, each starting at its lower edge: 22.4 is
  // still N, 22.5 is NE. From 337.5 the index wraps back to N. Angles outside a turn are reduced
  // first, so -90 reads as 270 and 810 as 90.
  const std::pair<double, const char*> compass[] = {
      {270.0, "O"}, {22.4, "N"}, {22.5, "NE"}, {-90.0, "O"}, {337.5, "N"}, {359.0, "N"},
      {180.0, "S"}, {225.0, "SO"}, {720.0 + 90.0, "E"},
  };
  for (const auto& [deg, label] : compass) EXPECT_EQ(forms::compass_label(deg), label) << deg;
  EXPECT_EQ(forms::wind_direction_text(270.0), "venant de (°) O");

  // Switching on fills in 0 when there is no altitude and keeps one already set. Switching off
  // discards it, so 850 does not come back the next time.
  Settings s;
  forms::set_manual_altitude(s, true);
  EXPECT_EQ(s.elevation_override, 0.0);
  s.elevation_override = 850.0;
  forms::set_manual_altitude(s, true);
  EXPECT_EQ(s.elevation_override, 850.0);
  forms::set_manual_altitude(s, false);
  EXPECT_FALSE(s.elevation_override.has_value());
  forms::set_manual_altitude(s, true);
  EXPECT_EQ(s.elevation_override, 0.0);
}

TEST(MenuConditions, SetupProblem) {
  auto setup = [](Format format, std::size_t players) {
    GameSetup g;
    g.format = format;
    g.players.assign(players, default_player());
    return g;
  };
  const std::string match = "Match play : 2 joueurs, ou 4 en deux équipes";
  EXPECT_EQ(forms::setup_problem(setup(Format::MatchPlay, 1)), match);
  EXPECT_EQ(forms::setup_problem(setup(Format::MatchPlay, 9)), match);
  EXPECT_EQ(forms::setup_problem(setup(Format::MatchPlay, 3)), std::nullopt);
  // The team formats need two players and name themselves in the message. Stroke play and skins
  // set no minimum here: even an empty stroke play list passes.
  EXPECT_EQ(forms::setup_problem(setup(Format::Scramble, 1)), "Scramble : au moins 2 joueurs");
  EXPECT_EQ(forms::setup_problem(setup(Format::BestBall, 0)), "Best ball : au moins 2 joueurs");
  EXPECT_EQ(forms::setup_problem(setup(Format::AlternateShot, 1)),
            "Alternate shot (foursome) : au moins 2 joueurs");
  EXPECT_EQ(forms::setup_problem(setup(Format::Shamble, 1)), "Shamble : au moins 2 joueurs");
  EXPECT_EQ(forms::setup_problem(setup(Format::Shamble, 2)), std::nullopt);
  EXPECT_EQ(forms::setup_problem(setup(Format::StrokePlay, 0)), std::nullopt);
  EXPECT_EQ(forms::setup_problem(setup(Format::Skins, 1)), std::nullopt);
}

}  // namespace
}  // namespace quorvane::menu
