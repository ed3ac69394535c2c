/*
 * Checks the CSV export of practice shots: the header, units, derived columns, quoting, file name
 * and the writing itself. Most cases start from full_shot, change a few values, and compare the
 * line that practice_csv_text produces for it. Columns are then addressed by position, so adding
 * or moving one means updating the indices throughout. A value that is absent or not finite must
 * give an empty field, never a shifted line.
 */
#include "quorvane/practice/range_csv.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

#include "quorvane/history/tests/test_util.hpp"

namespace quorvane::practice {
namespace {

namespace fs = std::filesystem;
using practice::ClubData;
using practice::PracticeShot;

// Cuts at every comma and knows nothing of quotes, so it suits only texts without them.
std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> out;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, ',')) out.push_back(field);
  // getline reports no field after a final comma, so "a," would lose its empty last column, and
  // the column count would be wrong for a shot without a target.
  if (!line.empty() && line.back() == ',') out.emplace_back();
  return out;
}

// The data line of one shot, split at its commas (the shot's texts hold none).
std::vector<std::string> fields_of(const PracticeShot& s, bool metric) {
  const std::string text = practice_csv_text(std::vector<PracticeShot>{s}, metric);
  const auto first_end = text.find('\n');
  // Everything after the first line break is the shot, because the header is always the first
  // line.
  std::string line = text.substr(first_end + 1);
  EXPECT_EQ(line.back(), '\n');
  line.pop_back();
  return split(line);
}

// A shot with every column filled. Distances are in metres and ball speed in m/s, but club speed
// is in mph, so the export has to convert the two speeds differently.
PracticeShot full_shot() {
  PracticeShot s;
  s.number = 3;
  s.time = 1772355907;  // 2026-03-01 09:05:07 UTC
  s.player = "Ana";
  s.club = "I7";
  s.source = "Radar X";
  s.ball_speed = 50.0;
  // A tie that binary holds exactly; it is expected as 16.2, as -2.25 is expected as -2.2.
  s.launch_angle = 16.25;
  s.direction = -1.04;
  s.total_spin = 6000.0;
  s.spin_axis = 30.0;
  s.carry = 150.0;
  s.total = 160.0;
  s.offline = -4.0;
  s.apex = 30.0;
  s.descent = 45.5;
  s.carry_raw = 152.0;
  s.carry_lm = 149.0;
  s.to_pin = 12.0;
  s.outcome = "fairway";
  s.drill = "Échelle";
  s.target = 150.0;
  s.landing = {-3.5, 148.0};
  s.rest = {-4.0, 159.9};
  ClubData c;
  c.Speed = 80.0;  // mph
  c.AngleOfAttack = -4.0;
  c.FaceToTarget = 1.5;
  c.Lie = 0.5;
  c.Loft = 20.0;
  c.Path = 2.0;
  c.SpeedAtImpact = 99.0;  // never exported
  c.VerticalFaceImpact = 3.0;
  c.HorizontalFaceImpact = -2.25;
  c.ClosureRate = 1500.4;
  s.club_data = c;
  return s;
}

TEST(RangeCsv, Header) {
  const std::string names =
      "Shot,Time (UTC),Player,Club,Source,Putt,Ball Speed (S),VLA (deg),HLA (deg),Total Spin (rpm),Back Spin (rpm),"
      "Side Spin (rpm),Spin Axis (deg),Carry (D),Total (D),Offline (D),Carry Raw (D),Carry LM (D),Peak Height (H),"
      "Descent Angle (deg),Landing Lateral (D),Landing Distance (D),To Pin (D),Outcome,Club Speed (S),Smash Factor,"
      "Angle of Attack (deg),Club Path (deg),Face to Target (deg),Face to Path (deg),Dynamic Loft (deg),"
      "Spin Loft (deg),Lie (deg),Closure Rate (deg/s),Impact H (mm),Impact V (mm),Drill,Target (D)\n";
  // Puts the units into the header template. The search restarts from the beginning each time and
  // still ends, because no replacement contains the marker it replaces.
  auto with_units = [&](const std::string& d, const std::string& sp, const std::string& h) {
    std::string out = names;
    for (auto [from, to] : {std::pair{std::string("(D)"), d}, {"(S)", sp}, {"(H)", h}}) {
      for (auto at = out.find(from); at != std::string::npos; at = out.find(from)) out.replace(at, 3, "(" + to + ")");
    }
    return out;
  };
  EXPECT_EQ(practice_csv_text({}, true), with_units("m", "km/h", "m"));
  EXPECT_EQ(practice_csv_text({}, false), with_units("yd", "mph", "ft"));
  EXPECT_EQ(split(with_units("m", "km/h", "m")).size(), 38u);
}

