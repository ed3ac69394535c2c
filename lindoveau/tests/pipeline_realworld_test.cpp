// Builds of real golfs from their OpenStreetMap extracts kept beside the
// source tree (skipped when absent), on the fixture relief services: a
// neighbouring 9-hole course whose holes lie mostly beyond the golf's map
// box, an 18-hole course whose outline has no course name, and long tee
// strips holding several tee boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "json/parse.hpp"
#include "lindoveau/tests/course_folder.hpp"
#include "lindoveau/tests/realworld_maps.hpp"

namespace lindoveau::build {
namespace {

std::string absent(const char* what) {
  return std::string(what) + " absent de " + testing::realworld_dir().string() + " (QUORVANE_REALWORLD)";
}

TEST(RealGolfMaps, ManningsHeathListsItsNeighbouringCourseWhole) {
  const auto answer = testing::mannings_heath_answer();
  if (!answer) GTEST_SKIP() << absent("golf/mh");
  FixtureBuild main(*answer, 386407226);
  ASSERT_TRUE(main.out.has_value()) << main.out.error().full_text();
  EXPECT_EQ(main.out->package.course.name, "Mannings Heath Golf Club");
  // The 18 holes carry no course name; the Kingfisher Course lies in its own
  // outline, its first hole starting by the golf and most of it beyond the
  // golf's map box.
  EXPECT_EQ(main.out->others,
            (std::vector<std::string>{"Mannings Heath Golf Club (18 trous)", "Kingfisher Course (9 trous)"}));
  EXPECT_EQ(main.out->package.holes.size(), 18u);

  FixtureBuild kingfisher(*answer, 386407226, "Kingfisher");
  ASSERT_TRUE(kingfisher.out.has_value()) << kingfisher.out.error().full_text();
  const auto& p = kingfisher.out->package;
  EXPECT_EQ(p.course.name, "Mannings Heath Golf Club — Kingfisher Course");
  ASSERT_EQ(p.holes.size(), 9u);
  for (std::uint32_t n = 1; n <= 9; ++n) {
    EXPECT_EQ(p.holes[n - 1].number, n);
    EXPECT_EQ(p.holes[n - 1].green.source, vask::Provenance::Osm) << "trou " << n;
  }
  EXPECT_GT(kingfisher.golf.feature_queries.load(), 1u);
}

TEST(RealGolfMaps, TokateeTeeStripsPlayTheirScorecard) {
  const auto answer = testing::tokatee_answer();
  if (!answer) GTEST_SKIP() << absent("golf/tokatee");
  // The scorecard's back and forward tees, from the hole lines' tags.
  std::map<std::uint32_t, double> card_yd;
  std::map<std::uint32_t, double> forward_yd;
  const auto doc = json::parse(*answer);
  ASSERT_TRUE(doc.has_value());
  for (const json::Value& e : doc->find("elements")->as_array()) {
    const json::Value* tags = e.find("tags");
    if (tags == nullptr || tags->find("golf") == nullptr || tags->find("golf")->as_string() != "hole") continue;
    const auto ref = std::stoul(tags->find("ref")->as_string());
    card_yd[ref] = std::stod(tags->find("dist:black")->as_string());
    forward_yd[ref] = std::stod(tags->find("dist:yellow")->as_string());
  }
  ASSERT_EQ(card_yd.size(), 18u);

  FixtureBuild build(*answer, 331173622);
  ASSERT_TRUE(build.out.has_value()) << build.out.error().full_text();
  const auto& p = build.out->package;
  ASSERT_EQ(p.holes.size(), 18u);
  double played_yd = 0.0;
  double card_total_yd = 0.0;
  for (const auto& hole : p.holes) {
    played_yd += hole.tees.front().length_m / 0.9144;
    card_total_yd += card_yd[hole.number];
  }
  // 11 holes start in strips 38 to 72 m long; from their centres the course
  // played 4 % short. What is left is two holes whose back tees are not mapped.
  EXPECT_GT(played_yd, 0.985 * card_total_yd);
  // The par-3 4th: 166, 148 and 131 yards on the card, three boxes on one strip.
  const auto& fourth = p.holes[3];
  ASSERT_EQ(fourth.tees.size(), 3u);
  const double yd[] = {166, 148, 131};
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(fourth.tees[i].length_m / 0.9144, yd[i], 3.0) << fourth.tees[i].name;

  // Forward tee boxes mapped beside the hole line play straight to it, as
  // the card measures them (they read 8 to 18 yd long with the sideways leg
  // added).
  for (const std::uint32_t n : {1u, 2u, 5u, 6u, 7u, 8u, 9u, 14u, 15u, 18u}) {
    const auto& hole = p.holes[n - 1];
    EXPECT_NEAR(hole.tees.back().length_m / 0.9144, forward_yd[n], 3.0) << "trou " << n;
  }
  // On a straight hole no tee plays longer than the back of its green.
  ASSERT_EQ(build.out->extensions.holes.size(), p.holes.size());
  for (std::size_t h = 0; h < p.holes.size(); ++h) {
    const auto& back = build.out->extensions.holes[h].green_back;
    if (p.holes[h].path.size() != 2 || !back) continue;
    for (const auto& tee : p.holes[h].tees) {
      EXPECT_LE(tee.length_m, std::hypot(back->x - tee.position.x, back->y - tee.position.y))
          << "trou " << p.holes[h].number << " " << tee.name;
    }
  }
}

}  // namespace
}  // namespace lindoveau::build
