/*
 * Turns a simulated shot into the record peers exchange, checks a record's numbers and converts it
 * to and from JSON. For a shot played here, net_shot_from_flight thins the trajectory and copies
 * the results, and to_json writes them out. For a received one, read_net_shot rebuilds the record,
 * net_shot_valid applies the range limits and launch_from_net_shot recovers the launch details.
 * The functions share no state; each works only on its arguments.
 */
#include "quorvane/online/shot.hpp"

#include <cmath>
#include <utility>

#include "ballflight/vocabulary_json.hpp"
#include "json/build.hpp"
#include "json/read.hpp"
#include "openconnect/club_code.hpp"
#include "quorvane/online/text.hpp"

namespace quorvane::online {
namespace {

Point3 point(const ballflight::Vec3& v) { return {v.x, v.y, v.z}; }

bool coord_ok(double c) { return std::isfinite(c) && std::fabs(c) < max_coordinate; }
bool point_ok(const Point3& p) { return coord_ok(p[0]) && coord_ok(p[1]) && coord_ok(p[2]); }

json::Value point_value(const NetPoint& p) {
  json::Array a;
  a.reserve(5);
  for (float f : p) a.emplace_back(f);
  return json::Value(std::move(a));
}

json::Result<Point3> read_point(const json::Value& v) { return json::read_point3(v); }

// Adapts from_json to the one-argument reader that read_net_shot hands to the record reader; the
// type_identity argument only selects the overload.
json::Result<ShotEnd> read_end(const json::Value& v) {
  return ballflight::from_json(v, std::type_identity<ShotEnd>{});
}

}  // namespace

// 0.9 and -0.5 give 0 and 1.9 gives 1, while -1.0 and infinity fall through to 2. NaN needs its
// own test because it equals nothing and would otherwise end as 2.
std::uint8_t point_phase(float k) {
  if (std::isnan(k)) return 0;
  const float t = std::trunc(k);
  if (t == 0.0f) return 0;
  if (t == 1.0f) return 1;
  return 2;
}

NetShot net_shot_from_flight(std::uint64_t hole, std::uint64_t player, const ballflight::SimResult& sim,
                             const Point3& from, const ShotLaunch& launch, const ShotEnd& end,
                             std::string_view end_text) {
  NetShot s;
  s.hole = hole;
  s.player = player;
  s.from = from;
  const auto& tr = sim.trajectory;
  const std::size_t n = tr.size();
  double last_kept_time = 0.0;
  // With samples 0.02 s apart and no phase change or low point, those at 0.00, 0.06 and 0.12 s are
  // kept: 0.04 s is still short of the 0.05 s interval.
  for (std::size_t k = 0; k < n; ++k) {
    const auto& p = tr[k];
    // Keeping both ends also guards the tests below, which read tr[k - 1] and tr[k + 1] and so
    // need a neighbour on each side.
    bool keep = k == 0 || k + 1 == n;
    if (!keep && p.phase != tr[k - 1].phase) keep = true;
    // A sample strictly lower than both neighbours is a low point that thinning by time alone
    // could drop; heights 0.4, 0.1, 0.3 keep the middle one.
    if (!keep && tr[k - 1].z > p.z && tr[k + 1].z > p.z) keep = true;
    if (!keep && p.time - last_kept_time >= thin_interval_s) keep = true;
    if (!keep) continue;
    // Set whatever the reason for keeping the sample, so a phase change or a low point restarts
    // the interval.
    last_kept_time = p.time;
    const float phase = p.phase == 0 ? 0.0f : (p.phase == 1 ? 1.0f : 2.0f);
    s.pts.push_back({static_cast<float>(p.time), static_cast<float>(p.x), static_cast<float>(p.y),
                     static_cast<float>(p.z), phase});
  }
  s.final_pos = point(sim.final_position);
  if (sim.first_landing) s.first_landing = point(*sim.first_landing);
  // Filled only for a flight that ended in water; flight_from_net_shot relies on this point being
  // present to rebuild a water end.
  if (sim.end == ballflight::SimEnd::Water) s.water_entry = point(sim.end_point);
  s.carry = sim.carry;
  s.total = sim.total;
  s.offline = sim.offline;
  s.apex = sim.apex;
  s.flight_time = sim.flight_time;
  s.descent = sim.descent_deg;
  s.end = end;
  s.label = first_chars(end_text, 80);
  // An index without a club code falls back to the text of a default ClubCode.
  const auto code = openconnect::ClubCode::from_index(launch.club);
  s.club = std::string(code ? code->text() : openconnect::ClubCode{}.text());
  s.putt = launch.putt;
  s.launch = {launch.launch.ball_speed, launch.launch.vla, launch.launch.hla, launch.launch.total_spin,
              launch.launch.spin_axis};
  s.carry_raw = launch.carry_raw;
  if (launch.lm) {
    s.device = launch.lm->device;
    s.carry_lm = launch.lm->carry;
  }
  return s;
}

bool net_shot_valid(const NetShot& s) {
  if (const auto* rest = std::get_if<ballflight::RestEnd>(&s.end); rest && !point_ok(rest->pos)) return false;
  if (const auto* water = std::get_if<ballflight::WaterEnd>(&s.end); water && !point_ok(water->drop)) return false;
  if (!point_ok(s.from) || !point_ok(s.final_pos)) return false;
  if (s.first_landing && !point_ok(*s.first_landing)) return false;
  if (s.water_entry && !point_ok(*s.water_entry)) return false;
  for (double d : {s.carry, s.total, s.offline, s.apex, s.flight_time, s.descent, s.carry_raw}) {
    if (!std::isfinite(d)) return false;
  }
  for (double d : s.launch) {
    if (!std::isfinite(d)) return false;
  }
  // Tested before the loop so that an overlong list is refused without walking it; exactly 4000
  // points still pass.
  if (s.pts.size() > max_shot_points) return false;
  for (const auto& p : s.pts) {
    for (float f : p) {
      // Applied to all five numbers, so a point's time and phase must be finite and within the
      // limit too.
      if (!coord_ok(static_cast<double>(f))) return false;
    }
  }
  return true;
}

// The record identifies the player by number only, so the caller supplies the name.
ShotLaunch launch_from_net_shot(const NetShot& s, std::string_view player_name) {
  ShotLaunch l;
  l.player = std::string(player_name);
  l.launch = {s.launch[0], s.launch[1], s.launch[2], s.launch[3], s.launch[4]};
  l.putt = s.putt;
  // A text that does not parse as a club code gives index 0 instead of an error.
  const auto code = openconnect::ClubCode::parse(s.club);
  l.club = code ? code->index : 0;
  // The device decides whether there are monitor details: a carry_lm without a device is dropped.
  if (s.device) l.lm = LmDetails{first_chars(*s.device, 40), s.carry_lm};
  l.carry = s.carry;
  l.total = s.total;
  l.offline = s.offline;
  l.apex = s.apex;
  l.descent = s.descent;
  l.carry_raw = s.carry_raw;
  return l;
}

json::Value to_json(const NetShot& s) {
  json::Array pts;
  pts.reserve(s.pts.size());
  for (const auto& p : s.pts) pts.push_back(point_value(p));
  // An absent point is still written, as null, so the member count does not depend on the shot.
  auto opt_point = [](const std::optional<Point3>& p) { return p ? json::point3(*p) : json::Value(); };
  json::Array launch;
  for (double d : s.launch) launch.emplace_back(d);
  // The count matches the members below. A member added here needs its counterpart and the same
  // count in read_net_shot.
  return json::ObjectWriter{21}
      .field("hole", s.hole)
      .field("player", s.player)
      .add("from", json::point3(s.from))
      .add("pts", json::Value(std::move(pts)))
      .add("final_pos", json::point3(s.final_pos))
      .add("first_landing", opt_point(s.first_landing))
      .add("water_entry", opt_point(s.water_entry))
      .field("carry", s.carry)
      .field("total", s.total)
      .field("offline", s.offline)
      .field("apex", s.apex)
      .field("flight_time", s.flight_time)
      .field("descent", s.descent)
      .add("end", ballflight::to_json(s.end))
      .field("label", s.label)
      .field("club", s.club)
      .field("putt", s.putt)
      .add("launch", json::Value(std::move(launch)))
      .field("carry_raw", s.carry_raw)
      .field("device", s.device)
      .field("carry_lm", s.carry_lm)
      .finish();
}

// Takes the members under the names to_json writes; those that may be null there are read with
// nullable. No range is tested here, which is the work of net_shot_valid.
json::Result<NetShot> read_net_shot(const json::Value& v) {
  json::RecordReader r(v, "NetShot", 21);
  NetShot s;
  r.required("hole", s.hole);
  r.required("player", s.player);
  r.required("from", s.from, read_point);
  r.required("pts", s.pts);
  r.required("final_pos", s.final_pos, read_point);
  r.nullable("first_landing", s.first_landing, read_point);
  r.nullable("water_entry", s.water_entry, read_point);
  r.required("carry", s.carry);
  r.required("total", s.total);
  r.required("offline", s.offline);
  r.required("apex", s.apex);
  r.required("flight_time", s.flight_time);
  r.required("descent", s.descent);
  r.required("end", s.end, read_end);
  r.required("label", s.label);
  r.required("club", s.club);
  r.required("putt", s.putt);
  r.required("launch", s.launch);
  r.required("carry_raw", s.carry_raw);
  r.nullable("device", s.device);
  r.nullable("carry_lm", s.carry_lm);
  return json::finish_record(r, std::move(s));
}

}  // namespace quorvane::online