TEST(RangeCsv, FullShotMetric) {
  const std::string line = practice_csv_text(std::vector<PracticeShot>{full_shot()}, true);
  // The derived columns follow from the shot. Back and side spin are 6000 * cos 30° = 5196 and
  // 6000 * sin 30° = 3000. Club speed is 80 mph = 128.7 km/h or 35.76 m/s, so the smash factor is
  // 50 / 35.76 = 1.40. Face to path is 1.5 - 2.0 = -0.5 and spin loft 20 - (-4) = 24.
  EXPECT_EQ(line.substr(line.find('\n') + 1),
            "3,2026-03-01T09:05:07Z,Ana,I7,Radar X,0,180.0,16.2,-1.0,6000,5196,3000,30.0,150.0,160.0,-4.0,152.0,"
            "149.0,30.0,45.5,-3.5,148.0,12.0,fairway,128.7,1.40,-4.0,2.0,1.5,-0.5,20.0,24.0,0.5,1500,-2.2,3.0,"
            "Échelle,150.0\n");
}

TEST(RangeCsv, UnitsAndEmptyFields) {
  PracticeShot s = full_shot();
  // Chosen to give round figures: 91.44 m is 100 yd, 44.704 m/s is 100 mph and 3.048 m is 10 ft.
  s.carry = 91.44;
  s.ball_speed = 44.704;
  s.apex = 3.048;
  std::vector<std::string> f = fields_of(s, false);
  ASSERT_EQ(f.size(), 38u);
  EXPECT_EQ(f[13], "100.0");  // Carry (yd)
  EXPECT_EQ(f[6], "100.0");   // Ball Speed (mph)
  EXPECT_EQ(f[18], "10.0");   // Peak Height (ft)
  EXPECT_EQ(f[24], "80.0");   // Club Speed (mph)

  // A putt: no carry, raw carry, peak height or descent; the rest stays.
  s = full_shot();
  s.putt = true;
  f = fields_of(s, true);
  EXPECT_EQ(f[5], "1");
  for (int i : {13, 16, 18, 19}) EXPECT_EQ(f[i], "") << i;
  // Total, offline and the landing point still have a meaning for a putt and must stay filled.
  for (int i : {14, 15, 20, 21}) EXPECT_NE(f[i], "") << i;

  // Spin axis 0 and 90.
  s = full_shot();
  // At axis 0 all spin is back spin; at 90 all of it is side spin, and the tiny remainder of the
  // cosine must print as a plain 0.
  s.spin_axis = 0.0;
  f = fields_of(s, true);
  EXPECT_EQ(f[10], "6000");
  EXPECT_EQ(f[11], "0");
  s.spin_axis = 90.0;
  f = fields_of(s, true);
  EXPECT_EQ(f[10], "0");
  EXPECT_EQ(f[11], "6000");

  // Club speed of 2 mph: a speed but no smash factor; only Speed: the other
  // club columns empty.
  s = full_shot();
  s.club_data = ClubData{};
  // 2 mph is 3.2 km/h. Dividing by so small a speed would give a meaningless smash factor, so the
  // column stays empty; at 100 mph it is 50 / 44.704 = 1.12.
  s.club_data->Speed = 2.0;
  f = fields_of(s, true);
  EXPECT_EQ(f[24], "3.2");
  for (int i = 25; i <= 35; ++i) EXPECT_EQ(f[i], "") << i;
  s.club_data->Speed = 100.0;
  f = fields_of(s, true);
  EXPECT_EQ(f[25], "1.12");

  // No club data, no optional values, numbers that are not finite.
  s = full_shot();
  s.club_data.reset();
  s.carry_lm.reset();
  s.to_pin.reset();
  s.target.reset();
  s.drill.clear();
  // Infinity and NaN are treated like missing values, so columns 14 and 7 are empty along with the
  // optional ones.
  s.total = std::numeric_limits<double>::infinity();
  s.launch_angle = std::nan("");
  f = fields_of(s, true);
  ASSERT_EQ(f.size(), 38u);
  for (int i : {7, 14, 17, 22, 36, 37}) EXPECT_EQ(f[i], "") << i;
  // Without club data, all twelve club columns from club speed to vertical impact are empty, yet
  // still present.
  for (int i = 24; i <= 35; ++i) EXPECT_EQ(f[i], "") << i;
}

