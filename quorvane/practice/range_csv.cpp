/*
 * Turns recorded practice shots into a CSV text and writes it to a file named after the time of
 * export. Shots are held in metric units and converted as each row is built, with the same flag
 * choosing both the header and the conversions. Values that are missing or not finite become empty
 * cells, so every row keeps the same number of columns. Exporting creates the folder first, then
 * writes the whole text, and hands back either the path or the error.
 */
#include "quorvane/practice/range_csv.hpp"

#include <cmath>
#include <numbers>
#include <optional>

#include "common/csv_cell.hpp"
#include "common/format.hpp"
#include "common/number_format.hpp"
#include "quorvane/files/plain_file.hpp"
#include "quorvane/files/utc_time.hpp"

namespace quorvane::practice {
namespace {

// The 38 names must stay in the order of the `fields` array in `append_shot`. Nothing ties the two
// together at compile time, so a column has to be added or moved in both headers and in the array.
constexpr std::string_view header_metric =
    "Shot,Time (UTC),Player,Club,Source,Putt,Ball Speed (km/h),VLA (deg),HLA (deg),Total Spin (rpm),"
    "Back Spin (rpm),Side Spin (rpm),Spin Axis (deg),Carry (m),Total (m),Offline (m),Carry Raw (m),Carry LM (m),"
    "Peak Height (m),Descent Angle (deg),Landing Lateral (m),Landing Distance (m),To Pin (m),Outcome,"
    "Club Speed (km/h),Smash Factor,Angle of Attack (deg),Club Path (deg),Face to Target (deg),"
    "Face to Path (deg),Dynamic Loft (deg),Spin Loft (deg),Lie (deg),Closure Rate (deg/s),Impact H (mm),"
    "Impact V (mm),Drill,Target (m)\n";
// Same columns in the same order, with mph, yards and feet. Face impact stays in millimetres in
// both versions.
constexpr std::string_view header_imperial =
    "Shot,Time (UTC),Player,Club,Source,Putt,Ball Speed (mph),VLA (deg),HLA (deg),Total Spin (rpm),"
    "Back Spin (rpm),Side Spin (rpm),Spin Axis (deg),Carry (yd),Total (yd),Offline (yd),Carry Raw (yd),"
    "Carry LM (yd),Peak Height (ft),Descent Angle (deg),Landing Lateral (yd),Landing Distance (yd),To Pin (yd),"
    "Outcome,Club Speed (mph),Smash Factor,Angle of Attack (deg),Club Path (deg),Face to Target (deg),"
    "Face to Path (deg),Dynamic Loft (deg),Spin Loft (deg),Lie (deg),Closure Rate (deg/s),Impact H (mm),"
    "Impact V (mm),Drill,Target (yd)\n";

constexpr double mph = 0.44704;  // m/s

// Takes metres and metres per second. With `metric` off, 100 m gives 109.4 yd, a height of 30 m
// gives 98.4 ft, and 70 m/s gives 156.6 mph; with it on, 70 m/s gives 252 km/h.
struct Units {
  bool metric = true;
  double distance(double m) const { return metric ? m : m / 0.9144; }
  double speed(double ms) const { return metric ? ms * 3.6 : ms / mph; }
  double height(double m) const { return metric ? m : m / 0.3048; }
};

// A number with a decimal point; empty when absent or not finite.
std::string num(std::optional<double> v, int decimals) {
  // An empty cell keeps an absent measurement apart from a measured 0, and keeps "nan" or "inf"
  // out of the file.
  if (!v || !std::isfinite(*v)) return {};
  return common::format_fixed(*v, decimals);
}

// One missing side makes the difference missing as well, rather than treating it as 0. A face of
// 1.0 and a path of -2.0 give 3.0.
std::optional<double> diff(const std::optional<double>& a, const std::optional<double>& b) {
  if (!a || !b) return std::nullopt;
  return *a - *b;
}

template <class F>
std::optional<double> map(const std::optional<double>& v, F f) {
  if (!v) return std::nullopt;
  return f(*v);
}

void append_shot(std::string& out, const practice::PracticeShot& s, const Units& u) {
  const files::UtcTime t = files::utc_time(s.time);
  // The cosine and sine below need radians. They split total spin into back and side spin: 3000
  // rpm on a 10 degree axis gives 2954 and 521.
  const double axis = s.spin_axis * std::numbers::pi / 180.0;

  std::optional<double> club_speed;  // m/s
  std::optional<double> aoa, path, face, loft, lie, closure, impact_h, impact_v;
  if (s.club_data) {
    const practice::ClubData& c = *s.club_data;
    // The club speed arrives in mph, unlike the ball speed, and is brought to m/s so that both go
    // through the same conversion. 100 mph becomes 44.704 m/s and prints as 160.9 in a metric
    // file.
    club_speed = map(c.Speed, [](double v) { return v * mph; });
    aoa = c.AngleOfAttack;
    path = c.Path;
    face = c.FaceToTarget;
    loft = c.Loft;
    lie = c.Lie;
    closure = c.ClosureRate;
    impact_h = c.HorizontalFaceImpact;
    impact_v = c.VerticalFaceImpact;
  }
  std::optional<double> smash;
  // Both speeds are in m/s, so 67.056 over 44.704 gives 1.50. The threshold avoids dividing by
  // zero or by a reading too small to mean anything, and the cell is then empty.
  if (club_speed && *club_speed > 1.0) smash = s.ball_speed / *club_speed;

  // For a putt, both carries, the peak height and the descent angle are left empty, while total
  // and offline are still written. Text goes through `csv_field`, because a comma in a name would
  // otherwise shift the columns after it.
  const std::string fields[] = {
      common::format("{}", s.number),
      common::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", t.year, t.month, t.day, t.hour, t.minute, t.second),
      csv_field(s.player),
      csv_field(s.club),
      csv_field(s.source),
      s.putt ? "1" : "0",
      num(u.speed(s.ball_speed), 1),
      num(s.launch_angle, 1),
      num(s.direction, 1),
      num(s.total_spin, 0),
      num(s.total_spin * std::cos(axis), 0),
      num(s.total_spin * std::sin(axis), 0),
      num(s.spin_axis, 1),
      s.putt ? std::string() : num(u.distance(s.carry), 1),
      num(u.distance(s.total), 1),
      num(u.distance(s.offline), 1),
      s.putt ? std::string() : num(u.distance(s.carry_raw), 1),
      num(map(s.carry_lm, [&](double v) { return u.distance(v); }), 1),
      s.putt ? std::string() : num(u.height(s.apex), 1),
      s.putt ? std::string() : num(s.descent, 1),
      num(u.distance(s.landing.first), 1),
      num(u.distance(s.landing.second), 1),
      num(map(s.to_pin, [&](double v) { return u.distance(v); }), 1),
      csv_field(s.outcome),
      num(map(club_speed, [&](double v) { return u.speed(v); }), 1),
      num(smash, 2),
      num(aoa, 1),
      num(path, 1),
      num(face, 1),
      num(diff(face, path), 1),
      num(loft, 1),
      num(diff(loft, aoa), 1),
      num(lie, 1),
      num(closure, 0),
      num(impact_h, 1),
      num(impact_v, 1),
      csv_field(s.drill),
      num(map(s.target, [&](double v) { return u.distance(v); }), 1),
  };
  // Guards the number of cells only; neither their order nor the headers are checked by it.
  static_assert(std::size(fields) == 38);
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    if (i > 0) out += ',';
    out += fields[i];
  }
  out += '\n';
}

}  // namespace

