/*
 * Checks how the holes of a golf are sorted into courses, and which golf outlines count as one
 * club. split_courses groups holes by a key taken from tags or hole names, and separates holes
 * that share numbers into chains by distance. list_courses first chooses the holes that belong to
 * the golf, using the outlines of its club and of its neighbours, and returns the courses in
 * order. The helpers build straight two-point holes and rectangular outlines in metres, so each
 * expected distance can be worked out by hand.
 */
#include "lindoveau/courses.hpp"

#include <gtest/gtest.h>

#include "lindoveau/clubs.hpp"

namespace lindoveau::courses {
namespace {

using features::OsmHole;
using vask::Point2;

// The line runs from a to b, and the direction matters: chains and neighbouring golfs are tested
// by where a hole starts. An empty number stands for a hole without one.
OsmHole hole(std::int64_t id, std::optional<std::uint32_t> number, Point2 a, Point2 b, osm::Tags tags = {},
             std::optional<std::string> name = std::nullopt) {
  OsmHole h;
  h.points = {a, b};
  h.ref_number = number;
  h.element = {osm::OsmKind::Way, id};
  h.tags = std::move(tags);
  h.name = std::move(name);
  return h;
}

// Unnumbered holes stay in the list as empty entries, so a comparison also checks their position.
std::vector<std::optional<std::uint32_t>> numbers(const OsmCourse& c) {
  std::vector<std::optional<std::uint32_t>> out;
  for (const OsmHole& h : c.holes) out.push_back(h.ref_number);
  return out;
}

std::vector<std::int64_t> ids(const OsmCourse& c) {
  std::vector<std::int64_t> out;
  for (const OsmHole& h : c.holes) out.push_back(h.element.id);
  return out;
}

// Hole n of loop L: 250 m eastward from (3000·L + 300·n, 0), so that each
// hole starts 50 m after the end of the previous one.
OsmHole loop_hole(int loop, std::uint32_t n) {
  // Loop 1, hole 2 runs from x = 3600 to 3850 and has id 102; hole 3 starts at 3900. Between loops
  // the gap is wider: hole 9 of loop 0 ends at 2950 and hole 1 of loop 1 starts at 3300.
  const double x = 3000.0 * loop + 300.0 * n;
  return hole(100 * loop + n, n, {x, 0}, {x + 250, 0});
}

TEST(SplitCourses, EmptyAndSingleCourse) {
  EXPECT_TRUE(split_courses({}).empty());
  std::vector<OsmHole> holes;
  // Pushed from 18 down to 1, so the front hole being number 1 proves the sort. The unsigned
  // counter ends at 0 without wrapping.
  for (std::uint32_t n = 18; n >= 1; --n) holes.push_back(hole(n, n, {0, 0}, {100, 0}));
  const auto list = split_courses(holes);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, std::nullopt);
  EXPECT_EQ(course_display_name(list[0]), "(sans nom)");
  EXPECT_EQ(list[0].holes.size(), 18u);
  EXPECT_EQ(list[0].holes.front().ref_number, 1u);
}

// The value "yes" is not a name: hole 1 falls back from golf:course:name to golf:course, and hole
// 4 falls back to its own name, where "Rouge 1" gives "Rouge". In hole 3 the course tag wins over
// the name "Rouge 3".
TEST(SplitCourses, CourseKeysFromTags) {
  const auto list = split_courses(std::vector<OsmHole>{
      hole(1, 1, {0, 0}, {1, 0}, {{"golf:course:name", "yes"}, {"golf:course", "Les Chênes"}}),
      hole(2, 2, {0, 0}, {1, 0}, {{"golf:course:name", ""}, {"golf:course", "Les Chênes"}}),
      hole(3, 3, {0, 0}, {1, 0}, {{"course", "Les Chênes"}}, "Rouge 3"),
      hole(4, 1, {0, 0}, {1, 0}, {{"golf:course", "yes"}}, "Rouge 1"),
  });
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "Les Chênes");
  EXPECT_EQ(ids(list[0]), (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(list[1].name, "Rouge");
}

TEST(SplitCourses, ThreeLoopsOfNine) {
  std::vector<OsmHole> holes;
  for (std::uint32_t n = 1; n <= 9; ++n) {
    // Each number occurs three times and no hole has a key, so only distance can tell the loops
    // apart.
    for (int loop : {2, 0, 1}) holes.push_back(loop_hole(loop, n));
  }
  const auto list = split_courses(holes);
  ASSERT_EQ(list.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(list[i].name, "Parcours #" + std::to_string(i + 1));
    ASSERT_EQ(list[i].holes.size(), 9u);
  }
  // Chains are made in the input order of hole 1: loops 2, 0, 1.
  for (std::size_t i = 0; i < 3; ++i) {
    // Course i must be the loop that came i-th in the input, so "Parcours #1" is loop 2.
    const int loop = std::array{2, 0, 1}[i];
    for (std::uint32_t n = 1; n <= 9; ++n) EXPECT_EQ(list[i].holes[n - 1].element.id, 100 * loop + n);
  }
}

TEST(SplitCourses, AHoleOutOfReachStartsItsOwnChain) {
  std::vector<OsmHole> holes;
  for (std::uint32_t n = 1; n <= 9; ++n) {
    for (int loop : {0, 1, 2}) {
      OsmHole h = loop_hole(loop, n);
      // Hole 4 of loop 1 ends at (4450, 0), about 2000 m from this new start at (4500, 2000).
      if (loop == 1 && n == 5) h.points = {{3000 + 1500, 2000}, {3000 + 1750, 2000}};  // far from every hole 4
      holes.push_back(h);
    }
  }
  const auto list = split_courses(holes);
  // The numbers in the names follow the creation of the chains, while the list puts courses with
  // more holes first. Loops 0 and 2 keep nine holes, loop 1 has eight and the stray hole is alone,
  // hence the order 1, 3, 2, 4.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].name, "Parcours #1");
  EXPECT_EQ(list[1].name, "Parcours #3");
  EXPECT_EQ(list[2].name, "Parcours #2");
  EXPECT_EQ(list[3].name, "Parcours #4");
  EXPECT_EQ(list[2].holes.size(), 8u);  // loop 1 goes on with its hole 6
  // Hole 6 starts at x = 4800, only 350 m from the end of hole 4, so a missing number does not
  // break the chain.
  EXPECT_EQ(numbers(list[2]), (std::vector<std::optional<std::uint32_t>>{1, 2, 3, 4, 6, 7, 8, 9}));
  EXPECT_EQ(ids(list[3]), (std::vector<std::int64_t>{105}));
}

// All holes lie on the same spot, so the names alone separate them. With nine holes on each side
// the name decides the order, and Jaune comes before Rouge although Rouge was pushed first.
TEST(SplitCourses, NamesFromHoleNamesAndOrder) {
  std::vector<OsmHole> holes;
  for (std::uint32_t n = 1; n <= 9; ++n) {
    holes.push_back(hole(n, n, {0, 0}, {1, 0}, {}, "Rouge " + std::to_string(n)));
    holes.push_back(hole(100 + n, n, {0, 0}, {1, 0}, {}, "Jaune " + std::to_string(n)));
  }
  const auto list = split_courses(holes);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "Jaune");
  EXPECT_EQ(list[1].name, "Rouge");
}

// Numbers are compared as numbers, so 10 follows 2. Holes without a number come last, by ascending
// id: -3 before 5.
TEST(SplitCourses, HoleOrderInsideACourse) {
  const auto list = split_courses(std::vector<OsmHole>{
      hole(5, std::nullopt, {0, 0}, {1, 0}), hole(9, 2, {0, 0}, {1, 0}), hole(8, 10, {0, 0}, {1, 0}),
      hole(7, 1, {0, 0}, {1, 0}), hole(-3, std::nullopt, {0, 0}, {1, 0})});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(numbers(list[0]), (std::vector<std::optional<std::uint32_t>>{1, 2, 10, std::nullopt, std::nullopt}));
  EXPECT_EQ(ids(list[0]), (std::vector<std::int64_t>{7, 9, 8, -3, 5}));
}

TEST(SplitCourses, UnnumberedHolesJoinTheNearestChain) {
  std::vector<OsmHole> holes;
  for (std::uint32_t n = 1; n <= 3; ++n) {
    holes.push_back(loop_hole(0, n));
    holes.push_back(loop_hole(1, n));
  }
  // It starts about 150 m from the end of hole 3 of loop 1, at x = 4150, and over 3 km from the
  // end of loop 0. The fourth hole puts the second chain first in the list.
  holes.push_back(hole(999, std::nullopt, {3000 + 1300, 10}, {3000 + 1500, 10}));
  const auto list = split_courses(holes);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "Parcours #2");
  EXPECT_EQ(list[0].holes.back().element.id, 999);
}

