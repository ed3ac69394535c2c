// The frames of automatic play on plain values: the quiet moment before a
// shot, the trips' pictures, the shot limit and the scores line.
#include <gtest/gtest.h>

#include "quorvane/app/autoplay.hpp"
#include "quorvane/rules/tests/round_test_util.hpp"

namespace quorvane::app {
namespace {

using testing::make_round;
using testing::player;
using testing::setup_with;
using testing::straight_hole;

// Each step builds a new view of pointers to the fixture's own members, so what a test changes
// between steps is seen by the next one. The waiting time lasts from step to step in run.
struct Fixture {
  // The first hole has index 0 but number 4, hence trou4 in the picture names.
  RoundRes round = make_round({straight_hole(4, 3, 150.0), straight_hole(5, 4, 300.0)},
                              setup_with(Format::StrokePlay, {player("Ana"), player("Léo")}));
  ShotState shot;
  CamState cam;
  travel::Travel trip;
  Autoplay run;

  Fixture() { run.holes = 2; }
  AutoplayFrame step(float dt) {
    AutoplayView v;
    v.dt = dt;
    v.round = &round;
    v.shot = &shot;
    v.cam = &cam;
    v.travel = &trip;
    return autoplay_step(run, v);
  }
};

TEST(Autoplay, TeePictureThenTheShotOnceTheBallIsReady) {
  Fixture f;
  f.cam.flyover = Flyover{};  // the camera is busy: no waiting counted
  EXPECT_TRUE(f.step(1.0f).pictures.empty());
  EXPECT_EQ(f.run.ready, 0.0f);
  f.cam.flyover.reset();
  EXPECT_TRUE(f.step(1.0f).pictures.empty());
  // The wait reaches 1.0 + 0.5 = 1.5 s, enough for the tee picture, which sets it back to 0.6 s.
  // The shot therefore falls in a later frame than the picture.
  const auto tee = f.step(0.5f);
  EXPECT_EQ(tee.pictures, (std::vector<std::string>{"trou4_depart_j1"}));
  EXPECT_FALSE(tee.shoot);
  EXPECT_EQ(f.run.ready, 0.6f);
  EXPECT_FALSE(f.step(0.5f).shoot);  // 1.1 s
  const auto shot = f.step(0.6f);     // 1.7 s
  EXPECT_TRUE(shot.shoot);
  EXPECT_TRUE(shot.pictures.empty());
  EXPECT_EQ(f.run.shots, 1u);
  EXPECT_EQ(f.run.ready, 0.0f);
}

TEST(Autoplay, TripPicturesFollowTheTripsProgress) {
  Fixture f;
  f.trip.phase = travel::Phase::Running;
  f.trip.cart = true;
  f.trip.trips = 2;
  // With a trip 100 long, each position in the loop is also the percentage covered.
  f.trip.target = {0.0, 100.0};
  f.trip.start_distance = 100.0;
  f.cam.travel_active = true;
  std::vector<std::string> taken;
  std::vector<double> outside_at;
  for (double at : {0.0, 35.0, 50.0, 57.0, 70.0, 80.0, 95.0}) {
    f.trip.position = {0.0, at};
    const auto frame = f.step(0.1f);
    taken.insert(taken.end(), frame.pictures.begin(), frame.pictures.end());
    // This checks only that the optional holds a value; the line below reads the bool inside it.
    ASSERT_TRUE(frame.outside_view);
    if (*frame.outside_view) outside_at.push_back(at);
  }
  EXPECT_EQ(taken, (std::vector<std::string>{"trou4_trajet3_voiturette_1", "trou4_trajet3_voiturette_exterieur_2",
                                             "trou4_trajet3_voiturette_3"}));
  EXPECT_EQ(outside_at, (std::vector<double>{50.0, 57.0}));
  // A new trip on foot starts its own count; the whole run takes 30 at most.
  f.trip.trips = 3;
  f.trip.cart = false;
  f.run.trip_total = 29;
  f.trip.position = {0.0, 80.0};
  EXPECT_EQ(f.step(0.1f).pictures, (std::vector<std::string>{"trou4_trajet4_marche_1"}));
  EXPECT_TRUE(f.step(0.1f).pictures.empty());  // the 31st is never taken
}

TEST(Autoplay, TheRunEndsOnItsHoleCountOrGivesUpAfterTheShotLimit) {
  Fixture f;
  f.round.players[0].scores[0] = 3;
  f.round.hole = 1;  // hole index 1 of --autoplay 1
  f.run.holes = 1;
  // The end timer starts at 0 in the frame that opens the scorecard. At 1.0 s nothing is taken, at
  // 2.0 s the card is pictured with its scores line, and at 3.1 s the run exits.
  const auto end = f.step(0.1f);
  EXPECT_TRUE(end.open_scorecard);
  EXPECT_EQ(f.run.end_timer, 0.0f);
  EXPECT_TRUE(f.step(1.0f).pictures.empty());
  const auto card = f.step(1.0f);
  EXPECT_EQ(card.pictures, (std::vector<std::string>{"carte_de_score"}));
  EXPECT_EQ(card.scores, "SCORES Ana=[Some(3), None] Léo=[None, None]");
  EXPECT_FALSE(card.exit);
  EXPECT_TRUE(f.step(1.1f).exit);

  Fixture g;
  g.run.shots = autoplay_shot_limit;
  // With the mark set, one step of 2.0 s goes past the 1.7 s at which the first test shoots, so
  // the shot limit is what holds the shot back.
  g.run.tee_mark = std::pair<std::size_t, std::size_t>{0, 0};
  const auto limit = g.step(2.0f);
  EXPECT_FALSE(limit.shoot);
  EXPECT_FALSE(limit.open_scorecard);
  EXPECT_TRUE(g.run.gave_up);
  EXPECT_EQ(g.run.end_timer, 0.0f);
}

TEST(Autoplay, PictureNamesCountInTheShotsFolder) {
  Autoplay run;
  run.folder = "sortie";
  // Three digits are a minimum width, so 0 gives 000 and 1234 stays whole. Each call also advances
  // the counter.
  EXPECT_EQ(autoplay_capture_name(run, "trou1_green"), std::filesystem::path("sortie/000_trou1_green.png"));
  run.file_counter = 1234;
  EXPECT_EQ(autoplay_capture_name(run, "carte_de_score"), std::filesystem::path("sortie/1234_carte_de_score.png"));
  EXPECT_EQ(run.file_counter, 1235u);
}

}  // namespace
}  // namespace quorvane::app
