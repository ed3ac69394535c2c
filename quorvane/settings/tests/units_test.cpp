/*
 * Runs two tables of cases, one through the five distance and speed formatters and one through the
 * graphics-quality parser. Each row pairs an input with its exact expected result, so a new case
 * is one more row and the loops stay unchanged. The distance rows sit on both sides of the unit
 * switches and on exact rounding ties.
 */
#include "quorvane/settings/units.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quorvane {
namespace {

using TextFn = std::string (*)(const Settings&, double);

// One row serves any of the formatters: fn selects the function under test, while name only labels
// a failure.
struct UnitCase {
  const char* name;
  TextFn fn;
  bool metric;
  double value;
  const char* expected;
};

TEST(UnitTexts, MetricAndImperialForms) {
  // The rows at 9.143 and 9.144 pin the imperial limit: 9.143 / 0.3048 is about 29.997 and reads
  // 30 ft, while 9.144 is no longer below ten yards and reads 10 yd.
  const UnitCase cases[] = {
      // distance: the threshold is tested before rounding
      {"dist", dist_text, true, 9.96, "10.0 m"},
      {"dist", dist_text, true, 9.94, "9.9 m"},
      {"dist", dist_text, true, 10.0, "10 m"},
      {"dist", dist_text, true, 123.4, "123 m"},
      {"dist", dist_text, true, 0.0, "0.0 m"},
      {"dist", dist_text, false, 9.0, "30 ft"},
      {"dist", dist_text, false, 9.143, "30 ft"},
      {"dist", dist_text, false, 9.144, "10 yd"},
      {"dist", dist_text, false, 100.0, "109 yd"},
      {"long", long_dist_text, true, 250.6, "251 m"},
      {"long", long_dist_text, false, 250.0, "273 yd"},
      {"long", long_dist_text, true, 1234567.0, "1234567 m"},  // no grouping
      {"short", short_dist_text, true, 3.4, "3 m"},
      {"short", short_dist_text, false, 3.0, "10 ft"},
      {"speed", speed_text, true, 10.0, "36 km/h"},
      {"speed", speed_text, false, 44.704, "100 mph"},
      {"fine", speed_text_fine, false, 44.704, "100.0 mph"},
      {"fine", speed_text_fine, true, 44.704, "161 km/h"},
      {"fine", speed_text_fine, false, 10.0, "22.4 mph"},
      // exact ties round to even
      {"short", short_dist_text, true, 0.5, "0 m"},
      {"short", short_dist_text, true, 2.5, "2 m"},
      {"short", short_dist_text, true, 3.5, "4 m"},
      {"dist", dist_text, true, 0.25, "0.2 m"},
  };
  for (const auto& c : cases) {
    // A fresh Settings for each row keeps one row's unit choice from reaching the next.
    Settings s;
    s.metric = c.metric;
    EXPECT_EQ(c.fn(s, c.value), c.expected) << c.name << " metric=" << c.metric << " " << c.value;
  }
}

TEST(GraphicsQualityWord, KnownWordsAfterLowerCasing) {
  struct Case {
    const char* word;
    std::optional<GraphicsQuality> expected;
  };
  // Blanks are not trimmed, so a known word with one on either side must give none.
  const Case cases[] = {
      {"low", GraphicsQuality::Low},       {"bas", GraphicsQuality::Low},
      {"BAS", GraphicsQuality::Low},       {"medium", GraphicsQuality::Medium},
      {"Moyen", GraphicsQuality::Medium},  {"high", GraphicsQuality::High},
      {"eleve", GraphicsQuality::High},    {"élevé", GraphicsQuality::High},
      {"ÉLEVÉ", GraphicsQuality::High},    {"Élevé", GraphicsQuality::High},
      {"Ultra", GraphicsQuality::Ultra},   {"ULTRA", GraphicsQuality::Ultra},
      {" high", std::nullopt},             {"high ", std::nullopt},
      {"hi", std::nullopt},                {"4", std::nullopt},
      {"", std::nullopt},                  {"Elevé", std::nullopt},  // neither spelling,
  };
  for (const auto& c : cases) {
    // Comparing optionals keeps "no match" distinct from every quality, Low included.
    EXPECT_EQ(parse_graphics_quality(c.word), c.expected) << c.word;
  }
}

}  // namespace
}  // namespace quorvane