TEST(CourseNames, FromHoleNames) {
  struct Case {
    std::string name;
    std::optional<std::string> key;
  };
  // A name gives a key only if it ends in a hole number and something is left once the number, its
  // sign and the word for hole are dropped: "Blue Course Hole #12" leaves "Blue Course", "Trou 7"
  // leaves nothing. Runs of spaces shrink to one, and the hole word matches in capitals too.
  const Case cases[] = {
      {"Parcours Rouge - Trou 3", "Parcours Rouge"},
      {"Blue Course Hole #12", "Blue Course"},
      {"Trou 7", std::nullopt},
      {"Le Parcours (Nord) n° 4", "Le Parcours (Nord)"},
      {"L'Étang: trou 2", "L'Étang"},
      {"Les Pins — No 5", "Les Pins"},
      {"  Sapins   du   Lac  12", "Sapins du Lac"},
      {"Old Haven", std::nullopt},  // descriptive: no hole number dropped
      {"Rouge - Trou", std::nullopt},
      {"Golf TROU 1", "Golf"},
      {"** 12", std::nullopt},
      {"Parcours \u2464 7", "Parcours \u2464"},  // a circled five is a number, not a digit
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(course_name_from_hole_name(c.name), c.key) << c.name;
}

TEST(CourseOrder, OrderAndLabels) {
  std::vector<OsmCourse> list(3);
  list[0].holes.resize(18);
  list[0].name = "Rouge";
  list[1].holes.resize(9);
  list[2].holes.resize(18);
  list[2].name = "Bleu";
  // More holes come first and the name breaks the tie at 18, so the unnamed course of 9 ends up
  // last.
  std::stable_sort(list.begin(), list.end(), course_order);
  EXPECT_EQ(course_labels(list), (std::vector<std::string>{"Bleu (18 trous)", "Rouge (18 trous)", "(sans nom) (9 trous)"}));
}

// Only the two ends of a hole count, not the line between them: hole 2 crosses the whole golf and
// is still left out. The limit lies between hole 1, kept at 79 m, and hole 2, dropped at 80 m.
TEST(ListCourses, KeepsHoleLinesNearTheGolf) {
  features::AreaFeature golf;
  golf.outer = {{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}};
  features::Features f;
  f.holes = {
      hole(1, 1, {-79, 500}, {-300, 500}),     // starts 79 m outside
      hole(2, 2, {-80, 500}, {1080, 500}),     // both ends 80 m out, crosses the golf
      hole(3, 3, {-500, 500}, {500, 500}),     // ends inside
      hole(4, 4, {2000, 0}, {3000, 0}),
  };
  const auto list = list_courses(f, golf);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(ids(list[0]), (std::vector<std::int64_t>{1, 3}));
}

TEST(ListCourses, HolesInsideANeighbouringGolfBelongToIt) {
  features::AreaFeature golf;
  golf.outer = {{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}};
  golf.element = {osm::OsmKind::Way, 1};
  features::AreaFeature neighbour;
  // The gap of 30 m to the golf is too wide for the two outlines to pass as one club.
  neighbour.outer = {{{0, -300}, {1000, -300}, {1000, -30}, {0, -30}}};
  neighbour.element = {osm::OsmKind::Way, 2};
  neighbour.tags = {{"leisure", "golf_course"}, {"name", "Les Prés"}};
  features::Features f;
  f.golf_areas = {golf, neighbour};
  for (std::uint32_t n = 1; n <= 3; ++n) {
    const double x = 300.0 * n;
    f.holes.push_back(hole(10 + n, n, {x, 100}, {x + 200, 100}, {}, "Old Haven"));
    // These start 60 m from the golf, within reach of it, yet go to the neighbour because they lie
    // inside its outline.
    f.holes.push_back(hole(20 + n, n, {x, -60}, {x + 200, -200}, {}, "Trou " + std::to_string(n)));
  }
  f.holes.push_back(hole(30, 4, {950, -100}, {950, 200}));  // starts in the neighbour
  f.holes.push_back(hole(31, 5, {1050, -10}, {950, 200}));  // starts outside both, ends in the golf
  const auto list = list_courses(f, golf);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, std::nullopt);
  EXPECT_TRUE(list[0].areas.empty());
  // Hole 31 starts outside both outlines and is placed by its end, while hole 30 is placed by its
  // start although it ends in the golf.
  EXPECT_EQ(ids(list[0]), (std::vector<std::int64_t>{11, 12, 13, 31}));
  EXPECT_EQ(list[1].name, "Les Prés");
  EXPECT_EQ(list[1].areas, std::vector<osm::OsmRef>{neighbour.element});
  EXPECT_EQ(ids(list[1]), (std::vector<std::int64_t>{21, 22, 23, 30}));
  // The lookup reports a golf other than the one asked for, so a hole inside the asked golf gives
  // nothing.
  EXPECT_EQ(hole_area(f.holes[1], neighbour, f.golf_areas), std::nullopt);  // seen from the neighbour
}