TEST(RangeCsv, FieldsAndNames) {
  // A comma, a quote, a line feed or a carriage return brings quotes around the field, and inner
  // quotes are doubled. Semicolons and accented letters need none.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Ana", "Ana"},           {"Ana, Bo", "\"Ana, Bo\""}, {"a \"b\"", "\"a \"\"b\"\"\""},
      {"l1\nl2", "\"l1\nl2\""}, {"cr\r", "\"cr\r\""},       {"", ""}, {"É;x", "É;x"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(csv_field(in), out) << in;

  // The time is UTC, with dashes in place of colons, which some file systems do not accept in
  // names.
  EXPECT_EQ(practice_csv_name(0), "practice-1970-01-01_00-00-00.csv");
  EXPECT_EQ(practice_csv_name(1772355907), "practice-2026-03-01_09-05-07.csv");

  PracticeShot s = full_shot();
  s.player = "Bo, \"le\" grand";
  const std::string text = practice_csv_text(std::vector<PracticeShot>{s}, true);
  EXPECT_NE(text.find(",\"Bo, \"\"le\"\" grand\",I7,"), std::string::npos) << text;
}

// A hostile player name or launch-monitor name (it comes over the network)
// opens as text in a spreadsheet; the shot's numbers stay bare.
TEST(RangeCsv, FormulasAreKeptAsText) {
  PracticeShot s = full_shot();
  s.player = "=cmd|' /C calc'!A0";
  // Nothing here needs CSV quoting, yet the field is quoted and gets a leading apostrophe because
  // of its first character.
  s.source = "=1+2";
  s.drill = "@x";
  const std::string text = practice_csv_text(std::vector<PracticeShot>{s}, true);
  const std::string line = text.substr(text.find('\n') + 1);
  EXPECT_TRUE(line.starts_with("3,2026-03-01T09:05:07Z,\"'=cmd|' /C calc'!A0\",I7,\"'=1+2\",0,180.0,16.2,-1.0,"))
      << line;
  EXPECT_TRUE(line.ends_with(",\"'@x\",150.0\n")) << line;
  EXPECT_NE(line.find(",-4.0,"), std::string::npos);  // a negative number is not quoted
}

class RangeCsvExport : public testing::TempHomeTest {};

TEST_F(RangeCsvExport, WritesOneFilePerSecond) {
  // Neither "a" nor "exports" exists yet, so the export has to create both.
  const fs::path folder = root_ / "a" / "exports";
  const std::vector<PracticeShot> one = {full_shot()};
  auto path = export_practice_csv(folder, one, true, 1772355907);
  ASSERT_TRUE(path.has_value()) << path.error();
  EXPECT_EQ(*path, folder / "practice-2026-03-01_09-05-07.csv");
  EXPECT_EQ(testing::read_bytes(*path), practice_csv_text(one, true));

  const std::vector<PracticeShot> two = {full_shot(), full_shot()};
  path = export_practice_csv(folder, two, false, 1772355907);  // same second: replaced
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(testing::read_bytes(*path), practice_csv_text(two, false));
  // A single directory entry also shows that no temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

  // A plain file stands where a parent folder is needed, so the folder cannot be created; this has
  // to come back as an error value, not as an exception.
  testing::write_bytes(root_ / "file", "x");
  EXPECT_FALSE(export_practice_csv(root_ / "file" / "exports", one, true, 0).has_value());
}

}  // namespace
}  // namespace quorvane::practice
