/*
 * Exercises the practice view's pure functions: hand-built run records go in, and the resulting
 * plot numbers, French texts, colours and key requests are compared with fixed values. Most
 * distance texts are formed from metres through a settings record that picks metres or yards. The
 * tests share no state, but inside a test one run or drill is often changed in place between
 * checks, so an expectation depends on the assignments above it and the statements can't be
 * reordered freely.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "quorvane/practice/drill_setup.hpp"
#include "quorvane/practice/keys.hpp"
#include "quorvane/practice/view_dispersion.hpp"
#include "quorvane/practice/view_results.hpp"
#include "quorvane/practice/view_windows.hpp"
#include "quorvane/settings/units.hpp"

namespace quorvane::practice::view {
namespace {

Settings units(bool metric) {
  Settings s;
  s.metric = metric;
  return s;
}

// Drops the styles so that whole panels compare as plain string lists; colours have to be checked
// separately on the lines themselves.
std::vector<std::string> texts(const std::vector<TextLine>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(l.text);
  return out;
}

TEST(PracticeViewDispersion, ExtentsAndAxisSteps) {
  const PlotExtents empty = plot_extents({});
  EXPECT_DOUBLE_EQ(empty.top, 43.2);
  EXPECT_DOUBLE_EQ(empty.half, 17.25);
  EXPECT_EQ(empty.bottom, 0.0);
  EXPECT_EQ(distance_step(empty, 1.0), 10.0);  // lines at 10, 20, 30, 40 m
  EXPECT_EQ(lateral_step(empty, 1.0), 5.0);    // ±5, ±10, ±15 m
  // The second argument is metres per display unit and the step comes back in that unit: 43.2 m is
  // about 47.2 yd, so a step of 10 still gives four lines.
  EXPECT_EQ(distance_step(empty, 0.9144), 10.0);
  EXPECT_EQ(lateral_step(empty, 0.9144), 5.0);

  const std::vector<DispersionPoint> one{{"I7", 5.0, 150.0}};
  // The window runs from 12 m beyond the lone shot to 8 m short of it, 20 m in all, which brings
  // the step down to 5.
  const PlotExtents e = plot_extents(one);
  EXPECT_DOUBLE_EQ(e.top, 162.0);
  EXPECT_DOUBLE_EQ(e.bottom, 142.0);  // the group is shown close up
  const double step = distance_step(e, 1.0);
  EXPECT_EQ(step, 5.0);
  // 142 / 5 = 28.4, floored to 28, puts the first multiple at 140, just below the visible bottom.
  EXPECT_EQ(std::floor(e.bottom / step) * step, 140.0);

  const std::vector<DispersionPoint> spread{{"DR", -60.0, 250.0}, {"PW", 0.0, 20.0}};
  const PlotExtents w = plot_extents(spread);
  EXPECT_EQ(w.bottom, 0.0);  // the nearest shot is not beyond half the top
  EXPECT_EQ(distance_step(w, 1.0), 50.0);
  EXPECT_EQ(lateral_step(w, 1.0), 20.0);
}

TEST(PracticeViewDispersion, SpreadEllipses) {
  const std::vector<std::array<double, 2>> two{{0, 100}, {2, 110}};
  EXPECT_FALSE(club_spread(two));  // a ring, no ellipse
  const std::vector<std::array<double, 2>> line{{0, 100}, {1, 110}, {2, 120}};
  const auto s = club_spread(line);
  ASSERT_TRUE(s);
  EXPECT_NEAR(s->b, 0.0, 1e-6);  // collinear: a segment
  // The mean is (1, 110), so both end points have a squared distance of 1 + 100 = 101 and the
  // middle one 0. The sum is divided by the 3 points, not by 2, giving a half-axis of about 8.21.
  EXPECT_NEAR(s->a, std::sqrt((101.0 + 0.0 + 101.0) / 3.0), 1e-9);
  const auto outline = spread_outline({1, 110}, *s);
  ASSERT_EQ(outline.size(), 48u);
  // The outline starts at a tip of the long axis, so its first point lies exactly the half-axis a
  // from the centre.
  EXPECT_NEAR(std::hypot(outline[0][0] - 1, outline[0][1] - 110), s->a, 1e-9);
}

TEST(PracticeViewResults, ChartSeriesBarsAndLabels) {
  std::vector<DrillStation> stations(16);
  for (std::size_t i = 0; i < stations.size(); ++i) stations[i].distance_m = 10.0 + static_cast<double>(i);
  StationDrill run = make_station_drill(StationDrillMode::Builder, "B", "k", {"A", "B", "C", "D", "E"}, stations);
  // Attempts are indexed [station][player]. Player A gets 60 and 40 points at the first station,
  // hence the bar value of 50; the other players stay without attempts.
  run.attempts[0][0] = {{1.0, 60, false}, {1.0, 40, false}};
  const auto series = practice_item_colour(run);
  ASSERT_EQ(series.size(), 5u);
  EXPECT_EQ(series[0].colour, (Rgb{255, 205, 80}));
  EXPECT_EQ(series[4].colour, series[0].colour);  // the fifth takes the first colour again
  EXPECT_EQ(series[0].values[0], 50.0);
  EXPECT_FALSE(series[1].values[0]);  // no attempt: no bar
  EXPECT_EQ(chart_station_label(run, 0, true), "cible 1");
  // A Builder run names its stations by number, a Playground run by distance: 10 m, or 10 / 0.9144
  // = 10.9, shown as 11 yd.
  run.mode = StationDrillMode::Playground;
  EXPECT_EQ(chart_station_label(run, 0, true), "10 m");
  EXPECT_EQ(chart_station_label(run, 0, false), "11 yd");

  // The baseline is at y = 150 and the tallest bar is 146 high; y grows downwards, so a higher
  // value has a smaller top.
  const ChartPlot plot{0.0f, 1000.0f, 150.0f, 146.0f};
  const Bar zero = chart_bar(plot, 10, 1, 0, 0, 0.0, 100.0);
  EXPECT_FLOAT_EQ(zero.bottom - zero.top, 1.0f);  // a value of 0 still shows
  // Ten stations across 1000 give slots of 100, and 0.8 of that is 80. The bar is drawn 1 narrower
  // than its share, which the added 1 makes up for.
  EXPECT_FLOAT_EQ(zero.right - zero.left + 1.0f, 80.0f);  // one player: 0.8 of the slot
  EXPECT_FLOAT_EQ(chart_bar(plot, 10, 1, 0, 0, 1100.0, 1100.0).top, 150.0f - 146.0f);
  EXPECT_FLOAT_EQ(chart_bar(plot, 10, 1, 0, 0, 550.0, 1100.0).top, 150.0f - 73.0f);
}

TEST(PracticeViewResults, LadderLongDriveOperation36AndBagTexts) {
  LadderRun l = make_ladder_run(ladder_preset_builtin(0, true));  // 7 levels
  l.shots = 23;
  // The completed flag alone makes the summary report 7 of 7 levels; best_level is not set until
  // further down.
  l.completed = true;
  EXPECT_EQ(ladder_summary(l), "7 / 7 paliers réussis — échelle terminée ! en 23 coups");
  l.completed = false;
  l.best_level = 3;
  l.level = 2;
  l.shots = 12;
  EXPECT_EQ(ladder_summary(l), "3 / 7 paliers réussis en 12 coups");
  // This line does not read shots, which was just set to 12. With no recorded results it shows 0 %
  // instead of dividing by zero.
  EXPECT_EQ(ladder_success_line(l), "Réussites : 0 sur 0 coups (0 %)");
  EXPECT_EQ(ladder_segment_colour(l, 0), good_green);
  // The current level's gold wins over progress: segment 2 lies below best_level 3 and is still
  // gold. Segment 3, above the current level but reached before, is a dim green, and segment 4 is
  // grey.
  EXPECT_EQ(ladder_segment_colour(l, 2), turn_gold);
  EXPECT_EQ(ladder_segment_colour(l, 3), (Rgb{90, 140, 90}));
  EXPECT_EQ(ladder_segment_colour(l, 4), (Rgb{70, 70, 70}));

  // 45.72 m is 50 yd, 6 is the ball count and 150 the seconds, shown as 2:30 until the first shot
  // starts the clock.
  LongDriveRun ld = make_long_drive_run({"Ana"}, LongDriveSetup{45.72, 6, 150});
  EXPECT_EQ(long_drive_lines(ld, units(true)).second,
            "Balles restantes 6/6 — chrono 2:30 (démarre au premier coup) — grille de 46 m");
  // Seconds are cut, not rounded: 61.7 reads 1:01. The two default drives added next count as used
  // balls, leaving 6 - 2 = 4.
  ld.timer = 61.7;
  ld.drives[0].resize(2);
  EXPECT_EQ(long_drive_lines(ld, units(true)).second, "Balles restantes 4/6 — chrono 1:01 — grille de 46 m");
  ld.timer.reset();
  // The clock text disappears once there is neither a running timer nor a set duration; an unset
  // timer with a duration gives the "starts at the first shot" text above.
  ld.setup.timer_s = 0;
  EXPECT_EQ(long_drive_lines(ld, units(false)).second, "Balles restantes 4/6 — grille de 50 yd");
  EXPECT_EQ(long_drive_lines(ld, units(true)).first, "Au tour de Ana");

  ChallengeStore store;
  // Ana plays this run from level 1 and the store holds her at level 2, whose start is 100 yd.
  store.op36.push_back({"Ana", 2, {}});
  Op36Run op = make_op36_run({"Ana", "Bob", "Cy"}, {1, 0, 0}, 9);
  for (std::size_t h = 0; h < 9; ++h) {
    op.cards[0][h] = {1, 4};
    // Nine holes of 4 make exactly 36, which meets the target; Bob's single 5 makes 37 and misses
    // it. Cy has one hole filled in, so no total is judged.
    op.cards[1][h] = {1, h == 0 ? 5u : 4u};
  }
  op.cards[2][0] = {1, 3};
  const auto verdicts = op36_verdicts(op, store, units(false));
  EXPECT_EQ(texts(verdicts), (std::vector<std::string>{"Ana : 36 — objectif atteint, prochain départ : 100 yd",
                                                       "Bob : 37 — objectif manqué, on rejoue ce niveau",
                                                       "Cy : tour incomplet, niveau inchangé"}));
  EXPECT_EQ(verdicts[0].style.colour, good_green);
  EXPECT_EQ(verdicts[1].style.colour, bad_red);

  // The message has three states, checked in turn: nothing measured, measured but unsaved (no
  // message), and saved.
  BagRun bag = make_bag_run("Léa", {13}, 3);
  EXPECT_EQ(bag_message(bag)->text, "Aucun coup mesuré.");
  bag.measured[0].push_back({140, 150});
  EXPECT_FALSE(bag_message(bag));  // measured, not yet saved
  bag.profile_saved = true;
  EXPECT_EQ(bag_message(bag)->text, "Carry enregistrés dans le profil de Léa.");
}

TEST(PracticeViewWindows, DrillPanels) {
  std::vector<DrillStation> st(2);
  st[0].label = "Putt court (10 ft)";
  st[0].distance_m = 3.048;
  st[0].lie = StationLie::Green;
  st[0].attempts = 2;
  StationDrill pg = make_station_drill(StationDrillMode::Playground, "The Playground", "pg", {"Ana"}, st);
  pg.looping = true;
  // Laps and attempts count from 0 but are shown from 1, so lap 1 reads "tour 2" and attempt 0
  // reads "essai 1/2". The lap part appears while looping is set.
  pg.lap = 1;
  EXPECT_EQ(texts(station_panel(pg, units(true))),
            (std::vector<std::string>{"Situation 1/2 : Putt court (10 ft)",
                                      "green — drapeau à 3 m — mesure total — essai 1/2 — tour 2"}));
  pg.looping = false;
  // With a second player the panel gains a third line naming whose turn it is; a lone player gets
  // two lines.
  pg.players.push_back("Bob");
  const auto two = station_panel(pg, units(true));
  ASSERT_EQ(two.size(), 3u);
  EXPECT_EQ(two[1].text, "green — drapeau à 3 m — mesure total — essai 1/2");
  EXPECT_EQ(two[2].text, "Au tour de Ana");
  pg.finished = true;
  EXPECT_EQ(texts(station_panel(pg, units(true))), std::vector<std::string>{"Terminé"});

  LadderSetup setup = ladder_preset_builtin(0, false);
  setup.start = setup.end = 100;
  // 2 % of 100 m is 2 m, under the 2.7432 m minimum, so the window is 97.2568 to 102.7432 m, shown
  // as 97 to 103.
  setup.window = LadderPercent{2.0, 2.7432};
  LadderRun l = make_ladder_run(setup);
  const auto lines = ladder_panel(l, units(true));
  EXPECT_EQ(lines[0].text, "Palier 1/1 : 100 m");
  EXPECT_EQ(lines[1].text, "Fenêtre ±2.7 m (97 m à 103 m) — mesure carry");  // the minimum beats 2 %
  // History is stored oldest first and listed newest first, four at most: 70, 101, 80, 99. The
  // oldest shot, 90, drops out.
  l.history = {{0, 100, 90, false}, {0, 100, 99, true}, {0, 100, 80, false}, {0, 100, 101, true}, {0, 100, 70, false}};
  const auto recent = ladder_recent(l, units(true));
  ASSERT_EQ(recent.size(), 4u);
  EXPECT_EQ(recent[0].text, "70 m pour 100 m : raté");
  EXPECT_EQ(recent[0].style.colour, bad_red);
  EXPECT_EQ(recent[1].style.colour, good_green);

  BagRun bag = make_bag_run("Léa", {13, 22}, 3);
  // All three shots are in but the run is still on this club, so the counter stays at 3/3 rather
  // than reading 4/3.
  bag.measured[0] = {{1, 1}, {1, 1}, {1, 1}};
  EXPECT_EQ(texts(bag_panel(bag)), (std::vector<std::string>{"I7 — coup 3/3", "Club 1/2 — Léa"}));

  Op36Run op = make_op36_run({"Ana"}, {0}, 9);
  // Two strokes are already played, so the panel announces the third; level 0 starts from 25 yd.
  op.strokes = 2;
  EXPECT_EQ(texts(op36_panel(op, units(false))), (std::vector<std::string>{"Trou 1/9 — Ana", "Départ : 25 yd — coup 3"}));

  EXPECT_EQ(*next_label(DrillRun{StationDrill{}}), std::string("Station suivante"));
  EXPECT_EQ(*next_label(DrillRun{LongDriveRun{}}), std::string("Fin de la série"));
  EXPECT_EQ(*next_label(DrillRun{BagRun{}}), std::string("Club suivant"));
  // Ladder and Operation 36 runs have no label, as they offer no manual step forward.
  EXPECT_FALSE(next_label(DrillRun{LadderRun{}}));
  EXPECT_FALSE(next_label(DrillRun{Op36Run{}}));
}

TEST(PracticeViewWindows, TabsTargetsAndResultsWindow) {
  EXPECT_EQ(tab_labels(false).size(), 3u);
  EXPECT_EQ(tab_labels(true).size(), 2u);
  std::vector<std::string> metric, yards;
  for (const auto& t : preset_targets()) {
    metric.push_back(long_dist_text(units(true), std::hypot(t[0], t[1])));
    yards.push_back(long_dist_text(units(false), std::hypot(t[0], t[1])));
  }
  EXPECT_EQ(metric, (std::vector<std::string>{"47 m", "92 m", "138 m", "183 m", "229 m"}));
  // Yards come from the exact distance, not from the rounded metres: 47 / 0.9144 would give 51,
  // while the first target reads 52.
  EXPECT_EQ(yards, (std::vector<std::string>{"52 yd", "101 yd", "151 yd", "200 yd", "250 yd"}));

  ActiveDrill d;
  d.run = make_ladder_run(ladder_preset_builtin(0, true));
  UiFlags flags;
  PracticeView view;
  EXPECT_FALSE(results_shown(d, flags, view));
  flags.scorecard = true;  // Tab
  EXPECT_TRUE(results_shown(d, flags, view));
  flags.scorecard = false;
  d.stopped = true;  // "Terminer" on a ladder
  EXPECT_TRUE(results_shown(d, flags, view));
  // Dismissing hides the window that a stopped drill opens by itself; the scorecard flag still
  // brings it up, as checked below.
  view.results_dismissed = true;  // "Fermer"
  EXPECT_FALSE(results_shown(d, flags, view));
  flags.scorecard = true;
  EXPECT_TRUE(results_shown(d, flags, view));
  EXPECT_EQ(window_title(nullptr), "Practice range");
  EXPECT_EQ(window_title(&d), "Ladder Short Game");
}

TEST(PracticeKeys, KeysPostTheButtonsRequests) {
  PracticeView view;
  view.target_distance = 500.0;
  // Holding all keys at once shows what each situation filters out and the fixed order of the
  // requests. Without a drill, next, stop and restart are ignored.
  PracticeKeys all{true, true, true, true, true, true};
  // On the plain range: the flag (clamped like the button's), clear, export.
  EXPECT_EQ(key_requests(all, nullptr, view),
            (std::vector<PracticeRequest>{{RequestKind::PlaceFlag, true, 0.0, 390.0},
                                          {RequestKind::ClearSession},
                                          {RequestKind::ExportCsv}}));
  ActiveDrill d;
  d.run = make_station_drill(StationDrillMode::Custom, "t", "k", {"A"}, std::vector<DrillStation>(2));
  // A running drill swaps the flag request for next, stop and restart, while clear and export
  // remain.
  EXPECT_EQ(key_requests(all, &d, view),
            (std::vector<PracticeRequest>{{RequestKind::NextStep},
                                          {RequestKind::StopDrill},
                                          {RequestKind::RestartDrill},
                                          {RequestKind::ClearSession},
                                          {RequestKind::ExportCsv}}));
  d.run = make_ladder_run(ladder_preset_builtin(0, true));  // no next step on a ladder
  EXPECT_EQ(key_requests(PracticeKeys{false, true, false, false, false, false}, &d, view).size(), 0u);
  d.stopped = true;  // nothing left to stop
  EXPECT_EQ(key_requests(PracticeKeys{false, false, true, true, false, false}, &d, view),
            (std::vector<PracticeRequest>{{RequestKind::RestartDrill}}));
  EXPECT_NE(keys_hint(nullptr).find("F placer le drapeau"), std::string::npos);
  EXPECT_EQ(keys_hint(&d).find("N suivant"), std::string::npos);
  // The keys that move a drill on or stop it are named only while it runs.
  ActiveDrill station;
  // A fresh drill is needed here because d now holds a ladder and has been stopped.
  station.run = make_station_drill(StationDrillMode::Custom, "t", "k", {"A"}, std::vector<DrillStation>(2));
  EXPECT_NE(keys_hint(&station).find("N suivant · Fin terminer · J recommencer"), std::string::npos);
  station.stopped = true;
  EXPECT_EQ(keys_hint(&station), "Touches : J recommencer · Tab résultats · F2 export CSV · Suppr effacer");
  // Still stopped from above, the ladder gets the same hint as the stopped station drill.
  EXPECT_EQ(keys_hint(&d), "Touches : J recommencer · Tab résultats · F2 export CSV · Suppr effacer");
}

}  // namespace
}  // namespace quorvane::practice::view