std::string csv_field(std::string_view text) { return common::csv_cell(text, ','); }

std::string practice_csv_name(std::uint64_t unix_seconds) {
  const files::UtcTime t = files::utc_time(unix_seconds);
  // The time uses hyphens because Windows does not allow colons in file names. Two exports within
  // the same second get the same name.
  return common::format("practice-{:04}-{:02}-{:02}_{:02}-{:02}-{:02}.csv", t.year, t.month, t.day, t.hour, t.minute,
                        t.second);
}

std::string practice_csv_text(std::span<const practice::PracticeShot> shots, bool metric) {
  // Without shots the result is the header line alone.
  std::string out(metric ? header_metric : header_imperial);
  const Units u{metric};
  for (const practice::PracticeShot& s : shots) append_shot(out, s, u);
  return out;
}

std::expected<std::filesystem::path, std::string> export_practice_csv(const std::filesystem::path& folder,
                                                                      std::span<const practice::PracticeShot> shots,
                                                                      bool metric, std::uint64_t time) {
  // The folder must exist before the file is written. A failure in either step returns its error
  // unchanged, so a returned path means the write succeeded.
  if (auto r = files::create_folder(folder); !r) return std::unexpected(r.error());
  std::filesystem::path path = folder / practice_csv_name(time);
  if (auto r = files::write_file_whole(path, {practice_csv_text(shots, metric)}); !r) return std::unexpected(r.error());
  return path;
}

}  // namespace quorvane::practice
