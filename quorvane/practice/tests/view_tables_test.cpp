/*
 * Checks the text, colours and emphasis of the practice tables before any window draws them. Shot
 * logs go through club_stats or dispersion_points on their way to rows, while drill runs are
 * turned into rows directly. Distances go in as metres and ball speeds as metres per second, and
 * Settings::metric decides only how they are written. Row 0 is the header, except in the legend,
 * which starts with its first club.
 */
#include <gtest/gtest.h>

#include "quorvane/practice/drill_setup.hpp"
#include "quorvane/practice/stats.hpp"
#include "quorvane/practice/view_tables.hpp"

namespace quorvane::practice::view {
namespace {

Settings metric() {
  Settings s;
  s.metric = true;
  return s;
}
Settings imperial() {
  Settings s;
  s.metric = false;
  return s;
}

// Keeps only the text of each cell so that a whole row can be compared at once; colour, strong and
// small are checked apart.
std::vector<std::string> texts(const Row& row) {
  std::vector<std::string> out;
  for (const auto& c : row) out.push_back(c.text);
  return out;
}

// Landing and rest share the same lateral offset, one at the carry and the other at the total.
// Number, putt flag and distance to the pin keep their defaults, so tests that need them set them
// afterwards.
PracticeShot shot(std::string club, double carry, double total, double offline) {
  PracticeShot s;
  s.club = std::move(club);
  s.ball_speed = 50.0;
  s.launch_angle = 14.25;
  s.total_spin = 5200.0;
  s.spin_axis = 3.0;
  s.carry = carry;
  s.total = total;
  s.offline = offline;
  s.apex = 30.0;
  s.landing = {offline, carry};
  s.rest = {offline, total};
  return s;
}

TEST(PracticeViewTables, ShotsTableNewestFirstPuttsAndUnits) {
  std::vector<PracticeShot> log{shot("I7", 140, 150, 3.0), shot("PT", 0, 6, -12.0)};
  log[0].number = 1;
  log[1].number = 2;
  log[1].putt = true;
  log[1].spin_axis = -4.3;
  log[0].to_pin = 8.0;

  const Rows m = shots_rows(log, metric());
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(texts(m[0]), (std::vector<std::string>{"#", "club", "vitesse", "lancement", "spin", "axe", "carry",
                                                    "total", "écart", "apex", "drapeau"}));
  EXPECT_TRUE(m[0][0].strong);
  // The putt, newest, first: its speed, total, side and flag only.
  EXPECT_EQ(texts(m[1]), (std::vector<std::string>{"2", "PT", "180 km/h", "—", "—", "—", "—", "6 m", "G 12 m", "—", ""}));
  EXPECT_EQ(m[1][1].colour, (Rgb{255, 255, 255}));
  // 14.25 is exact in binary, so the tie rounds to the even digit and gives 14.2. The speed is 50
  // m/s times 3.6, or 180 km/h.
  EXPECT_EQ(texts(m[2]),
            (std::vector<std::string>{"1", "I7", "180 km/h", "14.2°", "5200", "+3.0°", "140 m", "150 m", "D 3.0 m",
                                      "30 m", "8.0 m"}));

  const Rows y = shots_rows(log, imperial());
  EXPECT_EQ(y[2][2].text, "111.8 mph");
  // Small offsets are written in feet and larger ones in yards: 3 m is 9.8 ft, shown as 10 ft,
  // while 12 m is 13.1 yd. The apex stays in feet even at 98.
  EXPECT_EQ(y[2][8].text, "D 10 ft");
  EXPECT_EQ(y[1][8].text, "G 13 yd");
  EXPECT_EQ(y[2][9].text, "98 ft");

  // With the flag off, the same PT shot shows its spin axis, so the dash above came from the putt
  // flag and not from the club.
  log[1].putt = false;
  EXPECT_EQ(shots_rows(log, metric())[1][5].text, "-4.3°");
  EXPECT_EQ(shots_rows({}, metric()).size(), 1u);  // the header alone
}

TEST(PracticeViewTables, ClubGridRangesPutterAndClubSpeed) {
  std::vector<PracticeShot> log{shot("I7", 139, 150, 2), shot("I7", 145, 155, -4), shot("I7", 152, 160, 5),
                                shot("DR", 230, 250, 10), shot("PT", 0, 5, 0)};
  log[3].club_data = ClubData{};
  // 100 mph is 44.7 m/s, or 161 km/h, and 67 / 44.7 gives the smash of 1.50. The club speed is in
  // mph while the ball speed is in m/s, so the ratio needs a conversion first.
  log[3].club_data->Speed = 100.0;  // mph
  log[3].ball_speed = 67.0;
  const Rows rows = clubs_rows(club_stats(log), metric());
  ASSERT_EQ(rows.size(), 5u);  // header, DR and its club-speed row, I7, PT
  EXPECT_EQ(texts(rows[0])[2], "carry m moy (min-max)");
  EXPECT_EQ(texts(rows[1]), (std::vector<std::string>{"DR", "1", "230", "250", "+10 ±0", "241 km/h", "14.2°", "5200",
                                                      "30 m"}));
  EXPECT_EQ(texts(rows[2]), (std::vector<std::string>{"", "", "club 161 km/h · smash 1.50"}));
  EXPECT_TRUE(rows[2][2].small);
  EXPECT_EQ(texts(rows[3])[2], "145 (139-152)");
  // Offsets 2, -4 and 5 average 1. Their squared deviations sum to 42, and dividing by the count
  // of 3 gives a deviation of 3.7, shown as 4; dividing by 2 would give 4.6 and show 5.
  EXPECT_EQ(texts(rows[3])[4], "+1 ±4");
  // The putt flag is not set in this log, yet carry, launch, spin and apex are dashed, although
  // shot() gave this one a launch angle and an apex.
  EXPECT_EQ(texts(rows[4]), (std::vector<std::string>{"PT", "1", "—", "5", "+0 ±0", "180 km/h", "—", "—", "—"}));
  EXPECT_EQ(texts(clubs_rows(club_stats(log), imperial())[0])[3], "total yd moy (min-max)");
}

TEST(PracticeViewTables, DistanceStatisticAndPalette) {
  // The range appears only when there is more than one value: 100, 90 and 110 m become 109, 98 and
  // 120 yd. A count of zero gives a dash instead of a zero distance.
  EXPECT_EQ(dist_stat_text(ValueStats{3, 100, 90, 110, 0}, false), "109 (98-120)");
  EXPECT_EQ(dist_stat_text(ValueStats{1, 100, 100, 100, 0}, false), "109");
  EXPECT_EQ(dist_stat_text(ValueStats{}, false), "—");
  // Case does not matter, as "i7" shows, and an unknown code such as "XX" gets the grey. The I7
  // and grey values match those of the shot rings on the range.
  const std::vector<std::pair<std::string, Rgb>> palette{
      {"DR", {230, 57, 70}},   {"W5", {244, 162, 97}},   {"I3", {233, 196, 106}}, {"I6", {138, 201, 38}},
      {"i7", {42, 157, 143}},  {"I9", {80, 110, 230}},   {"H4", {155, 93, 229}},  {"PW", {241, 91, 181}},
      {"LW", {254, 228, 64}},  {"PT", {255, 255, 255}},  {"XX", {180, 180, 180}},
  };
  for (const auto& [club, colour] : palette) EXPECT_EQ(club_colour(club), colour) << club;
  EXPECT_EQ(ladder_window_label(LadderFixed{2.7432}, false), "±3 yd");
  // Only the floor is converted to the player's units; the percentage reads the same in both.
  EXPECT_EQ(ladder_window_label(LadderPercent{10, 2.7432}, true), "±10 % (au moins ±2.7 m)");
  EXPECT_EQ(ladder_window_label(LadderPercent{10, 2.7432}, false), "±10 % (au moins ±3 yd)");
}

TEST(PracticeViewTables, DispersionClubsPointsAndLegend) {
  std::vector<PracticeShot> log{shot("I7", 140, 150, 4), shot("XX", 100, 110, 0), shot("DR", 230, 250, -6),
                                shot("I7", 150, 160, -2), shot("PT", 0, 5, 0)};
  log[4].putt = true;
  // The putt is left out, while log order and repeats are kept. The list below names each club
  // once, with DR ahead of I7 although it was logged later.
  EXPECT_EQ(dispersion_clubs(log), (std::vector<std::string>{"I7", "XX", "DR", "I7"}));
  const auto clubs = dispersion_club_list(log);
  EXPECT_EQ(clubs, (std::vector<std::string>{"DR", "I7", "XX"}));

  const std::vector<std::string> hidden{"XX"};
  const auto carry = dispersion_points(log, hidden, ShotMeasure::Carry);
  // Five shots less the putt and the hidden XX leave three points, still in log order, so the
  // first is the I7 that carried 140 m.
  ASSERT_EQ(carry.size(), 3u);
  EXPECT_EQ(carry[0].y, 140);
  EXPECT_EQ(dispersion_points(log, hidden, ShotMeasure::Total)[0].y, 150);

  const Rows legend = legend_rows(clubs, carry, metric(), "carry");
  ASSERT_EQ(legend.size(), 2u);  // the hidden club has no row
  EXPECT_EQ(texts(legend[0]), (std::vector<std::string>{"DR", "1 coups", "carry 230 m", "G 6.0 m", "largeur 0.0 m"}));
  // Carries of 140 and 150 average 145. Offsets of 4 and -2 average 1, on the D side, and span a
  // width of 6.
  EXPECT_EQ(texts(legend[1]), (std::vector<std::string>{"I7", "2 coups", "carry 145 m", "D 1.0 m", "largeur 6.0 m"}));
  // Offsets of 2 and -2 average exactly zero, which is written with D and no minus sign.
  log[0].offline = log[0].landing.first = 2;  // mean lateral exactly 0
  EXPECT_EQ(legend_rows(clubs, dispersion_points(log, hidden, ShotMeasure::Carry), metric(), "carry")[1][3].text,
            "D 0.0 m");
}

// Two stations with two attempts each give every player four shots. The point totals below are out
// of 400, so each attempt counts for up to 100.
StationDrill two_player_drill(StationDrillMode mode) {
  std::vector<DrillStation> stations(2);
  stations[0].label = "Putt de 10 ft";
  stations[0].distance_m = 3.048;
  stations[0].lie = StationLie::Green;
  stations[0].attempts = 2;
  stations[1].label = "Pitch de 30 yd";
  stations[1].distance_m = 27.432;
  stations[1].attempts = 2;
  return make_station_drill(mode, "t", "k", {"Ana", "Bob"}, stations);
}

TEST(PracticeViewTables, LiveTableShowsTheCurrentPlayerAndThePreviousChallenge) {
  StationDrill d = two_player_drill(StationDrillMode::DistanceChallenges);
  Rows rows = live_drill_rows(d, metric());
  EXPECT_EQ(texts(rows[0]), (std::vector<std::string>{"joueur", "skill (défi)", "coups", "moy. drapeau"}));
  EXPECT_EQ(rows[1][0].colour, turn_gold);
  EXPECT_EQ(texts(rows[1]), (std::vector<std::string>{"Ana", "—", "0", "—"}));  // first station: nothing before
  // attempts is indexed by station first and by player second, so these are Ana's two shots and
  // Bob's one at the first station. Moving on to station 1 makes that first station the previous
  // challenge.
  d.attempts[0][0] = {{0.3, 90, false}, {0.3, 90, false}};
  d.attempts[0][1] = {{1.0, 50, false}};
  d.station = 1;
  d.player = 1;
  rows = live_drill_rows(d, metric());
  EXPECT_FALSE(rows[1][0].colour.has_value());
  EXPECT_EQ(rows[2][0].colour, turn_gold);
  EXPECT_NE(rows[1][1].text.find(" au précédent"), std::string::npos);
  EXPECT_EQ(rows[1][2].text, "2");
  EXPECT_EQ(rows[1][3].text, "0.3 m");

  StationDrill points = two_player_drill(StationDrillMode::Custom);
  // Station 1, player 0: Ana's 40 points fall in the second station's row, and Bob's cell there
  // stays empty.
  points.attempts[1][0] = {{4.0, 40, false}};
  EXPECT_EQ(live_drill_rows(points, metric())[1][1].text, "40 / 400");
  const Rows st = station_rows(points, metric());
  EXPECT_EQ(texts(st[0]), (std::vector<std::string>{"station", "Ana", "Bob"}));
  EXPECT_EQ(texts(st[2]), (std::vector<std::string>{"Pitch de 30 yd", "40 pts — 4.0 m", ""}));
}

TEST(PracticeViewTables, RankingSkillAndRecords) {
  StationDrill d = two_player_drill(StationDrillMode::Custom);
  // Bob and Ana each have 80 points, from different stations. Bob's shot is nearer the flag, yet
  // Ana ranks first, so the average distance does not break the tie.
  d.attempts[0][1] = {{1.0, 80, false}};
  d.attempts[1][0] = {{2.0, 80, false}};
  ChallengeStore store;
  // The record is filed under "k", the key two_player_drill gives its runs, and names Bob, so
  // Ana's record cell shows a dash.
  store.best.push_back({"k", "t", "Bob", 95, 400, "2025-01-01 10:00"});
  const Rows r = ranking_rows(d, store, metric());
  EXPECT_EQ(texts(r[0]), (std::vector<std::string>{"", "joueur", "points", "%", "moy. drapeau", "record"}));
  // Equal points keep the player order.
  EXPECT_EQ(texts(r[1]), (std::vector<std::string>{"1.", "Ana", "80 / 400", "20 %", "2.0 m", "—"}));
  EXPECT_EQ(texts(r[2]), (std::vector<std::string>{"2.", "Bob", "80 / 400", "20 %", "1.0 m", "95"}));
  EXPECT_TRUE(r[1][2].strong);

  // Without stations the highest possible score is zero, and the percentage must still come out as
  // 0 instead of a division by zero.
  StationDrill empty = make_station_drill(StationDrillMode::Custom, "t", "k", {"Ana"}, {});
  EXPECT_EQ(ranking_rows(empty, store, metric())[1][3].text, "0 %");

  StationDrill c = two_player_drill(StationDrillMode::DistanceChallenges);
  c.attempts[0][0] = {{0.3, 90, false}};
  const Rows s = skill_rows(c, metric());
  EXPECT_EQ(s[2][1].text, "—");  // Bob has not played
  EXPECT_EQ(s[2][2].text, "0");
  EXPECT_EQ(s[1][2].text, "1");
  EXPECT_EQ(texts(station_rows(c, metric())[0])[0], "défi");
}

TEST(PracticeViewTables, LadderBagDrivesAndOperation36) {
  LadderRun ladder = make_ladder_run(ladder_preset_builtin(0, true));
  // Each entry starts with its level and ends with whether it succeeded. Level 0 has two tries and
  // one success, hence "2" and "1" in its row; level 2 has none and still gets a row.
  ladder.history = {{0, 22.86, 23, true}, {0, 22.86, 20, false}, {1, 32.0, 32, true}};
  const Rows l = ladder_rows(ladder, imperial());
  ASSERT_EQ(l.size(), 1u + ladder.levels.size());  // every level, reached or not
  EXPECT_EQ(texts(l[1]), (std::vector<std::string>{"25 yd", "2", "1"}));
  EXPECT_EQ(texts(l[3])[1], "0");
  EXPECT_EQ(texts(l.back())[2], "0");

  BagRun bag = make_bag_run("Léa", {0, 13}, 2);
  // Index 1 is the second club of the bag, the I7. The driver has no shots and so gets no row,
  // which leaves the header and one club.
  bag.measured[1] = {{140, 150}, {150, 160}};
  const Rows b = bag_rows(bag, metric());
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(texts(b[1]), (std::vector<std::string>{"I7", "2", "145 m", "155 m"}));
  EXPECT_TRUE(b[1][2].strong);

  LongDriveRun ld = make_long_drive_run({"Ana", "Bob"}, LongDriveSetup{45.72, 3, 150});
  // Ana's drive is longer, but its last field is false, so it does not count: she shows a dash and
  // ranks behind Bob. It still uses up one of her three drives.
  ld.drives[0] = {{250, 230, 30, 240, false}};
  ld.drives[1] = {{240, 220, 0, 239, true}};
  const Rows d = drive_rows(ld, metric());
  EXPECT_EQ(texts(d[1]), (std::vector<std::string>{"1.", "Bob", "240 m", "1/3"}));
  EXPECT_EQ(texts(d[2]), (std::vector<std::string>{"2.", "Ana", "—", "1/3"}));

  Op36Run op = make_op36_run({"Ana", "Bob"}, {1, 0}, 9);
  // The card adds up to 6 + 5 + 7 × 4 = 39, three over the 36 that nine holes at 4 strokes make. A
  // 6 is shown in red, a 5 without colour and a 4 in green.
  for (std::size_t h = 0; h < 9; ++h) op.cards[0][h] = {1, h == 0 ? 6u : (h == 1 ? 5u : 4u)};
  const Rows o = op36_rows(op, metric());
  EXPECT_EQ(o[0].size(), 12u);  // joueur, 9 holes, total, niveau
  EXPECT_EQ(o[1][1].colour, bad_red);
  EXPECT_FALSE(o[1][2].colour.has_value());
  EXPECT_EQ(o[1][3].colour, good_green);
  EXPECT_EQ(o[1][10].text, "39 (+3)");
  EXPECT_EQ(o[1][11].text, "50 yd (46 m)");
  EXPECT_EQ(o[2][1].text, "·");
  // Unplayed holes add nothing to the reference score either, so Bob stands at 0 and not at -36.
  EXPECT_EQ(o[2][10].text, "0 (0)");
  op.cards[0][0].strokes = 2;
  op.cards[0][1].strokes = 2;
  // Two strokes on each of the first two holes make 2 + 2 + 28 = 32, four under 36.
  EXPECT_EQ(op36_rows(op, metric())[1][10].text, "32 (-4)");
}

}  // namespace
}  // namespace quorvane::practice::view