// A rectangle given by two opposite corners; the ring does not repeat its first point.
features::AreaFeature outline(std::int64_t id, double x0, double y0, double x1, double y1, osm::Tags tags = {}) {
  features::AreaFeature a;
  a.outer = {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
  a.element = {osm::OsmKind::Way, id};
  a.tags = std::move(tags);
  return a;
}

// Two outlines belong together when they touch or nearly touch, or when they share a name or an
// operator at any of the distances tried here. One match is enough: the same operator joins
// outlines whose names differ.
TEST(Clubs, WhichOutlinesBelongTogether) {
  const auto golf = outline(1, 0, 0, 1000, 1000, {{"name", "Golf du Lac"}, {"operator", "SA du Lac"}});
  struct Case {
    const char* what;
    features::AreaFeature other;
    bool same;
  };
  const Case cases[] = {
      {"sharing an edge", outline(2, 1000, 0, 2000, 1000), true},
      {"overlapping", outline(2, 900, 900, 2000, 2000), true},
      {"1.9 m apart", outline(2, 1001.9, 0, 2000, 1000), true},
      {"30 m apart", outline(2, 1030, 0, 2000, 1000), false},
      {"same name, folded", outline(2, 3000, 0, 4000, 1000, {{"name", " golf du LAC "}}), true},
      {"same operator", outline(2, 3000, 0, 4000, 1000, {{"name", "Les Prés"}, {"operator", "SA du Lac"}}), true},
      {"another name", outline(2, 3000, 0, 4000, 1000, {{"name", "Les Prés"}}), false},
      {"empty names", outline(2, 3000, 0, 4000, 1000, {{"name", ""}}), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(same_club(golf, c.other), c.same) << c.what;
    // The relation must hold in both directions, since either outline may be the one asked about.
    EXPECT_EQ(same_club(c.other, golf), c.same) << c.what;
  }
  features::AreaFeature unnamed = golf;
  unnamed.tags.clear();
  // Two missing names, or two missing operators, are not a match.
  EXPECT_FALSE(same_club(unnamed, outline(2, 3000, 0, 4000, 1000)));
}

TEST(Clubs, MembershipGoesFromAreaToAreaAndNamesTheClub) {
  // The unnamed golf touches a second outline, which shares its operator
  // with a third far away; a fourth is another golf.
  const auto golf = outline(1, 0, 0, 1000, 1000);
  const std::vector<features::AreaFeature> areas = {
      outline(4, 5000, 0, 6000, 1000, {{"name", "Autre Golf"}}), golf,
      outline(2, 1000, 0, 2000, 1000, {{"operator", "SA du Lac"}}),
      outline(3, 9000, 0, 9900, 1000, {{"name", "Golf du Lac"}, {"operator", "SA du Lac"}})};
  // The flags run parallel to the areas and include the golf itself. The third outline is reached
  // only through the second.
  EXPECT_EQ(club_areas(golf, areas), (std::vector<bool>{false, true, true, true}));
  // The golf has no name, so the name comes from an outline two steps away.
  EXPECT_EQ(club_name(golf, areas), "Golf du Lac");
  EXPECT_EQ(club_name(areas[0], areas), "Autre Golf");
  EXPECT_EQ(club_name(golf, std::vector{golf}), std::nullopt);
}

TEST(ListCourses, TheClubsOutlinesMakeOneCourseNamedAfterIt) {
  // Front nine in the golf, back nine in an unnamed outline touching it,
  // most of them far from the golf; a keyed loop that runs away from both
  // outlines; a far hole of the same key out of reach.
  const auto golf = outline(1, 0, 0, 1000, 1000, {{"name", "Golf du Lac"}});
  const auto back = outline(2, 1000, 0, 3000, 1000);
  features::Features f;
  f.golf_areas = {golf, back};
  for (std::uint32_t n = 1; n <= 18; ++n) {
    // Holes 10 to 18 start at x = 1200 to 2800; the last is 1800 m beyond the golf's edge and is
    // kept only through the second outline.
    const double x = n <= 9 ? 100.0 * n : 1000.0 + 200.0 * (n - 9);
    f.holes.push_back(hole(n, n, {x, 500}, {x + 60, 700}, {}, "Le Chêne"));
  }
  for (std::uint32_t n = 1; n <= 4; ++n) {
    // Each hole starts 100 m after the previous one ends. Only the first starts near the golf, 50
    // m away; the others are kept because they carry its key and follow on.
    const double y = -50.0 - 500.0 * (n - 1);
    f.holes.push_back(hole(100 + n, n, {500, y}, {500, y - 400}, {{"golf:course", "Les Bois"}}));
  }
  // It starts 3050 m after the end of hole 4, so the shared key does not save it.
  f.holes.push_back(hole(199, 5, {500, -5000}, {500, -5300}, {{"golf:course", "Les Bois"}}));
  const auto list = list_courses(f, golf);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(course_labels(list), (std::vector<std::string>{"Golf du Lac (18 trous)", "Les Bois (4 trous)"}));
  // The course itself stays unnamed; only its label shows the name of the club.
  EXPECT_EQ(list[0].name, std::nullopt);
  EXPECT_EQ(list[0].areas, (std::vector<osm::OsmRef>{golf.element, back.element}));
  EXPECT_EQ(list[0].holes.back().element.id, 18);
  EXPECT_TRUE(list[1].areas.empty());
  EXPECT_EQ(ids(list[1]), (std::vector<std::int64_t>{101, 102, 103, 104}));

  // Seen from the unnamed outline: the same courses, under the club's name.
  const auto from_back = list_courses(f, back);
  EXPECT_EQ(course_labels(from_back), course_labels(list));
  // The outline asked about comes first, whatever its place in golf_areas.
  EXPECT_EQ(from_back[0].areas, (std::vector<osm::OsmRef>{back.element, golf.element}));
}

}  // namespace
}  // namespace lindoveau::courses
