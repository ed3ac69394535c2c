// Name folding, build-stage helpers, bunker digging helpers, worker guard
// and progress lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <stdexcept>

#include "lindoveau/build_helpers.hpp"
#include "lindoveau/progress.hpp"
#include "lindoveau/shaping_helpers.hpp"
#include "lindoveau/text.hpp"
#include "lindoveau/workers.hpp"

namespace lindoveau {
namespace {

// Folding lower-cases letters but does not strip every accent: ñ, ã, õ, ì and ò keep theirs, so
// "Ñandú" gives "ñandu" and "ÒÓÔÕÖ" gives "òooõo". The curly apostrophe becomes a straight one,
// and the byte 0xff, which is not valid UTF-8, passes through unchanged.
TEST(FoldLower, AccentsAndCase) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"Château d’Eau", "chateau d'eau"}, {"MÜNCHEN", "munchen"}, {"Ñandú", "ñandu"}, {"Pò", "pò"},
      {"Étang", "etang"},                 {"ÉLEVÉ", "eleve"},     {"ÌÍÎÏ", "ìiii"},   {"ÒÓÔÕÖ", "òooõo"},
      {"ÀÁÂÃÄÅ", "aaaãaå"},               {"Ç", "c"},             {"ΣΟΦΟΣ", "σοφος"}, {"ß", "ß"},
      {"a\xff" "b", "a\xff" "b"},
  };
  for (const Case& c : cases) EXPECT_EQ(text::fold_lower(c.in), c.out) << c.in;
  std::string out;
  text::push_folded(out, U'ü');
  EXPECT_EQ(out, "u");
}

TEST(BuildHelpers, GridForBounds) {
  const raster::GridSpec terrain{1205, 1608, 0.5, -301.3, 402.2};
  // The bounds grow outward to whole cells. In x, -301.3 + 1205 * 0.5 = 301.2, so -302 to 302
  // gives 604 columns; in y, 402.2 - 1608 * 0.5 = -401.8, so 403 down to -402 gives 805 rows.
  EXPECT_EQ(build::grid_for_bounds(terrain, 1.0), (raster::GridSpec{604, 805, 1.0, -302, 403}));
  const raster::GridSpec empty{0, 0, 1.0, 10, 10};
  // An empty terrain still yields one cell, so callers do not get a grid of size zero.
  const auto g = build::grid_for_bounds(empty, 2.0);
  EXPECT_EQ(g.width, 1u);
  EXPECT_EQ(g.height, 1u);
}

TEST(BuildHelpers, ExtentAndMask) {
  EXPECT_EQ(build::extent_of({}), std::nullopt);
  EXPECT_EQ(build::extent_of({{3, 4}}), (build::Extent{3, 4, 3, 4}));
  // NAN is skipped per coordinate, not per point: {3, NAN} still supplies the largest x and {NAN,
  // -2} the smallest y.
  EXPECT_EQ(build::extent_of({{3, NAN}, {-1, 9}, {NAN, -2}}), (build::Extent{-1, -2, 3, 9}));
  const std::vector<std::uint8_t> codes = {0, 3, 8, 2, 3};
  // Codes 3 and 8 set the mask; 0 and 2 leave it clear.
  EXPECT_EQ(build::green_mask(codes), (std::vector<std::uint8_t>{0, 1, 1, 0, 1}));
}

TEST(BuildHelpers, GolfPathsAndValidationLines) {
  features::AreaFeature golf;
  golf.outer = {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}};
  const auto line = [](std::int64_t id, std::vector<vask::Point2> pts, osm::Tags tags) {
    return features::LineFeature{std::move(pts), {osm::OsmKind::Way, id}, std::move(tags)};
  };
  std::vector<features::LineFeature> lines = {
      line(1, {{500, 500}, {600, 500}}, {{"golf", "path"}}),
      line(2, {{-50, 50}, {50, 50}, {150, 50}}, {{"highway", "service"}}),
      line(3, {{-50, 500}, {50, 500}}, {{"highway", "footway"}}),
  };
  build::keep_golf_elements(lines, std::vector{golf});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].element.id, 1);
  EXPECT_EQ(lines[1].element.id, 2);

  features::Features f;
  f.paths = {line(3, {{-50, 500}, {50, 500}}, {})};
  build::retain_golf_features(f);  // no golf outline: nothing removed
  EXPECT_EQ(f.paths.size(), 1u);

  std::vector<std::string> warnings = {"déjà là"};
  build::add_validation_warnings(warnings, std::vector<std::string>{"trou 3 : par manquant", "pas de green"});
  EXPECT_EQ(warnings, (std::vector<std::string>{"déjà là", "validation : trou 3 : par manquant", "validation : pas de green"}));
  // An empty point list breaks a precondition and ends the process; EXPECT_DEATH runs the call in
  // a child process, so the test itself goes on.
  EXPECT_DEATH(build::line_near_area(golf, std::vector<vask::Point2>{}), "");
}

TEST(ShapingHelpers, HeightsAndEdgeDistances) {
  const std::vector<float> heights = {1.0f, NAN, 3.0f, INFINITY, 5.0f};
  const std::vector<std::size_t> cells = {4, 1, 0, 3};
  // The result follows the order of the cells, not of the heights: cell 4 gives 5, cell 0 gives 1,
  // and the NAN and infinite heights are dropped.
  EXPECT_EQ(shaping::finite_heights_at(cells, heights), (std::vector<float>{5.0f, 1.0f}));

  // Grid of 10 columns; a bunker at cells (3,2) and (4,2); its field window
  // starts at column 3, row 2 and is 4 columns wide (widened by one cell).
  const shaping::FieldWindow window{3, 2, 4};
  // The one-cell margin shifts indices by one: cell (c, r) is at field[(r - 2 + 1) * 4 + (c - 3 +
  // 1)].
  std::vector<double> field(4 * 3, 0.0);
  field[1 * 4 + 1] = 0.5;  // (3,2): on the edge
  field[1 * 4 + 2] = 2.5;  // (4,2)
  const std::vector<std::size_t> bunker = {2 * 10 + 3, 2 * 10 + 4};
  // Half a cell is taken off before scaling to the 0.5 cell size: (0.5 - 0.5) * 0.5 = 0 and (2.5 -
  // 0.5) * 0.5 = 1.
  EXPECT_EQ(shaping::edge_distances(bunker, 10, window, field, 0.5), (std::vector<double>{0.0, 1.0}));
}

TEST(Workers, FailedWorkerGivesTheInterruptedError) {
  // The exception must come back as an error value; left to escape from a std::thread, it would
  // terminate the program.
  const auto thrown = workers::guard_worker([]() -> Result<int> { throw std::runtime_error("boom"); });
  ASSERT_FALSE(thrown);
  EXPECT_EQ(thrown.error().message, "fil de téléchargement interrompu");
  EXPECT_EQ(workers::guard_worker([]() -> Result<int> { return 4; }).value(), 4);
}

TEST(Progress, LostLinesDoNotStopTheProgram) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  EXPECT_TRUE(progress::write_line_to(fds[1], "    tuile 3/4"));
  char buf[32] = {};
  // The 13 characters of the line plus the newline that write_line_to adds.
  ASSERT_EQ(::read(fds[0], buf, sizeof buf), 14);
  EXPECT_EQ(std::string(buf, 14), "    tuile 3/4\n");
  ::close(fds[0]);  // nobody reads any more: SIGPIPE would end the process
  EXPECT_FALSE(progress::write_line_to(fds[1], "perdue"));
  EXPECT_FALSE(progress::write_line_to(fds[1], "perdue aussi"));
  ::close(fds[1]);
  EXPECT_FALSE(progress::write_line_to(fds[1], "descripteur fermé"));
}

}  // namespace
}  // namespace lindoveau
